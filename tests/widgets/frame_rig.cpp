// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame_rig.h"
#include "widget_rig.h"

#include "vstgui/lib/ccolor.h"
#include "vstgui/lib/platform/linux/x11platform.h"
#include "vstgui/lib/platform/platform_x11.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace vamplet::test {

using namespace VSTGUI;

Image loadResource (const std::string& name)
{
	return Image (cairo_image_surface_create_from_png ((resourcesDir () + "/" + name).c_str ()),
	              cairo_surface_destroy);
}

OpenFrame::OpenFrame (CCoord width, CCoord height, double zoom)
: xcb (xcb_connect (nullptr, nullptr))
, parent (xcb_generate_id (xcb))
, pixelWidth (static_cast<int> (width * zoom))
, pixelHeight (static_cast<int> (height * zoom))
{
	xcb_screen_t* screen = xcb_setup_roots_iterator (xcb_get_setup (xcb)).data;
	const uint32_t black = screen->black_pixel;
	xcb_create_window (xcb, XCB_COPY_FROM_PARENT, parent, screen->root, 0, 0, pixelWidth, pixelHeight, 0,
	                   XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, &black);
	xcb_map_window (xcb, parent);
	// A round trip, so the server knows the window before the frame's own connection asks for
	// a child of it.
	free (xcb_get_input_focus_reply (xcb, xcb_get_input_focus (xcb), nullptr));

	frameView = new CFrame (CRect (0, 0, width, height), nullptr);
	frameView->setBackgroundColor (CColor (0, 0, 0, 255));
	X11::FrameConfig config;
	config.runLoop = &runLoop ();
	frameView->open (reinterpret_cast<void*> (static_cast<uintptr_t> (parent)),
	                 PlatformType::kX11EmbedWindowID, &config);
	frameView->setZoom (zoom);
	settle ();
}

OpenFrame::~OpenFrame ()
{
	frameView->close ();
	xcb_destroy_window (xcb, parent);
	xcb_flush (xcb);
	xcb_disconnect (xcb);
}

bool OpenFrame::shown ()
{
	bool viewable = false;
	if (auto* tree = xcb_query_tree_reply (xcb, xcb_query_tree (xcb, parent), nullptr))
	{
		const xcb_window_t* children = xcb_query_tree_children (tree);
		for (int i = 0; i < xcb_query_tree_children_length (tree); ++i)
			if (auto* attrs = xcb_get_window_attributes_reply (
			        xcb, xcb_get_window_attributes (xcb, children[i]), nullptr))
			{
				viewable = viewable || attrs->map_state == XCB_MAP_STATE_VIEWABLE;
				free (attrs);
			}
		free (tree);
	}
	return viewable;
}

void OpenFrame::settle ()
{
	// The frame maps its window once it reads its own property change from the run loop;
	// drawing before that would be lost.
	// A loaded machine may take seconds; a frame that never shows fails its pixel checks.
	const auto deadline = std::chrono::steady_clock::now () + std::chrono::seconds (30);
	while (!shown () && std::chrono::steady_clock::now () < deadline)
	{
		runLoop ().runOnce ();
		usleep (1000);
	}

	// What the editor's tick does (dirty views redrawn), then the whole window once more, drawn
	// by the frame's redraw timer on the next passes.
	frameView->idle ();
	frameView->invalid ();
	for (int i = 0; i < 3; ++i)
		runLoop ().runOnce ();
	// A round trip on the frame's own connection: the server has done all its drawing.
	xcb_connection_t* frameXcb = X11::RunLoop::instance ().getXcbConnection ();
	free (xcb_get_input_focus_reply (frameXcb, xcb_get_input_focus (frameXcb), nullptr));
}

Image OpenFrame::capture ()
{
	Image image (cairo_image_surface_create (CAIRO_FORMAT_RGB24, pixelWidth, pixelHeight),
	             cairo_surface_destroy);
	auto* reply = xcb_get_image_reply (
	    xcb, xcb_get_image (xcb, XCB_IMAGE_FORMAT_Z_PIXMAP, parent, 0, 0, pixelWidth, pixelHeight, ~0u),
	    nullptr);
	if (!reply)
		return image;
	// A 24-bit Z pixmap comes as 32-bit little-endian words, the layout cairo's RGB24 has.
	const uint8_t* src = xcb_get_image_data (reply);
	const int stride = cairo_image_surface_get_stride (image.get ());
	cairo_surface_flush (image.get ());
	uint8_t* dst = cairo_image_surface_get_data (image.get ());
	for (int y = 0; y < pixelHeight; ++y)
		std::memcpy (dst + y * stride, src + y * pixelWidth * 4, pixelWidth * 4);
	cairo_surface_mark_dirty (image.get ());
	free (reply);
	return image;
}

double meanDifference (cairo_surface_t* window, int wx, int wy, cairo_surface_t* image, int ix, int iy,
                       int w, int h)
{
	cairo_surface_flush (window);
	cairo_surface_flush (image);
	const int ws = cairo_image_surface_get_stride (window), is = cairo_image_surface_get_stride (image);
	const uint8_t* wd = cairo_image_surface_get_data (window);
	const uint8_t* id = cairo_image_surface_get_data (image);
	double sum = 0;
	for (int y = 0; y < h; ++y)
		for (int x = 0; x < w; ++x)
			for (int c = 0; c < 3; ++c)
				sum += std::abs (wd[(wy + y) * ws + (wx + x) * 4 + c] -
				                 id[(iy + y) * is + (ix + x) * 4 + c]);
	return sum / (3.0 * w * h);
}

} // namespace vamplet::test
