// SPDX-License-Identifier: GPL-3.0-or-later
// DropDown2 with the view-size entries, its read-out and panel companions, and MyBitmap's
// resolution variants.
#include "widget_rig.h"
#include "widgets/dropdown2.h"
#include "widgets/mybitmap.h"
#include "widgets/simpledisplay.h"

#include "vstgui/lib/platform/iplatformbitmap.h"

#include <gtest/gtest.h>

using namespace VSTGUI;
using namespace vamplet;
using namespace vamplet::test;

namespace {

// The open list's rows are as high as this closed rect, 126 - 102 = 24, so kRow must change with
// it.
const CRect kRect (386, 102, 446, 126); // 24 pixels high
constexpr int kRow = 24;

// listener is declared before drop, so it already exists when drop is built with its address;
// swapping the two fields would give the drop-down a pointer to an unbuilt object.
struct DropRig
{
	DropRig ()
	{
		// The order fixes the indexes 0 to 3 that the values map onto: 0 is "100%", 1/3 is "150%",
		// 2/3 is "200%" and 1 is "75%".
		for (const char* name : {"100%", "150%", "200%", "75%"})
			drop->addItem (name, 0);
	}
	// A point on row r (0 is the header) in the drop-down's parent coordinates.
	CPoint row (int r) const { return CPoint (400, kRect.top + r * kRow + kRow / 2); }
	// Press and release at the same point make one click; both go through the view's own event
	// dispatch.
	void click (CPoint where)
	{
		press (*drop, where);
		release (*drop, where);
	}
	RecordingListener listener;
	SharedPointer<DropDown2> drop = makeOwned<DropDown2> (kRect, &listener, 0);
};

TEST (DropDown2, EmptyListShowsItsPlaceholderAndAnswersOutOfRangeQueries)
{
	RecordingListener listener;
	auto drop = makeOwned<DropDown2> (kRect, &listener, 0);
	EXPECT_EQ (drop->getCurrentItem (), nullptr);
	EXPECT_EQ (drop->getItemName (0), "");
	// Even with no entries, setValue leaves the selection at index 0.
	drop->setValue (0.5f);
	EXPECT_EQ (drop->getSelected (), 0);
	DropRig rig;
	// Index 4 is one past the last of the four entries.
	EXPECT_EQ (rig.drop->getItem (4), nullptr);
	EXPECT_EQ (rig.drop->getItemName (-1), "");
	rig.drop->removeAllItem ();
	EXPECT_EQ (rig.drop->getCount (), 0);
	EXPECT_EQ (rig.drop->getCurrentItem (), nullptr);
}

TEST (DropDown2, SetValueSelectsWithoutReporting)
{
	struct Case
	{
		float value;
		const char* shown;
	} cases[] = {
	    {2.0f / 3.0f, "200%"}, {1.0f / 3.0f, "150%"}, {1.0f, "75%"}, {0.0f, "100%"}, {1.5f, "100%"}};
	// The value is read as index × (count - 1), so 2/3 × 3 = 2 gives "200%"; 1.5 lies outside
	// 0..1, and the expected entry is the first.
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.value);
		DropRig rig;
		rig.drop->setValue (c.value);
		EXPECT_EQ (rig.drop->getCurrentItem ()->name, c.shown);
		// setValue selects silently; only a user's choice reaches the listener.
		EXPECT_TRUE (rig.listener.events.empty ());
	}
	DropRig byName;
	byName.drop->setValueByName ("75%");
	EXPECT_EQ (byName.drop->getSelected (), 3);
}

