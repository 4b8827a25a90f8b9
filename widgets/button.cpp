// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/button.h"

#include "vstgui/lib/cdrawcontext.h"

namespace vamplet {

using namespace VSTGUI;

Button::Button (const CRect& size, IControlListener* listener, int tag) : CControl (size, listener, tag)
{
}

void Button::setButtonPix (CBitmap* newStrip, int frames)
{
	strip = newStrip;
	stripFrames = frames;
}

CBitmap* Button::onPicture () const
{
	return activePix ? activePix.get () : pressedPix.get ();
}

void Button::setValue (float newValue)
{
	CControl::setValue (newValue);
	if (!toggle)
	{
		current = newValue >= threshold ? pressedPix.get () : normalPix.get ();
		invalid ();
	}
	else if (!disabled)
	{
		on = newValue >= threshold;
		current = on ? onPicture () : normalPix.get ();
		invalid ();
	}
}

void Button::rightClick (int tag, CPoint& where)
{
	if (rightClickAction)
		rightClickAction (tag, where);
}

void Button::releaseClick ()
{
	if (releaseAction)
		releaseAction ();
}

int Button::stripFrame () const
{
	if (pressed)
		return 1;
	if (value >= threshold)
		return toggle && stripFrames > 2 ? 2 : 1;
	return 0;
}

void Button::draw (CDrawContext* context)
{
	// Fewer than one frame would make the frame height meaningless; such a strip is not drawn.
	if (strip && stripFrames > 0)
	{
		const CCoord frameHeight = static_cast<int32_t> (strip->getHeight () / stripFrames);
		strip->draw (context, getViewSize (), CPoint (0, frameHeight * stripFrame ()), 1.0f);
	}
	if (current)
		current->draw (context, getViewSize (), CPoint (0, 0), 1.0f);
	setDirty (false);
}

CMouseEventResult Button::onMouseDown (CPoint& where, const CButtonState& buttons)
{
	if (buttons.isLeftButton ())
	{
		if (disabled)
			return kMouseEventNotHandled;
		pressed = true;
		current = pressedPix;
		if (!toggle)
		{
			beginEdit ();
			value = 1.0f;
			valueChanged ();
		}
	}
	invalid ();
	if (buttons.isRightButton ())
		rightPressed = true;
	return kMouseEventHandled;
}

CMouseEventResult Button::onMouseUp (CPoint& where, const CButtonState& buttons)
{
	const int32_t pressedButtons = buttons.getButtonState ();
	const bool leftUp =
	    (pressedButtons & kLButton) && !(pressedButtons & (kMButton | kButton4 | kButton5));
	if (leftUp)
	{
		if (disabled)
			return kMouseEventNotHandled;
		if (toggle)
		{
			beginEdit ();
			on = !on;
			current = on ? onPicture () : normalPix.get ();
			value = on ? 1.0f : 0.0f;
			valueChanged ();
			endEdit ();
		}
		else
		{
			value = 0.0f;
			current = normalPix;
			valueChanged ();
			endEdit ();
		}
		pressed = false;
		releaseClick ();
	}
	invalid ();
	if (buttons.isRightButton ())
	{
		if (rightPressed)
			rightClick (tag, where);
		rightPressed = false;
	}
	if (pressedButtons == (kLButton | kRButton))
	{
		pressed = false;
		rightPressed = false;
	}
	return kMouseEventHandled;
}

CMouseEventResult Button::onMouseEntered (CPoint& where, const CButtonState& buttons)
{
	if (disabled)
		return kMouseEventNotHandled;
	if (hoverPix && !on)
	{
		current = hoverPix;
		setDirty ();
	}
	return kMouseEventHandled;
}

CMouseEventResult Button::onMouseExited (CPoint& where, const CButtonState& buttons)
{
	if (disabled)
		return kMouseEventNotHandled;
	if (hoverPix && current == hoverPix)
	{
		current = on ? onPicture () : normalPix.get ();
		setDirty ();
	}
	return kMouseEventHandled;
}

} // namespace vamplet
