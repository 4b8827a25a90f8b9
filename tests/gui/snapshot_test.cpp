// SPDX-License-Identifier: GPL-3.0-or-later
// The snapshots the bundle carries for hosts that show plug-in pictures
// (Contents/Resources/Snapshots/, copied from the committed pictures in docs/ by the build)
// against the live window at the same zoom: a change to how the window looks must come with
// new pictures, or hosts go on showing the old window.
#include "gui_rig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace vamplet::test {
namespace {

// What the pictures may differ by: text edges drawn a shade apart where the text libraries differ
// between machines, never a control moved, recoloured or relabelled (the effect parameter at 51 %
// in place of 50 %, read-out and knob, changes 47 pixels at 100 %).
constexpr double kMostPixelsChanged = 1e-4; // of the window's pixels, by more than 32 levels
constexpr double kMostMeanDifference = 0.5; // levels per channel over the whole window

TEST (Snapshot, CommittedPicturesShowTheLiveWindow)
{
	writeSettings ("");
	EditorHost host;
	const std::string folder =
	    VAMPLET_BUNDLE_PATH "/Contents/Resources/Snapshots/" + host.instance ().classInfo ().cidHex;
	const struct
	{
		int zoom;
		std::string snapshot;
		const char* committed;
	} cases[] = {{100, folder + "_snapshot.png", VAMPLET_SNAPSHOT_100},
	             {200, folder + "_snapshot_2.0x.png", VAMPLET_SNAPSHOT_200}};
	const int width = host.window ().initialSize ().getWidth ();
	const int height = host.window ().initialSize ().getHeight ();
	for (const auto& c : cases)
	{
		SCOPED_TRACE (std::to_string (c.zoom) + " %");
		const int w = width * c.zoom / 100, h = height * c.zoom / 100;
		ASSERT_TRUE (host.window ().resize (w, h));
		ASSERT_TRUE (host.window ().waitUntilDrawn ());
		host::Image live = host.window ().capture ();
		ASSERT_TRUE (live) << "the server gave no picture";
		host::Image snapshot = loadPng (c.snapshot);
		ASSERT_EQ (cairo_surface_status (snapshot.get ()), CAIRO_STATUS_SUCCESS)
		    << "the bundle has no " << c.snapshot;

		const bool sameSize = cairo_image_surface_get_width (snapshot.get ()) == w &&
		                      cairo_image_surface_get_height (snapshot.get ()) == h;
		const int changed = sameSize ? changedPixels (live.get (), snapshot.get (), 0, 0, w, h) : w * h;
		const double mean = sameSize ? difference (live.get (), snapshot.get (), 0, 0, w, h) : 255;
		if (sameSize && changed <= kMostPixelsChanged * w * h && mean <= kMostMeanDifference)
			continue;

		std::filesystem::create_directories (VAMPLET_SCREENSHOT_DIR);
		const std::string seen =
		    VAMPLET_SCREENSHOT_DIR "/snapshot-live-" + std::to_string (c.zoom) + ".png";
		cairo_surface_write_to_png (live.get (), seen.c_str ());
		ADD_FAILURE () << "The window no longer looks like its snapshot " << c.committed << " ("
		               << (sameSize ? std::to_string (changed) + " pixels differ, mean difference " +
		                                  std::to_string (mean)
		                            : std::string ("another size"))
		               << "); the live window is in " << seen << ".\n"
		               << "If it is meant to look like this now, take the pictures again with "
		                  "scripts/snapshots.sh (vamplet-host gui BUNDLE --screenshot FILE --zoom "
		                  "100 and 200, into " VAMPLET_SNAPSHOT_100 " and " VAMPLET_SNAPSHOT_200
		                  "), rebuild and commit them.";
	}
}

} // namespace
} // namespace vamplet::test
