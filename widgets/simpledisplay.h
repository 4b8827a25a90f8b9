// SPDX-License-Identifier: GPL-3.0-or-later
// SimpleDisplay: a transparent text read-out, centred, in its own font and colour.
#pragma once

#include "vstgui/lib/ccolor.h"
#include "vstgui/lib/cfont.h"
#include "vstgui/lib/controls/ccontrol.h"
#include "vstgui/lib/cview.h"

#include <string>

namespace vamplet {

class SimpleDisplay : public VSTGUI::CView
{
public:
	SimpleDisplay (const VSTGUI::CRect& size, VSTGUI::CControl* control);
	~SimpleDisplay () override;

	void draw (VSTGUI::CDrawContext* context) override;
	void setText (std::string text);
	const std::string& getText () const { return text; }
	VSTGUI::CControl* getControl () const { return control; }

	// Set directly by the owner after construction; a null font draws with the context's.
	VSTGUI::CColor fontColor {255, 255, 255, 255};
	VSTGUI::CFontDesc* font = nullptr;

private:
	std::string text;
	VSTGUI::CControl* control;
};

} // namespace vamplet
