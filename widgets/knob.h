// SPDX-License-Identifier: GPL-3.0-or-later
// Knob: a rotary control drawn from a film strip, turned by dragging up and down (Shift for
// fine steps), reset by double-click or Control-click, stepped by the wheel. Inside it keeps a
// position on a scale of `range` steps; at its interface values are normalised to [0, 1].
#pragma once

#include "widgets/kitcontrol.h"

#include "vstgui/lib/cbitmap.h"
#include "vstgui/lib/controls/ccontrol.h"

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
	VSTGUI::CMouseEventResult onMouseDown (VSTGUI::CPoint& where,
	                                       const VSTGUI::CButtonState& buttons) override;
	VSTGUI::CMouseEventResult onMouseUp (VSTGUI::CPoint& where,
	                                     const VSTGUI::CButtonState& buttons) override;
	VSTGUI::CMouseEventResult onMouseMoved (VSTGUI::CPoint& where,
	                                        const VSTGUI::CButtonState& buttons) override;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
	bool onWheel (const VSTGUI::CPoint& where, const VSTGUI::CMouseWheelAxis& axis,
	              const float& distance, const VSTGUI::CButtonState& buttons) override;
#pragma GCC diagnostic pop
	void setValue (float value) override;
	void setDefaultValue (float value) override;

	// A null strip or fewer than one frame is ignored. The strip's long side holds the frames;
	// a square strip keeps the previous frame size.
	void setKnobPix (VSTGUI::CBitmap* strip, int frames);
	// Steps of the internal scale; values below 1 are ignored.
	void setRange (int range);
	// Drag distance in pixels that covers the whole range; values below 1 are ignored.
	void setAccelerator (int pixels);

	int getFrame () const
	{
		return frame;
	}
	int getFrameSize () const
	{
		return frameSize;
	}
	double getPosition () const
	{
		return position;
	}
	VSTGUI::CBitmap* getKnobPix () const
	{
		return strip;
	}

private:
	void frameFromPosition ();
	void report ();

	VSTGUI::SharedPointer<VSTGUI::CBitmap> strip;
	int32_t lastFrame = 0;
	int32_t frame = 0;
	int32_t frameSize = 64;
	int32_t lastY = 0;
	int32_t range = 100;
	double position = 0.0;
	double accelerator = 100.0 / 128.0;
	float currentValue = 0.0f;
	float lastReported = -1.0f;
	bool wholeStepFrames = true;
	bool horizontalStrip = false;
};

} // namespace vamplet
