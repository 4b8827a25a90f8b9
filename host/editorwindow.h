// SPDX-License-Identifier: GPL-3.0-or-later
// A plug-in's editor in a top-level X11 window, as a host shows it: the view comes from the
// controller's createView("editor"), gets the host's IPlugFrame (whose resizeView resizes the
// window and answers with the view's onSize, and which hands out the host's run loop) and is
// attached to the window with kPlatformTypeX11EmbedWindowID. The window talks to the X server
// over its own xcb connection, whose events the run loop delivers; the plug-in draws into a
// child window over its own connection.
//
// Everything here runs on the thread that runs the run loop.
#pragma once

#include "host/runloop.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <cairo.h>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <xcb/xcb.h>

namespace vamplet::host {

using Image = std::unique_ptr<cairo_surface_t, decltype (&cairo_surface_destroy)>;

class EditorWindow
{
public:
	// Opens the controller's editor in a new window at (x, y) on the default display ($DISPLAY).
	// Returns nullptr with a one-line reason in *error when there is no display, no editor, or
	// the editor does not open on X11.
	static std::unique_ptr<EditorWindow> open (Steinberg::Vst::IEditController* controller,
	                                           RunLoop& runLoop, std::string* error,
	                                           const std::string& title = "Vamplet", int x = 0,
	                                           int y = 0);
	// Detaches the view (removed()), releases it and destroys the window.
	~EditorWindow ();

	EditorWindow (const EditorWindow&) = delete;
	EditorWindow& operator= (const EditorWindow&) = delete;

	Steinberg::IPlugView* view () const { return view_; }
	// The window's X id (the view's parent).
	std::uint32_t windowId () const { return window_; }
	// The window's size as this host last set it.
	int width () const { return width_; }
	int height () const { return height_; }
	// The size the view reported before it was attached: its size at 100 %.
	const Steinberg::ViewRect& initialSize () const { return initialSize_; }
	// How many times the view asked for a new size through resizeView, and what the view's
	// onSize answered the last time.
	int resizeRequests () const { return resizeRequests_; }
	Steinberg::tresult lastOnSizeResult () const { return lastOnSize_; }

	// A resize the host starts (e.g. a zoom menu): resizes the window and calls the view's
	// onSize. True when the view accepted the size or already had it; otherwise the window
	// returns to the view's own size.
	bool resize (int width, int height);

	// Called after the view asked for a new size through resizeView and the window took it.
	void onViewResize (std::function<void (int width, int height)> callback)
	{
		viewResized_ = std::move (callback);
	}
	// Called when the user closes the window from the window manager.
	void onCloseRequest (std::function<void ()> callback) { closeRequested_ = std::move (callback); }

	// Runs the loop until the plug-in's window inside this one is shown and its drawing has
	// reached the server (two successive captures agree), or the timeout passes. False on
	// timeout.
	bool waitUntilDrawn (std::chrono::milliseconds timeout = std::chrono::seconds (20));
	// The window's pixels (the plug-in's window included) as an RGB24 image; null when the
	// server does not give them (another depth, an unmapped window).
	Image capture () const;
	// capture() written as a PNG file; false with a reason in *error.
	bool writePng (const std::string& path, std::string* error) const;

	// Top-level window position on the screen, for input injected at screen coordinates.
	void rootPosition (int& x, int& y) const;

private:
	class PlugFrame;
	class XEvents;

	EditorWindow (RunLoop& runLoop);
	bool create (Steinberg::Vst::IEditController* controller, std::string* error,
	             const std::string& title, int x, int y);
	Steinberg::tresult resizeFromView (Steinberg::IPlugView* view, Steinberg::ViewRect* newSize);
	void setWindowSize (int width, int height);
	void readEvents ();
	void embed (xcb_window_t child);
	bool childShown () const;

	RunLoop& runLoop_;
	xcb_connection_t* xcb_ = nullptr;
	std::uint32_t window_ = 0;
	std::uint32_t deleteAtom_ = 0, xembedAtom_ = 0, xembedInfoAtom_ = 0;
	int width_ = 0, height_ = 0;
	Steinberg::ViewRect initialSize_;
	Steinberg::IPlugView* view_ = nullptr;
	Steinberg::IPtr<PlugFrame> frame_;
	Steinberg::IPtr<XEvents> events_;
	bool attached_ = false;
	int resizeRequests_ = 0;
	Steinberg::tresult lastOnSize_ = Steinberg::kResultOk;
	std::function<void ()> closeRequested_;
	std::function<void (int, int)> viewResized_;
};

} // namespace vamplet::host