TEST (DropDown2, OpensOverTheRowsBelowAndAClickOnAnEntrySelectsIt)
{
	DropRig rig;
	rig.click (rig.row (0));
	EXPECT_TRUE (rig.drop->isOpen ());
	// The open height is five rows of 24, the header plus the four entries, so row 4 is the last
	// entry.
	EXPECT_EQ (rig.drop->getViewSize ().getHeight (), 120);
	EXPECT_EQ (rig.drop->getMouseableArea ().getHeight (), 120);

	rig.click (rig.row (4));
	EXPECT_FALSE (rig.drop->isOpen ());
	EXPECT_EQ (rig.drop->getViewSize ().getHeight (), 24);
	EXPECT_EQ (rig.drop->getCurrentItem ()->name, "75%");
	// The reported value is the chosen index over count - 1, here 3 / 3 = 1.
	EXPECT_EQ (rig.listener.events, (std::vector<ListenerEvent> {reported (1.0f)}));

	// Opening and clicking the header closes without a change.
	rig.click (rig.row (0));
	// The second header click closes the list; the listener still holds only the one earlier
	// report.
	rig.click (rig.row (0));
	EXPECT_FALSE (rig.drop->isOpen ());
	EXPECT_EQ (rig.listener.events.size (), 1u);
}

TEST (DropDown2, WheelStepsThroughTheEntriesOnlyWhileClosed)
{
	struct Case
	{
		const char* name;
		float start;
		double deltaY, deltaX;
		bool open;
		const char* shown;
		std::vector<ListenerEvent> events;
	} cases[] = {
	    {"up from 150%", 1.0f / 3.0f, 1, 0, false, "100%", {reported (0.0f)}},
	    {"up from 100%", 0.0f, 1, 0, false, "100%", {}},
	    {"down from 200%", 2.0f / 3.0f, -1, 0, false, "75%", {reported (1.0f)}},
	    {"down at the end", 1.0f, -1, 0, false, "75%", {}},
	    {"while open", 1.0f / 3.0f, 1, 0, true, "150%", {}},
	    {"sideways", 1.0f / 3.0f, 0, 1, false, "150%", {}},
	};
	// A positive deltaY moves toward index 0. At either end, while the list is open, or with a
	// sideways-only wheel, the entry stays and nothing is reported.
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		DropRig rig;
		rig.drop->setValue (c.start);
		if (c.open)
			rig.click (rig.row (0));
		wheel (*rig.drop, rig.row (0), c.deltaY, c.deltaX);
		EXPECT_EQ (rig.drop->getCurrentItem ()->name, c.shown);
		EXPECT_EQ (rig.listener.events, c.events);
	}
}

TEST (SimpleDisplay, SetTextStoresItAndAsksForARedraw)
{
	auto display = makeOwned<SimpleDisplay> (CRect (24, 124, 137, 144), nullptr);
	// Transparency is on by default; setDirty(false) comes first so the check below sees setText's
	// own redraw request.
	EXPECT_TRUE (display->getTransparency ());
	display->setDirty (false);
	display->setText ("1/4 BAR");
	EXPECT_EQ (display->getText (), "1/4 BAR");
	EXPECT_TRUE (display->isDirty ());
}

TEST (MyBitmap, VariantsTakeTheirScaleFromTheirWidth)
{
	struct Case
	{
		const char* base;
		const char* variant;
		bool added;
		double scale;
	} cases[] = {
	    {"knob_size.png", "knob_size_x2.png", true, 2.0},
	    {"quit.png", "quit_1.5x.png", true, 1.5},
	    {"knob_size.png", "no_such_file.png", false, 1.0},
	    {"knob_size.png", "background_x2.png", false, 1.0}, // other proportions
	    {"knob_size.png", "knob_size.png", false, 1.0},     // the scale it already has
	    {"no_such_file.png", "quit_2x.png", false, 1.0},
	};
	// The expected scales come from each variant's width against the base's. A variant with other
	// proportions, a missing file or the base's own scale is refused, which leaves the best bitmap
	// at 1.0.
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.variant);
		auto bitmap = owned (new MyBitmap (CResourceDescription (c.base)));
		EXPECT_EQ (bitmap->addScaledBitmap (c.variant), c.added);
		const auto best = bitmap->getBestPlatformBitmapForScaleFactor (2.0);
		// With no base image there is no platform bitmap at all, so best is null rather than a 1.0
		// bitmap.
		if (std::string (c.base) == "no_such_file.png")
			EXPECT_EQ (best, nullptr);
		else
			EXPECT_EQ (best->getScaleFactor (), c.scale);
	}
}

} // namespace
