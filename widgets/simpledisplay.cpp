// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/simpledisplay.h"

#include "vstgui/lib/cdrawcontext.h"

namespace vamplet {

using namespace VSTGUI;

SimpleDisplay::SimpleDisplay (const CRect& size, CControl* control) : CView (size), control (control)
{
	setTransparency (true);
}

SimpleDisplay::~SimpleDisplay () = default;

void SimpleDisplay::setText (std::string newText)
{
	text = std::move (newText);
	setDirty ();
}

void SimpleDisplay::draw (CDrawContext* context)
{
	context->setFontColor (fontColor);
	if (font)
		context->setFont (font, font->getSize (), font->getStyle ());
	else if (!context->getFont ())
		// VSTGUI's Linux contexts start without a font, and without one no text is drawn.
		context->setFont (kSystemFont);
	// The text sits 6 pixels left of and 2 pixels above the view's centre.
	CRect textRect = getViewSize ();
	textRect.offset (-6, -2);
	context->drawString (text.c_str (), textRect, kCenterText, true);
	setDirty (false);
}

} // namespace vamplet
