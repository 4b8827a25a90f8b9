// SPDX-License-Identifier: GPL-3.0-or-later
// A controller with its window, opened by the test host's editor window (createView("editor"),
// its plug frame answering resizeView with the view's onSize and handing out the host's Linux run
// loop, an X11 parent window, attached()). The loop runs on a clock the test steps, so the
// window's 100 ms tick is one call. The controller's messages to the processor and its edits
// towards the host are recorded.
#pragma once

#include "editor/vampleteditor.h"
#include "host/editorwindow.h"
#include "host/runloop.h"
#include "plugin/controller.h"

#include "base/source/fobject.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

#include "vstgui/lib/events.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace vamplet::test {

using namespace Steinberg;

// The bundle's Contents/Resources folder (artwork, fonts, manual).
const std::string& resourcesDir ();

// The host's UI loop on a clock the test steps: tick() is 100 ms later and one pass of the loop
// (X events read, every timer due fired once).
struct HostLoop
{
	HostLoop ();
	void tick ();

	std::chrono::steady_clock::time_point now;
	IPtr<host::RunLoop> loop;
};

// What the host sees of the controller's edits, one line each: "begin 1", "perform 1 0.5",
// "end 1", "restart".
class RecordingHandler : public Vst::IComponentHandler,
                         public FObject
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

// The processor's end of the connection: counts the "linuxtimer" ticks and keeps the MIDI-learn
// requests.
class TickCounter : public Vst::IConnectionPoint,
                    public FObject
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
	std::vector<int64> learnRequests;
};

// One plug-in instance's controller and its window.
class EditorRig
{
public:
	// Instances of one host share its loop; without one given the rig makes its own.
	explicit EditorRig (std::shared_ptr<HostLoop> hostLoop = nullptr);
	~EditorRig ();

	// The host's editor window: createView, setFrame, attached; one tick.
	VampletEditor& open ();
	// removed(), the view released, the X window destroyed.
	void close ();
	// 100 ms on: the window's tick and its X events.
	void tick () { hostLoop->tick (); }
	VampletEditor& editor () { return *view; }
	// The host window's size, as the editor's resizeView and onSize left it.
	int windowWidth () const { return window->width (); }
	int windowHeight () const { return window->height (); }

	Vst::HostApplication* host;
	Vst::VampletController* controller;
	std::shared_ptr<HostLoop> hostLoop;
	IPtr<RecordingHandler> handler;
	IPtr<TickCounter> processor;

private:
	std::unique_ptr<host::EditorWindow> window;
	VampletEditor* view = nullptr; // the window's view
};

// Mouse input through the view's own event dispatch, at a point in its parent's coordinates.
bool mouse (VSTGUI::CView& view, VSTGUI::EventType type, VSTGUI::CPoint where, uint32_t clicks = 1);
// A press and a release at one point.
void click (VSTGUI::CView& view, VSTGUI::CPoint where);
// Opens the settings panel's view-size list and clicks the entry (0 "100%" .. 3 "75%").
void chooseViewSize (VampletEditor& editor, int entry);

} // namespace vamplet::test
