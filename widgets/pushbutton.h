// SPDX-License-Identifier: GPL-3.0-or-later
// PushButton: a plain view, not a parameter control, that runs its owner's action as soon as
// the left button goes down, showing its pressed picture until the release.
#pragma once

#include "widgets/buttonpictures.h"

#include "vstgui/lib/cbitmap.h"
#include "vstgui/lib/cview.h"
#include "vstgui/lib/events.h"

#include <functional>

namespace vamplet {

class VampletView;

class PushButton : public VSTGUI::CView,
                   public ButtonPictures
{
public:
	// The owner's actions: one told every value change with the tag, one run on each press.
	using ValueAction = std::function<void (int tag, float value)>;
	using PressAction = std::function<void ()>;

	PushButton (const VSTGUI::CRect& size, VampletView* editor, int tag);

	CLASS_METHODS (PushButton, CView)

	void draw (VSTGUI::CDrawContext* context) override;
	void onMouseDownEvent (VSTGUI::MouseDownEvent& event) override;
	void onMouseUpEvent (VSTGUI::MouseUpEvent& event) override;
	// The toolkit takes the mouse away: the button comes up as on a release.
	void onMouseCancelEvent (VSTGUI::MouseCancelEvent& event) override;
	void onMouseEnterEvent (VSTGUI::MouseEnterEvent& event) override;
	void onMouseExitEvent (VSTGUI::MouseExitEvent& event) override;

	void setValueAction (ValueAction action) { valueAction = std::move (action); }
	void setPressAction (PressAction action) { pressAction = std::move (action); }
	void valueChanged (int tag, float value);
	void pressed ();
	void rightClick (int tag, VSTGUI::CPoint& where) {}
	void setValue (float value);

	float getValue () const { return value; }
	int32_t getTag () const { return tag; }
	VampletView* owningEditor () const { return editor; }
	VSTGUI::CPoint getMouseDownPoint () const { return mouseDownPoint; }

	bool disabled = false;
	bool inactive = false;

private:
	// Back to the normal picture, reporting 0.
	void release ();

	int32_t tag;
	bool on = false;
	bool rightPressed = false;
	bool isPressed = false;
	VSTGUI::CPoint mouseDownPoint;
	double threshold = 0.5;
	VampletView* editor;
	ValueAction valueAction;
	PressAction pressAction;
	float value = 0.0f;
};

} // namespace vamplet
