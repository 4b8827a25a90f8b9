// SPDX-License-Identifier: GPL-3.0-or-later
// A controller with its window, opened as a host opens it: createView("editor"), a plug frame
// that answers resizeView with the view's onSize and hands out the host's Linux run loop, an
// X11 parent window, attached(). The run loop's timers fire when the test says (tick()), so the
// window's 100 ms tick is one call. The controller's messages to the processor and its edits
// towards the host are recorded.
#pragma once

#include "editor/vampleteditor.h"
#include "plugin/controller.h"

#include "base/source/fobject.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

#include "vstgui/lib/events.h"

#include <string>
#include <vector>
#include <xcb/xcb.h>

namespace vamplet::test {

using namespace Steinberg;

// The bundle's Contents/Resources folder (artwork, fonts, manual).
const std::string& resourcesDir ();

// Handlers and timers of the host's run loop; runOnce() lets every event handler read and fires
// every timer once, whatever its interval.
class TestRunLoop : public Linux::IRunLoop, public FObject
{
public:
	tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override;
	tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override;
	tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval ms) override;
	tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override;

	void runOnce ();
	size_t timerCount () const { return timers.size (); }

	DELEGATE_REFCOUNT (FObject)
	DEFINE_INTERFACES
		DEF_INTERFACE (Linux::IRunLoop)
	END_DEFINE_INTERFACES (FObject)

private:
	std::vector<IPtr<Linux::IEventHandler>> handlers;
	std::vector<IPtr<Linux::ITimerHandler>> timers;
};

// The host's plug frame: resizes by asking the view's onSize, remembers what it was asked and
// answered, and offers the run loop.
class TestPlugFrame : public IPlugFrame, public FObject
{
public:
	explicit TestPlugFrame (TestRunLoop* loop) : loop (loop) {}
	tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* newSize) override;
	tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override;
	DELEGATE_REFCOUNT (FObject)

	std::vector<ViewRect> requests;
	tresult lastAnswer = kResultOk;
	// What onSize answers is what the host window becomes.
	int width = 0, height = 0;

private:
	IPtr<TestRunLoop> loop;
};

// What the host sees of the controller's edits, one line each: "begin 1", "perform 1 0.5",
// "end 1", "restart".
class RecordingHandler : public Vst::IComponentHandler, public FObject
{
public:
	tresult PLUGIN_API beginEdit (Vst::ParamID id) override;
	tresult PLUGIN_API performEdit (Vst::ParamID id, Vst::ParamValue value) override;
	tresult PLUGIN_API endEdit (Vst::ParamID id) override;
	tresult PLUGIN_API restartComponent (int32 flags) override;
	DELEGATE_REFCOUNT (FObject)
	DEFINE_INTERFACES
		DEF_INTERFACE (Vst::IComponentHandler)
	END_DEFINE_INTERFACES (FObject)

	std::vector<std::string> log;
};

// The processor's end of the connection: counts the "linuxtimer" ticks.
class TickCounter : public Vst::IConnectionPoint, public FObject
{
public:
	tresult PLUGIN_API connect (IConnectionPoint*) override { return kResultOk; }
	tresult PLUGIN_API disconnect (IConnectionPoint*) override { return kResultOk; }
	tresult PLUGIN_API notify (Vst::IMessage* message) override;
	DELEGATE_REFCOUNT (FObject)
	DEFINE_INTERFACES
		DEF_INTERFACE (Vst::IConnectionPoint)
	END_DEFINE_INTERFACES (FObject)

	int ticks = 0;
};

// One plug-in instance's controller and its window.
class EditorRig
{
public:
	// Instances of one host share its run loop; without one given the rig makes its own.
	explicit EditorRig (TestRunLoop* hostLoop = nullptr);
	~EditorRig ();

	// createView, setFrame, attached to a new X window; the window is drawn once.
	VampletEditor& open ();
	// removed(), the view released, the X window destroyed.
	void close ();
	// One pass of the run loop: the window's tick and its X events.
	void tick ();
	VampletEditor& editor () { return *view; }
	bool isOpen () const { return view != nullptr; }

	Vst::HostApplication* host;
	Vst::VampletController* controller;
	IPtr<TestRunLoop> loop;
	IPtr<TestPlugFrame> plugFrame;
	IPtr<RecordingHandler> handler;
	IPtr<TickCounter> processor;

private:
	IPlugView* plugView = nullptr;
	VampletEditor* view = nullptr; // the same object
	xcb_connection_t* xcb = nullptr;
	xcb_window_t window = 0;
};

// Mouse input through the view's own event dispatch, at a point in its parent's coordinates.
bool mouse (VSTGUI::CView& view, VSTGUI::EventType type, VSTGUI::CPoint where, uint32_t clicks = 1);
// A press and a release at one point.
void click (VSTGUI::CView& view, VSTGUI::CPoint where);
// Opens the settings panel's view-size list and clicks the entry (0 "100%" .. 3 "75%").
void chooseViewSize (VampletEditor& editor, int entry);

} // namespace vamplet::test
