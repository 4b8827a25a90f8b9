// SPDX-License-Identifier: GPL-3.0-or-later
// Button: a parameter control switching between 0 and 1, drawn from a film strip (off, held
// down, on) with optional single pictures over it. As a toggle it flips on each left release;
// as a momentary button it reports 1 on the press and 0 on the release.
#pragma once

#include "widgets/buttonpictures.h"
#include "widgets/kitcontrol.h"

#include "vstgui/lib/cbitmap.h"
#include "vstgui/lib/controls/ccontrol.h"
#include "vstgui/lib/events.h"

#include <functional>

namespace vamplet {

class Button : public VSTGUI::CControl,
               public KitControl,
               public ButtonPictures
{
public:
	// What the owner does on a right click (with tag and position) and after a left release.
	using RightClickAction = std::function<void (int tag, VSTGUI::CPoint& where)>;
	using ReleaseAction = std::function<void ()>;

	Button (const VSTGUI::CRect& size, VSTGUI::IControlListener* listener, int tag);

	CLASS_METHODS (Button, CControl)

	void draw (VSTGUI::CDrawContext* context) override;
	void onMouseDownEvent (VSTGUI::MouseDownEvent& event) override;
	void onMouseUpEvent (VSTGUI::MouseUpEvent& event) override;
	// The toolkit takes the mouse away: the button comes up without switching, and a momentary
	// button reports its release and ends its edit.
	void onMouseCancelEvent (VSTGUI::MouseCancelEvent& event) override;
	void onMouseEnterEvent (VSTGUI::MouseEnterEvent& event) override;
	void onMouseExitEvent (VSTGUI::MouseExitEvent& event) override;
	void setValue (float value) override;

	void setButtonPix (VSTGUI::CBitmap* strip, int frames);

	void setRightClickAction (RightClickAction action) { rightClickAction = std::move (action); }
	void setReleaseAction (ReleaseAction action) { releaseAction = std::move (action); }
	void rightClick (int tag, VSTGUI::CPoint& where);
	void releaseClick ();

	// The strip frame draw shows now: 0 off, 1 held down, 2 on (1 for on with a two-frame strip).
	int stripFrame () const;
	bool isOn () const { return on; }
	bool isPressed () const { return pressed; }

	bool toggle = false; // set by the owner right after construction
	bool disabled = false;

private:
	VSTGUI::CBitmap* onPicture () const;

	VSTGUI::SharedPointer<VSTGUI::CBitmap> strip;
	int32_t stripFrames = 0;
	bool on = false;
	bool rightPressed = false;
	bool pressed = false;
	double threshold = 0.5;
	RightClickAction rightClickAction;
	ReleaseAction releaseAction;
};

} // namespace vamplet
