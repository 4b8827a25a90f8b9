// SPDX-License-Identifier: GPL-3.0-or-later
// The host's side of an editor window against a minimal view of the test's own: how the view
// is attached, what its IPlugFrame offers, and how sizes travel between view and window.
#include "gui_rig.h"

#include "public.sdk/source/common/pluginview.h"
#include "public.sdk/source/vst/vsteditcontroller.h"

#include <gtest/gtest.h>

namespace vamplet::test {
namespace {

using namespace Steinberg;

// A view that records what the host does to it and answers onSize as told.
class RecordingView : public CPluginView
{
public:
	RecordingView () : CPluginView (nullptr) { rect = ViewRect (0, 0, 320, 160); }

	tresult PLUGIN_API isPlatformTypeSupported (FIDString type) override
	{
		return FIDStringsEqual (type, kPlatformTypeX11EmbedWindowID) ? kResultTrue : kResultFalse;
	}
	tresult PLUGIN_API attached (void* parent, FIDString type) override
	{
		parentWindow = static_cast<uint32_t> (reinterpret_cast<uintptr_t> (parent));
		embedded = FIDStringsEqual (type, kPlatformTypeX11EmbedWindowID);
		hostLoop = FUnknownPtr<Linux::IRunLoop> (plugFrame);
		return CPluginView::attached (parent, type);
	}
	tresult PLUGIN_API removed () override
	{
		++removals;
		hostLoop = nullptr;
		return CPluginView::removed ();
	}
	tresult PLUGIN_API onSize (ViewRect* newSize) override
	{
		++onSizeCalls;
		if (refuseSize)
			return kResultFalse;
		return CPluginView::onSize (newSize);
	}
	// What an editor does when its zoom changes.
	tresult ask (int width, int height)
	{
		ViewRect r (0, 0, width, height);
		return plugFrame ? plugFrame->resizeView (this, &r) : kResultFalse;
	}

	uint32_t parentWindow = 0;
	bool embedded = false;
	IPtr<Linux::IRunLoop> hostLoop;
	int removals = 0, onSizeCalls = 0;
	bool refuseSize = false;
};

class ViewController : public Vst::EditController
{
public:
	IPlugView* PLUGIN_API createView (FIDString name) override
	{
		if (!FIDStringsEqual (name, Vst::ViewType::kEditor))
			return nullptr;
		view = new RecordingView;
		view->addRef (); // kept by the test to look at after the host let go
		return view;
	}
	RecordingView* view = nullptr;
};

// The window's size as the X server has it.
std::pair<int, int> serverSize (const host::EditorWindow& window)
{
	xcb_connection_t* xcb = xcb_connect (nullptr, nullptr);
	auto* geometry = xcb_get_geometry_reply (xcb, xcb_get_geometry (xcb, window.windowId ()), nullptr);
	std::pair<int, int> size {geometry ? geometry->width : 0, geometry ? geometry->height : 0};
	free (geometry);
	xcb_disconnect (xcb);
	return size;
}

TEST (EditorWindow, AttachesTheViewToItsX11WindowAndHandsOutTheRunLoopThroughTheFrame)
{
	auto controller = owned (new ViewController);
	std::string error;
	auto window = host::EditorWindow::open (controller, runLoop (), &error);
	ASSERT_TRUE (window) << error;
	RecordingView* view = controller->view;
	EXPECT_EQ (view->parentWindow, window->windowId ());
	EXPECT_TRUE (view->embedded);
	EXPECT_EQ (view->hostLoop.get (), static_cast<Linux::IRunLoop*> (&runLoop ()));
	EXPECT_EQ (serverSize (*window), std::make_pair (320, 160));

	window.reset ();
	EXPECT_EQ (view->removals, 1);
	// After the window, the frame the view may still hold asks for nothing.
	EXPECT_EQ (view->ask (640, 320), kResultFalse);
	EXPECT_EQ (view->getRefCount (), 1u); // only the test's reference is left
	view->release ();
}

TEST (EditorWindow, ResizeViewResizesTheWindowAndAnswersWithTheViewsOnSize)
{
	auto controller = owned (new ViewController);
	std::string error;
	auto window = host::EditorWindow::open (controller, runLoop (), &error);
	ASSERT_TRUE (window) << error;
	RecordingView* view = controller->view;

	EXPECT_EQ (view->ask (480, 240), kResultTrue);
	EXPECT_EQ (serverSize (*window), std::make_pair (480, 240));
	EXPECT_EQ (view->getRect ().getWidth (), 480);
	EXPECT_EQ (view->onSizeCalls, 1);

	// A view that refuses the size it asked for keeps its size, and so does the window.
	view->refuseSize = true;
	EXPECT_EQ (view->ask (640, 320), kResultFalse);
	EXPECT_EQ (serverSize (*window), std::make_pair (480, 240));
	EXPECT_EQ (window->lastOnSizeResult (), kResultFalse);

	// The same from the host's side.
	EXPECT_FALSE (window->resize (640, 320));
	EXPECT_EQ (serverSize (*window), std::make_pair (480, 240));
	view->refuseSize = false;
	EXPECT_TRUE (window->resize (640, 320));
	EXPECT_EQ (serverSize (*window), std::make_pair (640, 320));

	window.reset ();
	view->release ();
}

TEST (EditorWindow, ReportsAControllerWithoutEditor)
{
	auto controller = owned (new Vst::EditController); // createView gives null
	std::string error;
	EXPECT_FALSE (host::EditorWindow::open (controller, runLoop (), &error));
	EXPECT_EQ (error, "the plug-in has no editor");
}

} // namespace
} // namespace vamplet::test
