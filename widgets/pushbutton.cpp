// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/pushbutton.h"

#include "vstgui/lib/cdrawcontext.h"

namespace vamplet {

using namespace VSTGUI;

PushButton::PushButton (const CRect& size, VampletEditor* editor, int tag)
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

CMouseEventResult PushButton::onMouseDown (CPoint& where, const CButtonState& buttons)
{
	mouseDownPoint = where;
	if (buttons.isLeftButton ())
	{
		if (disabled || inactive)
			return kMouseEventNotHandled;
		isPressed = true;
		current = pressedPix;
		value = 1.0f;
		valueChanged (tag, 1.0f);
		invalid ();
		pressed ();
	}
	if (buttons.isRightButton ())
		rightPressed = true;
	return kMouseEventHandled;
}

CMouseEventResult PushButton::onMouseUp (CPoint& where, const CButtonState& buttons)
{
	if (buttons.isLeftButton () || isPressed)
	{
		if (disabled || inactive)
			return kMouseEventNotHandled;
		value = 0.0f;
		current = normalPix;
		valueChanged (tag, 0.0f);
		invalid ();
	}
	if (rightPressed)
		rightClick (tag, where);
	isPressed = false;
	rightPressed = false;
	return kMouseEventHandled;
}

CMouseEventResult PushButton::onMouseEntered (CPoint& where, const CButtonState& buttons)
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

CMouseEventResult PushButton::onMouseExited (CPoint& where, const CButtonState& buttons)
{
	if (disabled)
		return kMouseEventNotHandled;
	if (hoverPix && current == hoverPix)
	{
		current = on ? (activePix ? activePix.get () : pressedPix.get ()) : normalPix.get ();
		setDirty ();
	}
	return kMouseEventHandled;
}

} // namespace vamplet
