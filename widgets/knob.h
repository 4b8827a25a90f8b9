// SPDX-License-Identifier: GPL-3.0-or-later
// Knob: a rotary control drawn from a film strip, turned by dragging up and down (Shift for
// fine steps), reset by double-click or Control-click, stepped by the wheel. Inside it keeps a
// position on a scale of `range` units; at its interface values are normalised to [0, 1]. The
// knob of a stepped parameter reports and shows only the step its position falls on.
#pragma once

#include "widgets/kitcontrol.h"

#include "vstgui/lib/cbitmap.h"
#include "vstgui/lib/controls/ccontrol.h"
#include "vstgui/lib/events.h"

namespace vamplet {

class Knob : public VSTGUI::CControl,
             private VSTGUI::CMouseWheelEditingSupport,
             public KitControl
{
public:
	Knob (const VSTGUI::CRect& size, VSTGUI::IControlListener* listener, int tag, VSTGUI::CBitmap* strip,
	      int frames);
	Knob (const Knob& other);
	~Knob () override;

	CLASS_METHODS (Knob, CControl)

	void draw (VSTGUI::CDrawContext* context) override;
	void onMouseDownEvent (VSTGUI::MouseDownEvent& event) override;
	void onMouseMoveEvent (VSTGUI::MouseMoveEvent& event) override;
	void onMouseUpEvent (VSTGUI::MouseUpEvent& event) override;
	// The toolkit takes the mouse away (another button pressed, a modal view opening): the
	// drag's edit ends with the value it reached.
	void onMouseCancelEvent (VSTGUI::MouseCancelEvent& event) override;
	void onMouseWheelEvent (VSTGUI::MouseWheelEvent& event) override;
	void setValue (float value) override;
	void setDefaultValue (float value) override;

	// A null strip or fewer than one frame is ignored. The strip's long side holds the frames;
	// a square strip keeps the previous frame size.
	void setKnobPix (VSTGUI::CBitmap* strip, int frames);
	// Steps of the internal scale; values below 1 are ignored.
	void setRange (int range);
	// Drag distance in pixels that covers the whole range; values below 1 are ignored.
	void setAccelerator (int pixels);
	// The parameter's step count (see stepOf); 0, the default, for a continuous parameter.
	// Negative counts are ignored.
	void setSteps (int steps);

	int getFrame () const { return frame; }
	int getFrameSize () const { return frameSize; }
	double getPosition () const { return position; }
	VSTGUI::CBitmap* getKnobPix () const { return strip; }

private:
	// The frame of a position on the knob's scale.
	int32_t frameAt (double at) const;
	void frameFromPosition ();
	void report ();
	// Closes the edit a press opened, if one is open.
	void endMouseEdit ();

	VSTGUI::SharedPointer<VSTGUI::CBitmap> strip;
	int32_t lastFrame = 0;
	int32_t frame = 0;
	int32_t frameSize = 64;
	int32_t lastY = 0;
	// The edit a press opened, which its release or a cancel closes.
	bool mouseEdit = false;
	int32_t range = 100;
	int32_t steps = 0;
	double position = 0.0;
	double accelerator = 100.0 / 128.0;
	float currentValue = 0.0f;
	float lastReported = -1.0f;
	bool wholeStepFrames = true;
	bool horizontalStrip = false;
};

} // namespace vamplet
