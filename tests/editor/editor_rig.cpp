// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor_rig.h"

#include "editor/editormaker.h"
#include "widgets/settingsview.h"

#include "pluginterfaces/vst/ivstmessage.h"
#include "vstgui/lib/platform/linux/linuxfactory.h"
#include "vstgui/lib/platform/platformfactory.h"
#include "vstgui/lib/vstguiinit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sstream>

namespace vamplet::test {

using namespace VSTGUI;

// Function-local static: the string is built from VAMPLET_RESOURCES_DIR on the first call and
// shared by all later calls.
const std::string& resourcesDir ()
{
	static const std::string dir = VAMPLET_RESOURCES_DIR;
	return dir;
}

// The run loop reads time only through this lambda, which returns now. Time therefore stands still
// between ticks, and each tick advances it by exactly 100 ms before running the loop once. The
// lambda keeps this, so the HostLoop must outlive loop, which is its own member.
HostLoop::HostLoop () : now (std::chrono::steady_clock::now ())
{
	loop = Steinberg::owned (new host::RunLoop ([this] { return now; }));
}

void HostLoop::tick ()
{
	now += std::chrono::milliseconds (100);
	loop->runOnce (0);
}

tresult PLUGIN_API RecordingHandler::beginEdit (Vst::ParamID id)
{
	log.push_back ("begin " + std::to_string (id));
	return kResultOk;
}

tresult PLUGIN_API RecordingHandler::performEdit (Vst::ParamID id, Vst::ParamValue value)
{
	std::ostringstream line;
	// The ostream's default six significant digits give the logged texts, for example 3/7 as
	// "0.428571".
	line << "perform " << id << " " << value;
	log.push_back (line.str ());
	return kResultOk;
}

tresult PLUGIN_API RecordingHandler::endEdit (Vst::ParamID id)
{
	log.push_back ("end " + std::to_string (id));
	return kResultOk;
}

tresult PLUGIN_API RecordingHandler::restartComponent (int32)
{
	log.push_back ("restart");
	return kResultOk;
}

// Only "IntMessage" messages count. An attribute linuxtimer equal to 1 adds a tick. Otherwise a
// midilearn value is recorded. A null message or any other ID is ignored, and the call returns
// kResultOk in every case.
tresult PLUGIN_API TickCounter::notify (Vst::IMessage* message)
{
	int64 value = 0;
	if (message && std::strcmp (message->getMessageID (), "IntMessage") == 0)
	{
		if (message->getAttributes ()->getInt ("linuxtimer", value) == kResultOk && value == 1)
			ticks++;
		else if (message->getAttributes ()->getInt ("midilearn", value) == kResultOk)
			learnRequests.push_back (value);
	}
	return kResultOk;
}

// Rigs given a sharedLoop run on that loop; otherwise each rig creates its own. Steinberg::owned
// adopts the reference that new gives the handler and the processor. The controller is initialized
// with the host before the handler and the processor are attached.
EditorRig::EditorRig (std::shared_ptr<HostLoop> sharedLoop)
: host (new Vst::HostApplication)
, controller (new Vst::VampletController)
, hostLoop (sharedLoop ? sharedLoop : std::make_shared<HostLoop> ())
, handler (Steinberg::owned (new RecordingHandler))
, processor (Steinberg::owned (new TickCounter))
{
	EXPECT_EQ (controller->initialize (host), kResultOk);
	controller->setComponentHandler (handler);
	controller->connect (processor);
}

EditorRig::~EditorRig ()
{
	// The window goes first, while the controller is still connected and initialized. Only after
	// that does the controller disconnect, terminate and drop its reference.
	close ();
	controller->disconnect (processor);
	controller->terminate ();
	controller->release ();
	delete host; // the SDK's host application is not reference counted
}

VampletEditor& EditorRig::open ()
{
	std::string error;
	window = host::EditorWindow::open (controller, *hostLoop->loop, &error);
	EXPECT_NE (window, nullptr) << error;
	// On failure, error carries the reason into the test output. The view is the window's view
	// taken as a VampletEditor, and one tick runs before it is returned.
	view = window ? dynamic_cast<VampletEditor*> (window->view ()) : nullptr;
	EXPECT_NE (view, nullptr);
	tick ();
	return *view;
}

void EditorRig::close ()
{
	window.reset ();
	view = nullptr;
}

bool mouse (CView& view, EventType type, CPoint where, uint32_t clicks)
{
	MouseDownEvent down;
	MouseMoveEvent move;
	MouseUpEvent up;
	// All three events are built, and type picks one of them. Any type other than MouseDown or
	// MouseMove is sent as a mouse up. The result tells whether some view consumed the event.
	MouseDownUpMoveEvent& e = type == EventType::MouseDown   ? static_cast<MouseDownUpMoveEvent&> (down)
	                          : type == EventType::MouseMove ? static_cast<MouseDownUpMoveEvent&> (move)
	                                                         : static_cast<MouseDownUpMoveEvent&> (up);
	e.mousePosition = where;
	e.buttonState = MouseEventButtonState (MouseButton::Left);
	e.clickCount = clicks;
	view.dispatchEvent (e);
	return e.consumed;
}

void click (CView& view, CPoint where)
{
	mouse (view, EventType::MouseDown, where);
	mouse (view, EventType::MouseUp, where);
}

void chooseViewSize (VampletEditor& editor, int entry)
{
	// Hidden control 0 is the view-size list. The first click on its header opens it.
	CControl* list = editor.getHiddenControl (0);
	ASSERT_NE (list, nullptr);
	CView& panel = *editor.getSettingsView ();
	const CRect header = list->getViewSize ();
	click (panel, header.getCenter ());
	// Rows as tall as the closed list, below its header.
	click (panel, header.getCenter () + CPoint (0, header.getHeight () * (entry + 1)));
}

namespace {

// VSTGUI on the bundle's resources for the whole program. The run loop comes from each
// window's frame configuration, that is from the plug frame, as in a host.
class GuiEnvironment : public testing::Environment
{
public:
	void SetUp () override
	{
		// dlopen(nullptr) hands VSTGUI the handle of the test program itself. The resource path
		// gets a trailing slash, and every controller then builds its editor through makeEditor.
		VSTGUI::init (dlopen (nullptr, RTLD_LAZY));
		getPlatformFactory ().asLinuxFactory ()->setResourcePath (resourcesDir () + "/");
		Vst::VampletController::setEditorMaker (&makeEditor);
	}
	void TearDown () override { VSTGUI::exit (); }
};

// Registered during static initialization, before main runs, so the environment's SetUp runs
// before any test and its TearDown after all of them.
const auto* const gEnvironment = testing::AddGlobalTestEnvironment (new GuiEnvironment);

} // namespace

} // namespace vamplet::test
