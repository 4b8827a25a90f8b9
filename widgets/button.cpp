// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/button.h"

#include "vstgui/lib/cdrawcontext.h"

namespace vamplet {

using namespace VSTGUI;

// Keeps the button's picture, strip frame and 0/1 value in step through mouse events and through
// values set from outside. A left press marks the button pressed and shows the pressed picture. A
// momentary button then opens an edit and reports 1, and its left release reports 0 and closes
// that edit. A toggle does its whole edit on the left release, flipping on and reporting 1 or 0. A
// right press followed by a right release calls the right-click action, and a cancel brings the
// button up without switching.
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
	// With no active picture, an on toggle shows the pressed one.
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
		// A disabled toggle keeps its on state and picture; only the stored value changes.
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
		// The frame height is cut to whole pixels: a 90-pixel strip of 3 frames gives 30, so an on
		// toggle draws from y 60.
		const CCoord frameHeight = static_cast<int32_t> (strip->getHeight () / stripFrames);
		strip->draw (context, getViewSize (), CPoint (0, frameHeight * stripFrame ()), 1.0f);
	}
	if (current)
		current->draw (context, getViewSize (), CPoint (0, 0), 1.0f);
	setDirty (false);
}

void Button::onMouseDownEvent (MouseDownEvent& event)
{
	if (event.buttonState.isLeft ())
	{
		// A disabled button returns here without consuming the press.
		if (disabled)
			return;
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
	if (event.buttonState.isRight ())
		rightPressed = true;
	event.consumed = true;
}

void Button::onMouseUpEvent (MouseUpEvent& event)
{
	const MouseEventButtonState& buttons = event.buttonState;
	// A release with the middle, fourth or fifth button also held does not count as a left
	// release.
	const bool leftUp = buttons.has (MouseButton::Left) && !buttons.has (MouseButton::Middle) &&
	                    !buttons.has (MouseButton::Fourth) && !buttons.has (MouseButton::Fifth);
	if (leftUp)
	{
		if (disabled)
			return;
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
	if (buttons.isRight ())
	{
		CPoint where = event.mousePosition;
		// The right-click action runs only if a right press reached this button first.
		if (rightPressed)
			rightClick (tag, where);
		rightPressed = false;
	}
	MouseEventButtonState both (MouseButton::Left);
	both.add (MouseButton::Right);
	if (buttons == both)
	{
		pressed = false;
		rightPressed = false;
	}
	event.consumed = true;
}

void Button::onMouseCancelEvent (MouseCancelEvent& event)
{
	event.consumed = true;
	rightPressed = false;
	if (!pressed)
		return;
	pressed = false;
	if (toggle)
	{
		current = on ? onPicture () : normalPix.get ();
	}
	else
	{
		value = 0.0f;
		current = normalPix;
		valueChanged ();
		endEdit ();
	}
	invalid ();
}

void Button::onMouseEnterEvent (MouseEnterEvent& event)
{
	if (disabled)
		return;
	if (hoverPix && !on)
	{
		current = hoverPix;
		setDirty ();
	}
	event.consumed = true;
}

void Button::onMouseExitEvent (MouseExitEvent& event)
{
	if (disabled)
		return;
	if (hoverPix && current == hoverPix)
	{
		current = on ? onPicture () : normalPix.get ();
		setDirty ();
	}
	event.consumed = true;
}

} // namespace vamplet
