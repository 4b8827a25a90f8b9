// SPDX-License-Identifier: GPL-3.0-or-later
// MIDI learn as a musician uses it: the settings panel's LEARN clicked through the X server, a
// note played into the running plug-in, the panel's row showing the new note, the table file
// holding it, and a second instance reading it and showing it too.
#include "gui_rig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace vamplet::test {
namespace {

using namespace std::chrono_literals;

} // namespace

// Window places at 100 %.
constexpr int kSettingsX = 442, kSettingsY = 216; // the settings button
constexpr int kLearnX = 296, kLearnY = 236;       // the panel's LEARN button
// The row with the loop's notes.
constexpr int kRowX = 376, kRowY = 130, kRowW = 122, kRowH = 24;

namespace {

std::string tableFile ()
{
	return home () + "/.tonegrove/Flurrix3/midiassign.tab";
}

int32_t tableEntry (int note)
{
	std::ifstream in (tableFile (), std::ios::binary);
	const std::string bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char> ());
	if (bytes.size () != 512)
		return -2;
	int32_t v = 0;
	std::memcpy (&v, bytes.data () + 4 * note, 4);
	return v;
}

TEST (MidiLearn, LearnedInTheWindowItIsWrittenAndShownInEveryInstance)
{
	std::filesystem::create_directories (home () + "/.tonegrove/Flurrix3");
	std::filesystem::remove (tableFile ());

	EditorHost first;
	first.player ().start (); // the plug-in plays, so a note reaches it
	first.click (kSettingsX, kSettingsY);
	pump (300ms);
	host::Image before = first.window ().capture ();
	ASSERT_TRUE (before);

	first.click (kLearnX, kLearnY);
	pump (300ms);
	host::Image armed = first.window ().capture (); // "PRESS A KEY..."
	ASSERT_TRUE (armed);
	EXPECT_GT (changedPixels (before.get (), armed.get (), kRowX, kRowY, kRowW, kRowH), 0);
	first.instance ().noteOn (60, 1.0f);
	ASSERT_TRUE (pumpUntil ([] { return tableEntry (60) == 0; }, 5s)) << "the file never held note 60";
	EXPECT_EQ (tableEntry (36), 0); // the default note stays

	// The row shows the notes within a tick or two: neither what it showed nor "PRESS A KEY...".
	pump (300ms);
	host::Image after = first.window ().capture ();
	ASSERT_TRUE (after);
	EXPECT_GT (changedPixels (before.get (), after.get (), kRowX, kRowY, kRowW, kRowH), 0);
	EXPECT_GT (changedPixels (armed.get (), after.get (), kRowX, kRowY, kRowW, kRowH), 0);

	// A second instance reads the file: its panel shows the same row.
	EditorHost second (520, 0);
	second.click (kSettingsX, kSettingsY);
	pump (300ms);
	host::Image other = second.window ().capture ();
	ASSERT_TRUE (other);
	EXPECT_LT (difference (after.get (), other.get (), kRowX, kRowY, kRowW, kRowH), 1.0);
}

} // namespace
} // namespace vamplet::test

namespace vamplet::test {
namespace {

// The settings panel, MIDI-learn row included, at every zoom: opened by a click at the zoomed
// place of the settings button, saved next to the window's screenshots.
TEST (SettingsPanel, OpensAtEveryZoomAndIsSaved)
{
	std::filesystem::create_directories (VAMPLET_SCREENSHOT_DIR);
	for (int zoom : {75, 100, 150, 200})
	{
		SCOPED_TRACE (zoom);
		EditorHost host;
		ASSERT_TRUE (host.window ().resize (500 * zoom / 100, 250 * zoom / 100));
		pump (300ms);
		host::Image closed = host.window ().capture ();
		host.click (kSettingsX * zoom / 100, kSettingsY * zoom / 100);
		pump (400ms);
		host::Image open = host.window ().capture ();
		ASSERT_TRUE (closed && open);
		EXPECT_EQ (cairo_image_surface_get_width (open.get ()), 500 * zoom / 100);
		// The panel covers the window.
		EXPECT_GT (difference (closed.get (), open.get (), 0, 0, 500 * zoom / 100, 250 * zoom / 100), 10.0);
		const std::string file = VAMPLET_SCREENSHOT_DIR "/vamplet-settings-" + std::to_string (zoom) + ".png";
		EXPECT_EQ (cairo_surface_write_to_png (open.get (), file.c_str ()), CAIRO_STATUS_SUCCESS);
	}
}

} // namespace
} // namespace vamplet::test
