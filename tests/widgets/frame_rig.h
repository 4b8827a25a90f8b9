// SPDX-License-Identifier: GPL-3.0-or-later
// A real VSTGUI frame opened in an X window of the test's display, drawn by driving the run
// loop, and read back pixel by pixel from the X server.
#pragma once

#include "vstgui/lib/cframe.h"

#include <cairo.h>
#include <memory>
#include <string>
#include <xcb/xcb.h>

namespace vamplet::test {

using Image = std::unique_ptr<cairo_surface_t, decltype (&cairo_surface_destroy)>;

// An image file of the bundle's resources.
Image loadResource (const std::string& name);

class OpenFrame
{
public:
	// A frame of the given 100 % size shown at `zoom`, on an opaque black background.
	OpenFrame (VSTGUI::CCoord width, VSTGUI::CCoord height, double zoom);
	~OpenFrame ();

	VSTGUI::CFrame& frame () { return *frameView; }
	// Runs the run loop until the frame has drawn what is pending.
	void settle ();
	// The window's pixels as an RGB24 image.
	Image capture ();

private:
	// True once the frame's own window is mapped inside the test's window.
	bool shown ();

	xcb_connection_t* xcb;
	xcb_window_t parent;
	int pixelWidth, pixelHeight;
	VSTGUI::CFrame* frameView; // close() releases the frame's own reference
};

// Mean absolute difference per channel between a window region and an image region of the
// same size; the image's pixels are taken as drawn over black.
double meanDifference (cairo_surface_t* window, int wx, int wy, cairo_surface_t* image, int ix, int iy,
                       int w, int h);

} // namespace vamplet::test
