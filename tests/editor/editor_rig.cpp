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

const std::string& resourcesDir ()
{
	static const std::string dir = VAMPLET_RESOURCES_DIR;
	return dir;
}

tresult PLUGIN_API TestRunLoop::registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor)
{
	handlers.emplace_back (handler);
	return kResultTrue;
}

tresult PLUGIN_API TestRunLoop::unregisterEventHandler (Linux::IEventHandler* handler)
{
	handlers.erase (std::remove (handlers.begin (), handlers.end (), handler), handlers.end ());
	return kResultTrue;
}

tresult PLUGIN_API TestRunLoop::registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval)
{
	timers.emplace_back (handler);
	return kResultTrue;
}

tresult PLUGIN_API TestRunLoop::unregisterTimer (Linux::ITimerHandler* handler)
{
	timers.erase (std::remove (timers.begin (), timers.end (), handler), timers.end ());
	return kResultTrue;
}

void TestRunLoop::runOnce ()
{
	// A handler may unregister itself or others while it runs: work on copies, and skip what
	// is gone by its turn.
	for (auto h : std::vector<IPtr<Linux::IEventHandler>> (handlers))
		if (std::find (handlers.begin (), handlers.end (), h) != handlers.end ())
			h->onFDIsSet (0);
	for (auto t : std::vector<IPtr<Linux::ITimerHandler>> (timers))
		if (std::find (timers.begin (), timers.end (), t) != timers.end ())
			t->onTimer ();
}

tresult PLUGIN_API TestPlugFrame::resizeView (IPlugView* view, ViewRect* newSize)
{
	requests.push_back (*newSize);
	lastAnswer = view->onSize (newSize);
	if (lastAnswer == kResultOk)
	{
		width = newSize->getWidth ();
		height = newSize->getHeight ();
	}
	return lastAnswer;
}

tresult PLUGIN_API TestPlugFrame::queryInterface (const TUID iid, void** obj)
{
	if (FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
	{
		loop->addRef ();
		*obj = static_cast<Linux::IRunLoop*> (loop.get ());
		return kResultOk;
	}
	QUERY_INTERFACE (iid, obj, IPlugFrame::iid, IPlugFrame)
	return FObject::queryInterface (iid, obj);
}

tresult PLUGIN_API RecordingHandler::beginEdit (Vst::ParamID id)
{
	log.push_back ("begin " + std::to_string (id));
	return kResultOk;
}

tresult PLUGIN_API RecordingHandler::performEdit (Vst::ParamID id, Vst::ParamValue value)
{
	std::ostringstream line;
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

tresult PLUGIN_API TickCounter::notify (Vst::IMessage* message)
{
	int64 value = 0;
	if (message && std::strcmp (message->getMessageID (), "IntMessage") == 0 &&
	    message->getAttributes ()->getInt ("linuxtimer", value) == kResultOk && value == 1)
		ticks++;
	return kResultOk;
}

EditorRig::EditorRig (TestRunLoop* hostLoop)
: host (new Vst::HostApplication)
, controller (new Vst::VampletController)
, loop (hostLoop ? IPtr<TestRunLoop> (hostLoop) : Steinberg::owned (new TestRunLoop))
, handler (Steinberg::owned (new RecordingHandler))
, processor (Steinberg::owned (new TickCounter))
{
	plugFrame = Steinberg::owned (new TestPlugFrame (loop));
	EXPECT_EQ (controller->initialize (host), kResultOk);
	controller->setComponentHandler (handler);
	controller->connect (processor);
}

EditorRig::~EditorRig ()
{
	close ();
	controller->disconnect (processor);
	controller->terminate ();
	controller->release ();
	host->release ();
}

VampletEditor& EditorRig::open ()
{
	xcb = xcb_connect (nullptr, nullptr);
	window = xcb_generate_id (xcb);
	xcb_screen_t* screen = xcb_setup_roots_iterator (xcb_get_setup (xcb)).data;
	xcb_create_window (xcb, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1000, 500, 0,
	                   XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
	xcb_map_window (xcb, window);
	// A round trip, so the server knows the window before the editor asks for a child of it.
	free (xcb_get_input_focus_reply (xcb, xcb_get_input_focus (xcb), nullptr));

	plugView = controller->createView (Vst::ViewType::kEditor);
	view = dynamic_cast<VampletEditor*> (plugView);
	EXPECT_NE (view, nullptr);
	ViewRect initial;
	plugView->getSize (&initial);
	plugFrame->width = initial.getWidth ();
	plugFrame->height = initial.getHeight ();
	plugView->setFrame (plugFrame);
	EXPECT_EQ (plugView->attached (reinterpret_cast<void*> (static_cast<uintptr_t> (window)),
	                           kPlatformTypeX11EmbedWindowID),
	           kResultOk);
	tick ();
	return *view;
}

void EditorRig::close ()
{
	if (!view)
		return;
	plugView->removed ();
	plugView->setFrame (nullptr);
	plugView->release ();
	plugView = nullptr;
	view = nullptr;
	xcb_destroy_window (xcb, window);
	xcb_flush (xcb);
	xcb_disconnect (xcb);
	xcb = nullptr;
}

void EditorRig::tick ()
{
	loop->runOnce ();
}

bool mouse (CView& view, EventType type, CPoint where, uint32_t clicks)
{
	MouseDownEvent down;
	MouseMoveEvent move;
	MouseUpEvent up;
	MouseDownUpMoveEvent& e = type == EventType::MouseDown ? static_cast<MouseDownUpMoveEvent&> (down)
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
		VSTGUI::init (dlopen (nullptr, RTLD_LAZY));
		getPlatformFactory ().asLinuxFactory ()->setResourcePath (resourcesDir () + "/");
		Vst::VampletController::setEditorMaker (&makeEditor);
	}
	void TearDown () override { VSTGUI::exit (); }
};

const auto* const gEnvironment = testing::AddGlobalTestEnvironment (new GuiEnvironment);

} // namespace

} // namespace vamplet::test
