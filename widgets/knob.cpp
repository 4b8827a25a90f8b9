// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/knob.h"

#include "vstgui/lib/cdrawcontext.h"

#include <algorithm>

namespace vamplet {

using namespace VSTGUI;

namespace {

// Shift-drag moves an eighth as far as a plain drag.
constexpr double kFineDrag = 0.125;

} // namespace

Knob::Knob (const CRect& size, IControlListener* listener, int tag, CBitmap* strip, int frames)
: CControl (size, listener, tag)
{
	if (strip)
		setKnobPix (strip, frames);
}

// A copy has its own wheel-edit timer; the rest is member-wise.
Knob::Knob (const Knob& other)
: CControl (other)
, CMouseWheelEditingSupport ()
, KitControl ()
, strip (other.strip)
, lastFrame (other.lastFrame)
, frame (other.frame)
, frameSize (other.frameSize)
, lastY (other.lastY)
, range (other.range)
, steps (other.steps)
, position (other.position)
, accelerator (other.accelerator)
, currentValue (other.currentValue)
, lastReported (other.lastReported)
, wholeStepFrames (other.wholeStepFrames)
, horizontalStrip (other.horizontalStrip)
{
}

Knob::~Knob ()
{
	// A pending wheel edit must not fire on a destroyed knob.
	invalidMouseWheelEditTimer (this);
}

void Knob::setKnobPix (CBitmap* newStrip, int frames)
{
	if (!newStrip || frames < 1)
		return;
	strip = newStrip;
	const CCoord w = newStrip->getWidth ();
	const CCoord h = newStrip->getHeight ();
	if (h > w)
	{
		frameSize = static_cast<int32_t> (h / frames);
		horizontalStrip = false;
	}
	else if (w > h)
	{
		frameSize = static_cast<int32_t> (w / frames);
		horizontalStrip = true;
	}
	lastFrame = frames - 1;
}

void Knob::setRange (int newRange)
{
	// A range of 0 would divide by zero in every frame and value computation.
	if (newRange < 1)
		return;
	range = newRange;
}

void Knob::setAccelerator (int pixels)
{
	if (pixels < 1)
		return;
	accelerator = static_cast<double> (range) / pixels;
}

void Knob::setSteps (int newSteps)
{
	if (newSteps >= 0)
		steps = newSteps;
}

void Knob::setDefaultValue (float value)
{
	if (!(value >= 0.0f && value <= 1.0f))
		value = 0.5f;
	CControl::setDefaultValue (value);
}

void Knob::setValue (float value)
{
	// Out of range (NaN included), unchanged, or the user's hand is on the knob.
	if (!(value >= 0.0f && value <= 1.0f) || value == currentValue || isEditing ())
		return;
	position = static_cast<float> (range) * value;
	frameFromPosition ();
	currentValue = value;
	CControl::setValue (value);
	lastReported = -1.0f;
	invalid ();
}

int32_t Knob::frameAt (double at) const
{
	if (wholeStepFrames)
		return lastFrame * static_cast<int32_t> (at) / range;
	return static_cast<int32_t> (lastFrame * at / range);
}

void Knob::frameFromPosition ()
{
	frame = frameAt (position);
}

void Knob::report ()
{
	float v = static_cast<float> (position / range);
	if (steps > 0)
	{
		// The position moves on freely; the knob reports and shows its step, placed as setValue
		// places that value, so the frame is the one a host's echo of it would show.
		v = static_cast<float> (onGrid (position / range, steps));
		frame = frameAt (static_cast<float> (range) * v);
	}
	currentValue = v;
	if (v != lastReported)
	{
		value = v;
		valueChanged ();
	}
	lastReported = v;
	invalid ();
}

void Knob::draw (CDrawContext* context)
{
	if (strip)
	{
		const CPoint offset =
		    horizontalStrip ? CPoint (frameSize * frame, 0) : CPoint (0, frameSize * frame);
		strip->draw (context, getViewSize (), offset, 1.0f);
	}
	setDirty (false);
}

void Knob::onMouseDownEvent (MouseDownEvent& event)
{
	event.consumed = true;
	if (event.buttonState.isRight ())
		return;
	if (!mouseEdit)
	{
		mouseEdit = true;
		beginEdit ();
	}
	const bool left = event.buttonState.isLeft ();
	if (left)
		lastY = static_cast<int32_t> (event.mousePosition.y - getViewSize ().top);
	const bool controlClick = left && event.modifiers.is (ModifierKey::Control);
	if (controlClick || event.clickCount > 1)
	{
		position = range * getDefaultValue ();
		frameFromPosition ();
		report ();
	}
	invalid ();
}

void Knob::onMouseMoveEvent (MouseMoveEvent& event)
{
	event.consumed = true;
	// Only a drag whose press opened the edit turns the knob; after a cancel the hand must
	// press again.
	if (!mouseEdit || !event.buttonState.isLeft ())
		return;
	const int32_t y = static_cast<int32_t> (event.mousePosition.y - getViewSize ().top);
	const int32_t delta = lastY - y; // upwards is positive
	lastY = y;
	const double step = event.modifiers.is (ModifierKey::Shift) ? kFineDrag * accelerator : accelerator;
	position = std::clamp (position + delta * step, 0.0, static_cast<double> (range));
	frameFromPosition ();
	report ();
}

void Knob::onMouseUpEvent (MouseUpEvent& event)
{
	event.consumed = true;
	endMouseEdit ();
}

void Knob::onMouseCancelEvent (MouseCancelEvent& event)
{
	event.consumed = true;
	endMouseEdit ();
}

void Knob::endMouseEdit ()
{
	if (!mouseEdit)
		return;
	mouseEdit = false;
	// A stepped knob's next drag starts from the step it shows, as after setValue.
	if (steps > 0)
		position = static_cast<float> (range) * currentValue;
	endEdit ();
}

void Knob::onMouseWheelEvent (MouseWheelEvent& event)
{
	// A notch on either axis turns the knob; up and right turn it up.
	const double distance = event.deltaY != 0 ? event.deltaY : event.deltaX;
	if (distance == 0)
		return;
	event.consumed = true;
	onMouseWheelEditing (this);
	const int notch = distance > 0 ? 1 : -1;
	if (steps > 0 && steps < range)
	{
		// Where a step spans more than one unit of the scale, a notch moves a whole step.
		const int step = std::clamp (stepOf (position / range, steps) + notch, 0, steps);
		position = static_cast<double> (step) * range / steps;
	}
	else
	{
		position = std::clamp (position + notch, 0.0, static_cast<double> (range));
	}
	frameFromPosition ();
	frame = std::min (frame, lastFrame);
	report ();
}

} // namespace vamplet
