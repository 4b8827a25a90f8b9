// SPDX-License-Identifier: GPL-3.0-or-later
// Shared pieces of the widget tests: VSTGUI set up on the bundle's resources with a run loop
// the test drives by hand, a listener that records what a control tells it, and mouse and
// wheel events handed to a view through VSTGUI's own event dispatch.
#pragma once

#include "vstgui/lib/controls/icontrollistener.h"
#include "vstgui/lib/cview.h"
#include "vstgui/lib/events.h"
#include "vstgui/lib/platform/platform_x11.h"
#include "vstgui/lib/vstguibase.h"

#include <string>
#include <vector>

namespace vamplet::test {

// The bundle's Contents/Resources folder, where the artwork and fonts are.
const std::string& resourcesDir ();

// A run loop whose event handlers and timers run only when the test says so.
class ManualRunLoop : public VSTGUI::X11::IRunLoop,
                      public VSTGUI::AtomicReferenceCounted
{
public:
	bool registerEventHandler (int fd, VSTGUI::X11::IEventHandler* handler) override;
	bool unregisterEventHandler (VSTGUI::X11::IEventHandler* handler) override;
	bool registerTimer (uint64_t interval, VSTGUI::X11::ITimerHandler* handler) override;
	bool unregisterTimer (VSTGUI::X11::ITimerHandler* handler) override;

	// Lets VSTGUI read pending X events, then runs every timer once.
	void runOnce ();
	size_t timerCount () const { return timers.size (); }

private:
	std::vector<VSTGUI::X11::IEventHandler*> handlers;
	std::vector<VSTGUI::X11::ITimerHandler*> timers;
};

ManualRunLoop& runLoop ();

// What a control reported, in order: "begin", "end", or the value it reported.
struct ListenerEvent
{
	enum Kind
	{
		Begin,
		Value,
		End
	} kind;
	float value;
	bool operator== (const ListenerEvent& o) const
	{
		return kind == o.kind && (kind != Value || value == o.value);
	}
};
std::ostream& operator<< (std::ostream& os, const ListenerEvent& e);
inline ListenerEvent begin ()
{
	return {ListenerEvent::Begin, 0};
}
inline ListenerEvent reported (float v)
{
	return {ListenerEvent::Value, v};
}
inline ListenerEvent end ()
{
	return {ListenerEvent::End, 0};
}

class RecordingListener : public VSTGUI::IControlListener
{
public:
	void valueChanged (VSTGUI::CControl* control) override;
	void controlBeginEdit (VSTGUI::CControl* control) override;
	void controlEndEdit (VSTGUI::CControl* control) override;

	std::vector<ListenerEvent> events;
};

// Mouse input through CView::dispatchEvent, the call VSTGUI's frame makes. Positions are in
// the coordinates of the view's parent, as the view's own rectangle is.
struct Mouse
{
	VSTGUI::MouseButton button = VSTGUI::MouseButton::Left;
	VSTGUI::Modifiers modifiers {};
	uint32_t clicks = 1;
};
bool press (VSTGUI::CView& view, VSTGUI::CPoint where, Mouse mouse = {});
bool moveTo (VSTGUI::CView& view, VSTGUI::CPoint where, Mouse mouse = {});
bool release (VSTGUI::CView& view, VSTGUI::CPoint where, Mouse mouse = {});
bool wheel (VSTGUI::CView& view, VSTGUI::CPoint where, double deltaY, double deltaX = 0);
// What the frame sends the pressed view when it takes the mouse away from it.
bool cancel (VSTGUI::CView& view);

} // namespace vamplet::test
