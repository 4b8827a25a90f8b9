// SPDX-License-Identifier: GPL-3.0-or-later
#include "widget_rig.h"

#include "vstgui/lib/controls/ccontrol.h"
#include "vstgui/lib/platform/linux/linuxfactory.h"
#include "vstgui/lib/platform/linux/x11platform.h"
#include "vstgui/lib/platform/platformfactory.h"
#include "vstgui/lib/vstguiinit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dlfcn.h>
#include <ostream>

namespace vamplet::test {

using namespace VSTGUI;

const std::string& resourcesDir ()
{
	// Fixed when the program is built, and made into a string once, on the first call.
	static const std::string dir = VAMPLET_RESOURCES_DIR;
	return dir;
}

// The descriptor is ignored, so every handler is polled on each runOnce whether or not its fd has
// data.
bool ManualRunLoop::registerEventHandler (int fd, X11::IEventHandler* handler)
{
	handlers.push_back (handler);
	return true;
}

bool ManualRunLoop::unregisterEventHandler (X11::IEventHandler* handler)
{
	handlers.erase (std::remove (handlers.begin (), handlers.end (), handler), handlers.end ());
	return true;
}

// The interval is ignored, so each registered timer fires once per runOnce; one runOnce closes a
// wheel edit without waiting.
bool ManualRunLoop::registerTimer (uint64_t interval, X11::ITimerHandler* handler)
{
	timers.push_back (handler);
	return true;
}

bool ManualRunLoop::unregisterTimer (X11::ITimerHandler* handler)
{
	timers.erase (std::remove (timers.begin (), timers.end (), handler), timers.end ());
	return true;
}

// The loops iterate over copies, so they stay valid when a callback changes either list; a timer
// registered during the pass waits for the next call.
void ManualRunLoop::runOnce ()
{
	for (auto* h : std::vector<X11::IEventHandler*> (handlers))
		h->onEvent ();
	// A timer may unregister itself or others while running.
	for (auto* t : std::vector<X11::ITimerHandler*> (timers))
		if (std::find (timers.begin (), timers.end (), t) != timers.end ())
			t->onTimer ();
}

ManualRunLoop& runLoop ()
{
	// Created once and never deleted, so it is still valid when TearDown calls X11::RunLoop::exit.
	static ManualRunLoop* loop = new ManualRunLoop;
	return *loop;
}

// Lets gtest print events in failed EXPECT_EQ messages as begin, end or the value.
std::ostream& operator<< (std::ostream& os, const ListenerEvent& e)
{
	if (e.kind == ListenerEvent::Begin)
		return os << "begin";
	if (e.kind == ListenerEvent::End)
		return os << "end";
	return os << e.value;
}

void RecordingListener::valueChanged (CControl* control)
{
	// Records the control's value as it is at the time of the call.
	events.push_back (reported (control->getValue ()));
}

void RecordingListener::controlBeginEdit (CControl*)
{
	events.push_back (begin ());
}

void RecordingListener::controlEndEdit (CControl*)
{
	events.push_back (end ());
}

namespace {

// Fills one mouse event of the given type and dispatches it through the view; the result is
// whether the view consumed it.
template <typename Event>
bool send (CView& view, CPoint where, Mouse mouse)
{
	Event e;
	e.mousePosition = where;
	e.buttonState = MouseEventButtonState (mouse.button);
	e.modifiers = mouse.modifiers;
	e.clickCount = mouse.clicks;
	view.dispatchEvent (e);
	return e.consumed;
}

// VSTGUI with the bundle's resources and the manual run loop, for the whole test program.
class GuiEnvironment : public testing::Environment
{
public:
	void SetUp () override
	{
		// dlopen(nullptr) gives the program's own handle, and the resource path gets a trailing
		// slash. The manual run loop is installed before any frame opens, so X11 code registers
		// with it.
		VSTGUI::init (dlopen (nullptr, RTLD_LAZY));
		getPlatformFactory ().asLinuxFactory ()->setResourcePath (resourcesDir () + "/");
		X11::RunLoop::init (&runLoop ());
	}
	void TearDown () override
	{
		// Undoes SetUp in reverse order.
		X11::RunLoop::exit ();
		VSTGUI::exit ();
	}
};

// Registered during static initialization, before the tests run; gtest takes ownership of the
// environment.
const auto* const gEnvironment = testing::AddGlobalTestEnvironment (new GuiEnvironment);

} // namespace

bool press (CView& view, CPoint where, Mouse mouse)
{
	return send<MouseDownEvent> (view, where, mouse);
}

bool moveTo (CView& view, CPoint where, Mouse mouse)
{
	return send<MouseMoveEvent> (view, where, mouse);
}

bool release (CView& view, CPoint where, Mouse mouse)
{
	return send<MouseUpEvent> (view, where, mouse);
}

bool wheel (CView& view, CPoint where, double deltaY, double deltaX)
{
	// Wheel events carry no button, modifiers or click count.
	MouseWheelEvent e;
	e.mousePosition = where;
	e.deltaY = deltaY;
	e.deltaX = deltaX;
	view.dispatchEvent (e);
	return e.consumed;
}

bool cancel (CView& view)
{
	// A cancel carries no position.
	MouseCancelEvent e;
	view.dispatchEvent (e);
	return e.consumed;
}

} // namespace vamplet::test
