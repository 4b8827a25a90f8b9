// SPDX-License-Identifier: GPL-3.0-or-later
// SettingsView: the settings panel's container; it darkens what lies behind it with a rounded
// backdrop and draws a header bar under the panel's title.
#pragma once

#include "vstgui/lib/cviewcontainer.h"

namespace vamplet {

class SettingsView : public VSTGUI::CViewContainer
{
public:
	explicit SettingsView (const VSTGUI::CRect& size);
	~SettingsView () override;

	void drawRect (VSTGUI::CDrawContext* context, const VSTGUI::CRect& updateRect) override;
};

} // namespace vamplet
