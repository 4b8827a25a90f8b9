// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/pushbutton.h"

#include "vstgui/lib/cdrawcontext.h"

namespace vamplet {

using namespace VSTGUI;

PushButton::PushButton (const CRect& size, VampletView* editor, int tag)
: CView (size), tag (tag), editor (editor)
{
}

void PushButton::valueChanged (int changedTag, float newValue)
{
	if (valueAction)
		valueAction (changedTag, newValue);
}

void PushButton::pressed ()
{
	if (pressAction)
		pressAction ();
}

void PushButton::setValue (float newValue)
{
	if (newValue == value)
		return;
	current = newValue >= threshold ? pressedPix.get () : normalPix.get ();
	invalid ();
	value = newValue;
}

void PushButton::draw (CDrawContext* context)
{
	if (current)
	{
		context->setDrawMode (kAntiAliasing);
		current->draw (context, getViewSize (), CPoint (0, 0), 1.0f);
	}
	setDirty (false);
}

void PushButton::onMouseDownEvent (MouseDownEvent& event)
{
	// The press point is kept even when the button ignores the press.
	mouseDownPoint = event.mousePosition;
	if (event.buttonState.isLeft ())
	{
		// A disabled or inactive button returns here, before the event is marked consumed.
		if (disabled || inactive)
			return;
		isPressed = true;
		current = pressedPix;
		value = 1.0f;
		valueChanged (tag, 1.0f);
		invalid ();
		pressed ();
	}
	if (event.buttonState.isRight ())
		rightPressed = true;
	event.consumed = true;
}

void PushButton::onMouseUpEvent (MouseUpEvent& event)
{
	// isPressed also brings the button up when the release event does not report the left button.
	if (event.buttonState.isLeft () || isPressed)
	{
		if (disabled || inactive)
			return;
		release ();
	}
	if (rightPressed)
	{
		CPoint where = event.mousePosition;
		rightClick (tag, where);
	}
	// Both flags are cleared so that the next release does not act on this press.
	isPressed = false;
	rightPressed = false;
	event.consumed = true;
}

void PushButton::onMouseCancelEvent (MouseCancelEvent& event)
{
	// Only a press the button showed is reported back as 0.
	if (isPressed)
		release ();
	isPressed = false;
	rightPressed = false;
	event.consumed = true;
}

void PushButton::release ()
{
	value = 0.0f;
	current = normalPix;
	valueChanged (tag, 0.0f);
	invalid ();
}

void PushButton::onMouseEnterEvent (MouseEnterEvent& event)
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

void PushButton::onMouseExitEvent (MouseExitEvent& event)
{
	if (disabled)
		return;
	// The resting picture comes back only if the hover picture is still shown, so a press made
	// while hovering keeps its pressed picture.
	if (hoverPix && current == hoverPix)
	{
		current = on ? (activePix ? activePix.get () : pressedPix.get ()) : normalPix.get ();
		setDirty ();
	}
	event.consumed = true;
}

} // namespace vamplet
