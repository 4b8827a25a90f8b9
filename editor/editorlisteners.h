// SPDX-License-Identifier: GPL-3.0-or-later
// HiddenParamListener hands a hidden-value control's new value (the view-size drop-down's, say)
// to the plug-in's hidden table through the façade.
#pragma once

#include "vstgui/lib/controls/icontrollistener.h"

namespace vamplet {

class PluginWrapper;

class HiddenParamListener : public VSTGUI::IControlListener
{
public:
	explicit HiddenParamListener (PluginWrapper* wrapper) : wrapper (wrapper) {}
	// The control's tag is the hidden ID.
	void valueChanged (VSTGUI::CControl* control) override;

private:
	PluginWrapper* wrapper;
};

} // namespace vamplet
