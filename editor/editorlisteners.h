// SPDX-License-Identifier: GPL-3.0-or-later
// The two listeners between window and controller: HiddenParamListener hands a hidden-value
// control's new value to the controller's hidden table; ParameterListener, a dependent of the
// controller's parameter objects, hands every parameter change to the open window.
#pragma once

#include "base/source/fobject.h"
#include "vstgui/lib/controls/icontrollistener.h"

namespace vamplet {

class PluginWrapper;
class VampletEditor;

class HiddenParamListener : public VSTGUI::IControlListener
{
public:
	explicit HiddenParamListener (PluginWrapper* wrapper) : wrapper (wrapper) {}
	// The control's tag is the hidden ID.
	void valueChanged (VSTGUI::CControl* control) override;

private:
	PluginWrapper* wrapper;
};

class ParameterListener : public Steinberg::FObject
{
public:
	// Null while the window is closed: changes then go nowhere.
	void setEditor (VampletEditor* openEditor) { editor = openEditor; }
	void PLUGIN_API update (Steinberg::FUnknown* changed, Steinberg::int32 message) override;

private:
	VampletEditor* editor = nullptr;
};

} // namespace vamplet
