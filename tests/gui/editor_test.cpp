// SPDX-License-Identifier: GPL-3.0-or-later
// The plug-in's editor in our host's window, used the way a musician uses it: mouse input
// through the X server, sizes and pixels read back from it, edits seen by the host's
// component handler, audio from the processor.
#include "gui_rig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace vamplet::test {
namespace {

using namespace Steinberg;
using host::EditEvent;

// Window places at 100 % (left, top, right, bottom), as the editor lays them out.
struct Place
{
	int left, top, right, bottom;
	int x () const { return (left + right) / 2; }
	int y () const { return (top + bottom) / 2; }
	int w () const { return right - left; }
	int h () const { return bottom - top; }
};
constexpr Place kLoopButton {52, 146, 102, 180};
constexpr Place kLoopSizeKnob {40, 54, 126, 124};
constexpr Place kLoopSizeReadout {24, 124, 137, 144};
constexpr Place kPitchKnob {372, 54, 456, 124};
constexpr Place kPitchReadout {363, 124, 476, 144};
constexpr Place kParamKnob {260, 54, 346, 124};
constexpr Place kParamReadout {250, 124, 363, 144};
constexpr Place kDryWetKnob {150, 54, 236, 124};
constexpr Place kEffectMenu {172, 150, 314, 175};
constexpr Place kSettingsButton {426, 200, 458, 232};
constexpr Place kViewSizeDropDown {386, 102, 446, 126};

constexpr Vst::ParamID kLoop = 0, kLoopSize = 1, kPitch = 2, kEffect = 5, kFxParam = 6, kDryWet = 7,
                       kFreePitch = 8;
constexpr uint32_t kEscapeKey = 0xff1b; // the X keysym

// The window's size on the X server.
std::pair<int, int> serverSize (const host::EditorWindow& window)
{
	host::Image image = window.capture ();
	return image ? std::make_pair (cairo_image_surface_get_width (image.get ()),
	                               cairo_image_surface_get_height (image.get ()))
	             : std::make_pair (0, 0);
}

// Runs the loop until the condition holds, but no longer than two editor ticks after now;
// returns how many ticks had passed when it held (or 2 when it did not).
int ticksUntil (const std::function<bool ()>& done)
{
	const std::size_t start = runLoop ().firings (kTickMs);
	pumpUntil ([&] { return done () || runLoop ().firings (kTickMs) - start >= 2; }, 10s);
	return done () ? static_cast<int> (runLoop ().firings (kTickMs) - start) : 2;
}

// The pixels of a knob and its read-out that differ from those of a window opened afresh on
// the values the host holds: none when the window shows what the host holds. The fresh window
// stays open.
int unlikeAFreshWindow (EditorHost& host, const Place& knob, const Place& readout)
{
	EXPECT_TRUE (host.window ().waitUntilDrawn ());
	host::Image now = host.window ().capture ();
	host.close ();
	host.open ();
	host::Image fresh = host.window ().capture ();
	if (!now || !fresh)
	{
		ADD_FAILURE () << "the server gave no picture";
		return -1;
	}
	return changedPixels (now.get (), fresh.get (), knob.left, knob.top, knob.w (), knob.h ()) +
	       changedPixels (now.get (), fresh.get (), readout.left, readout.top, readout.w (),
	                      readout.h ());
}

TEST (Editor, OpensAt100PercentAndAtTheSizeSavedAsDefault)
{
	writeSettings ("");
	{
		EditorHost host;
		EXPECT_EQ (serverSize (host.window ()), std::make_pair (500, 250));
		// A host answering a resize with the same width and another height is refused.
		ViewRect sameWidth (0, 0, 500, 300);
		EXPECT_EQ (host.window ().view ()->onSize (&sameWidth), kResultFalse);
		ViewRect now;
		host.window ().view ()->getSize (&now);
		EXPECT_EQ (now.getWidth (), 500);
		EXPECT_EQ (now.getHeight (), 250);
	}
	// The text the settings panel writes for 150 %.
	writeSettings ("[Plugin]\nactive=1.000000\nsize=0.333333\n");
	{
		EditorHost host;
		EXPECT_EQ (serverSize (host.window ()), std::make_pair (750, 375));
	}
	writeSettings ("");
}

TEST (Editor, ChoosingAViewSizeInTheSettingsResizesTheWindowWithinATick)
{
	writeSettings ("");
	EditorHost host;
	host.click (kSettingsButton.x (), kSettingsButton.y ());
	host.click (kViewSizeDropDown.x (), kViewSizeDropDown.y ());
	pump (150ms);
	// The open list: the header row, then "100%", "150%", "200%", "75%", one row each.
	const int row = kViewSizeDropDown.h ();
	host.hover (kViewSizeDropDown.x (), kViewSizeDropDown.top + 2 * row + row / 2);
	// Ticks from the press to the editor's resize request.
	const std::size_t start = runLoop ().firings (kTickMs);
	std::size_t resizedAt = 0;
	host.window ().onViewResize ([&] (int, int) { resizedAt = runLoop ().firings (kTickMs); });
	host.clickHere ();
	ticksUntil ([&] { return resizedAt != 0; });
	ASSERT_NE (resizedAt, 0u) << "the editor asked for no new size";
	EXPECT_LE (resizedAt - start, 1u) << "the new size waits for the next tick, no longer";
	EXPECT_EQ (host.window ().width (), 750);
	EXPECT_EQ (host.window ().height (), 375);
	ASSERT_TRUE (host.window ().waitUntilDrawn ());
	EXPECT_EQ (serverSize (host.window ()), std::make_pair (750, 375));
}

TEST (Editor, LoopButtonSendsAnEditGestureAndTheProcessorLoops)
{
	EditorHost host;
	host::PluginInstance& instance = host.instance ();
	const int bar =
	    static_cast<int> (std::lround (instance.transport ().barLength () * 60.0 /
	                                   instance.transport ().tempo * instance.sampleRate ()));
	// Plays the beat for `bars` bars and keeps the last two bars of the left channel.
	std::vector<float> out;
	const auto play = [&] (int bars) {
		out.clear ();
		for (long long frames = 0; frames < static_cast<long long> (bars) * bar;
		     frames += instance.maxBlock ())
		{
			ASSERT_TRUE (host.player ().processBlock ());
			out.insert (out.end (), instance.output32 (0, 0),
			            instance.output32 (0, 0) + instance.maxBlock ());
		}
		out.erase (out.begin (), out.end () - 2 * bar);
	};
	// How far the last bar is from the bar before it: small only while a one-bar loop plays.
	const auto barToBar = [&] {
		double sum = 0, level = 0;
		for (int i = 0; i < bar; ++i)
		{
			sum += std::fabs (out[i + bar] - out[i]);
			level += std::fabs (out[i + bar]);
		}
		return sum / level;
	};

	play (3);
	const double before = barToBar ();
	host.click (kLoopButton.x (), kLoopButton.y ());
	const std::vector<EditEvent> expected = {
	    {EditEvent::Begin, kLoop, 0.0}, {EditEvent::Perform, kLoop, 1.0}, {EditEvent::End, kLoop, 0.0}};
	ASSERT_EQ (host.edits.size (), expected.size ());
	for (std::size_t i = 0; i < expected.size (); ++i)
	{
		EXPECT_EQ (host.edits[i].kind, expected[i].kind) << i;
		EXPECT_EQ (host.edits[i].id, expected[i].id) << i;
		EXPECT_EQ (host.edits[i].value, expected[i].value) << i;
	}
	EXPECT_EQ (instance.parameterValue (kLoop), 1.0);

	play (4); // the edit reaches the processor in the next block; the loop starts on a beat
	const double looping = barToBar ();
	EXPECT_GT (before, 0.5) << "the beat's bass walks: one bar differs from the next";
	EXPECT_LT (looping, 0.05 * before) << "the loop repeats one bar";
}

TEST (Editor, LoopSizeKnobFollowsADragAndADoubleClickResetsIt)
{
	EditorHost host;
	ASSERT_EQ (host.instance ().parameterValue (kLoopSize), 0.0);
	// Half the travel up: the fourth of the six sizes (steps 0 to 5), 3 / 5.
	host.drag (kLoopSizeKnob.x (), kLoopSizeKnob.y (), 0, -64);
	ASSERT_FALSE (host.performed (kLoopSize).empty ());
	EXPECT_DOUBLE_EQ (host.performed (kLoopSize).back (), 0.6);
	EXPECT_EQ (host.edits.front ().kind, EditEvent::Begin);
	EXPECT_EQ (host.edits.back ().kind, EditEvent::End);

	// Down a quarter of the travel from there, then a double-click: back to the step of the
	// knob's default, the middle (the editor gives its knobs no other).
	host.drag (kLoopSizeKnob.x (), kLoopSizeKnob.y (), 0, 32);
	EXPECT_DOUBLE_EQ (host.performed (kLoopSize).back (), 0.4);
	host.edits.clear ();
	host.doubleClick (kLoopSizeKnob.x (), kLoopSizeKnob.y ());
	ASSERT_FALSE (host.performed (kLoopSize).empty ());
	EXPECT_DOUBLE_EQ (host.performed (kLoopSize).back (), 0.6);
}

// A knob's travel of 128 pixels is shared equally among the steps of its parameter: loop size
// has 5 (six sizes), pitch 200.
TEST (Editor, SteppedKnobsSendOnlyTheirStepsAndShowTheStepTheHostHolds)
{
	struct Case
	{
		const char* name;
		Vst::ParamID id;
		Place knob, readout;
		int steps;
		double start;
		int dy;
		double held;
	} cases[] = {
	    {"loop size half way up", kLoopSize, kLoopSizeKnob, kLoopSizeReadout, 5, 0.0, -64, 0.6},
	    {"loop size a little up", kLoopSize, kLoopSizeKnob, kLoopSizeReadout, 5, 0.0, -20, 0.0},
	    {"loop size down from 1/8 bar", kLoopSize, kLoopSizeKnob, kLoopSizeReadout, 5, 0.6, 40, 0.2},
	    {"loop size past the top", kLoopSize, kLoopSizeKnob, kLoopSizeReadout, 5, 0.6, -80, 1.0},
	    {"pitch up", kPitch, kPitchKnob, kPitchReadout, 200, 0.5, -24, 0.69},
	    {"pitch down", kPitch, kPitchKnob, kPitchReadout, 200, 0.5, 37, 0.21},
	};
	EditorHost host;
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		host.instance ().controller ()->setParamNormalized (c.id, c.start);
		host.edits.clear ();
		host.drag (c.knob.x (), c.knob.y (), 0, c.dy);
		const std::vector<double> sent = host.performed (c.id);
		ASSERT_FALSE (sent.empty ());
		for (double v : sent)
			EXPECT_NEAR (v * c.steps, std::round (v * c.steps), 1e-9) << v << " lies off the grid";
		EXPECT_NEAR (host.instance ().parameterValue (c.id), c.held, 1e-9);
		EXPECT_EQ (unlikeAFreshWindow (host, c.knob, c.readout), 0)
		    << "the window shows another value than the host holds";
	}
}

TEST (Editor, KnobDraggedDuringHostAutomationShowsTheHostsValueOnceReleased)
{
	EditorHost host;
	Automation automation (host, kFxParam, 0.1, 100ms);
	pump (250ms);
	const Place& k = kParamKnob;
	host.hover (k.x (), k.y ());
	host.press ();
	for (int dy = 10; dy <= 50; dy += 10)
		host.hover (k.x (), k.y () - dy);
	pump (250ms); // the host writes its value while the hand is still on the knob
	host.release ();
	pump (1s);
	EXPECT_FALSE (host.performed (kFxParam).empty ());
	EXPECT_DOUBLE_EQ (host.instance ().parameterValue (kFxParam), 0.1);
	EXPECT_EQ (unlikeAFreshWindow (host, kParamKnob, kParamReadout), 0)
	    << "the knob and its read-out show the value the drag left, not the host's";
}

TEST (Editor, PressingAnotherButtonDuringADragEndsTheEditThere)
{
	EditorHost host;
	const Place& k = kDryWetKnob;
	host.hover (k.x (), k.y ());
	host.press ();
	host.hover (k.x (), k.y () + 16);
	host.hover (k.x (), k.y () + 32);
	// The right button too: the toolkit takes the mouse from the knob.
	host.press (3);
	ASSERT_FALSE (host.edits.empty ());
	EXPECT_EQ (host.edits.front ().kind, EditEvent::Begin);
	EXPECT_EQ (host.edits.back ().kind, EditEvent::End) << "the edit is still open at the host";
	const std::size_t edits = host.edits.size ();
	host.hover (k.x (), k.y () + 48);
	host.release (3);
	host.release ();
	EXPECT_EQ (host.edits.size (), edits) << "the knob went on after the drag was taken away";
	EXPECT_FALSE (host.performed (kDryWet).empty ());
}

// Each list left unchanged, by Escape, by a click outside it, or by choosing the effect the
// menu has (Delay: the bottom row, see below): the host sees no edit and the window keeps its
// size.
TEST (Editor, LeavingAListUnchangedSendsNothing)
{
	enum Way
	{
		Escape,
		ClickOutside,
		ChooseCurrent
	};
	struct Case
	{
		const char* name;
		bool viewSize; // the settings panel's view-size list, or the effect menu
		Way way;
	} cases[] = {
	    {"effect menu, Escape", false, Escape},
	    {"effect menu, click outside", false, ClickOutside},
	    {"effect menu, the effect it has", false, ChooseCurrent},
	    {"view size, Escape", true, Escape},
	    {"view size, click outside", true, ClickOutside},
	};
	writeSettings ("");
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		EditorHost host;
		if (c.way == ChooseCurrent)
			host.instance ().controller ()->setParamNormalized (kEffect, 1.0);
		const double effect = host.instance ().parameterValue (kEffect);
		const int resizes = host.window ().resizeRequests ();
		if (c.viewSize)
		{
			host.click (kSettingsButton.x (), kSettingsButton.y ());
			host.click (kViewSizeDropDown.x (), kViewSizeDropDown.y ());
		}
		else
		{
			host.click (kEffectMenu.x (), kEffectMenu.y ());
		}
		pump (400ms); // the effect menu's list fades in
		if (c.way == Escape)
			host.key (kEscapeKey);
		else if (c.way == ClickOutside)
			host.click (150, 225); // nothing there, in the window and on the panel
		else
			host.click (kEffectMenu.x (), 250 - 6 - 8);
		pump (600ms); // the effect menu's list fades out; a new size would be asked for
		EXPECT_TRUE (host.edits.empty ()) << host.edits.size () << " edits, the first of parameter "
		                                  << (host.edits.empty () ? 0 : host.edits.front ().id);
		EXPECT_EQ (host.instance ().parameterValue (kEffect), effect);
		EXPECT_EQ (host.window ().resizeRequests (), resizes);
		EXPECT_EQ (serverSize (host.window ()), std::make_pair (500, 250));
	}
}

TEST (Editor, ViewSizeListShowsItsArrowOnItsWhiteBox)
{
	writeSettings ("");
	EditorHost host;
	host.click (kSettingsButton.x (), kSettingsButton.y ());
	ASSERT_TRUE (host.window ().waitUntilDrawn ());
	host::Image shot = host.window ().capture ();
	ASSERT_TRUE (shot);
	// The box's colour above the arrow, and the arrow's place inside the box's frame, at the
	// right end of the closed list (386, 102, 446, 126).
	const uint32_t box = pixel (shot.get (), 437, 108);
	int arrow = 0;
	for (int y = 113; y < 124; ++y)
		for (int x = 432; x < 444; ++x)
		{
			const uint32_t p = pixel (shot.get (), x, y);
			for (int shift = 0; shift < 24; shift += 8)
				if (std::abs (static_cast<int> ((p >> shift) & 0xff) -
				              static_cast<int> ((box >> shift) & 0xff)) > 96)
				{
					++arrow;
					break;
				}
		}
	EXPECT_GE (arrow, 20) << "the arrow does not stand out from the box (" << std::hex << box << ")";
}

TEST (Editor, ChoosingDelayInTheEffectMenuSetsTheEffectParameterToOne)
{
	EditorHost host;
	host.click (kEffectMenu.x (), kEffectMenu.y ());
	pump (400ms); // the list fades in
	// "Delay" is the last of the eight entries: the bottom row of the list, which the toolkit
	// keeps inside the window (6 pixels from its lower edge).
	host.click (kEffectMenu.x (), 250 - 6 - 8);
	// The choice is reported once the list has faded out.
	ASSERT_TRUE (pumpUntil ([&] { return !host.performed (kEffect).empty (); }, 2s));
	EXPECT_EQ (host.performed (kEffect).back (), 1.0);
	EXPECT_EQ (host.instance ().parameterValue (kEffect), 1.0);
}

TEST (Editor, HostChangesMoveTheControlsAndRewriteTheReadOut)
{
	EditorHost host;
	host::Image before = host.window ().capture ();
	host.instance ().controller ()->setParamNormalized (kLoopSize, 0.6);
	const Place& k = kLoopSizeKnob;
	const Place& r = kLoopSizeReadout;
	host::Image after (nullptr, cairo_surface_destroy);
	const auto changed = [&] (const Place& p) {
		return difference (before.get (), after.get (), p.left, p.top, p.w (), p.h ()) > 1.0;
	};
	pumpUntil ([&] {
		after = host.window ().capture ();
		return after && changed (k) && changed (r);
	});
	EXPECT_TRUE (changed (k)) << "the knob turned";
	EXPECT_TRUE (changed (r)) << "the read-out changed";
	EXPECT_TRUE (host.edits.empty ()) << "a change from the host is not echoed back";

	// Free pitch off: the pitch knob shows its other strip after at most one tick.
	before = host.window ().capture ();
	const Place& p = kPitchKnob;
	host.instance ().controller ()->setParamNormalized (kFreePitch, 0.0);
	const int ticks = ticksUntil ([&] {
		host::Image now = host.window ().capture ();
		return now && changedPixels (before.get (), now.get (), p.left, p.top, p.w (), p.h ()) > 20;
	});
	EXPECT_LE (ticks, 1);
}

TEST (Editor, OpensAgainAfterClosingWithTwoInstancesAtOnceAndClosesWhileATickIsPending)
{
	const std::size_t timers = runLoop ().timerCount (), handlers = runLoop ().eventHandlerCount ();
	{
		EditorHost first;
		first.close ();
		first.open ();
		EditorHost second (0, 300);
		second.click (kLoopButton.x (), kLoopButton.y ());
		EXPECT_EQ (second.performed (kLoop), std::vector<double> {1.0});
		EXPECT_TRUE (first.performed (kLoop).empty ());
		first.click (kLoopButton.x (), kLoopButton.y ());
		EXPECT_EQ (first.performed (kLoop), std::vector<double> {1.0});

		// Closed half-way to its next tick, and closed before its first one.
		pump (50ms);
		first.close ();
		second.close ();
		second.open ();
		second.close ();
		pump (300ms);
	}
	EXPECT_EQ (runLoop ().timerCount (), timers) << "a timer outlived its editor";
	EXPECT_EQ (runLoop ().eventHandlerCount (), handlers) << "a descriptor handler outlived its editor";
}

// The user's command: vamplet-host gui BUNDLE --screenshot FILE --zoom Z, at every zoom.
TEST (Editor, ScreenshotsAtEveryZoomShowTheWholeWindowAtThatSize)
{
	writeSettings ("");
	std::filesystem::create_directories (VAMPLET_SCREENSHOT_DIR);
	host::Image reference (nullptr, cairo_surface_destroy);
	for (int zoom : {100, 75, 150, 200})
	{
		const std::string file =
		    VAMPLET_SCREENSHOT_DIR "/vamplet-window-" + std::to_string (zoom) + ".png";
		std::filesystem::remove (file);
		const std::string command = std::string ("'") + VAMPLET_HOST_PATH +
		                            "' gui '" VAMPLET_BUNDLE_PATH "' --screenshot '" + file +
		                            "' --zoom " + std::to_string (zoom) + " >/dev/null";
		ASSERT_EQ (std::system (command.c_str ()), 0) << command;
		host::Image shot = loadPng (file);
		ASSERT_EQ (cairo_surface_status (shot.get ()), CAIRO_STATUS_SUCCESS) << file;
		const int w = cairo_image_surface_get_width (shot.get ()),
		          h = cairo_image_surface_get_height (shot.get ());
		EXPECT_EQ (w, 500 * zoom / 100) << zoom;
		EXPECT_EQ (h, 250 * zoom / 100) << zoom;
		EXPECT_GT (colourCount (shot.get (), 0, 0, w, h), 100) << zoom << " %: the window is blank";
		if (zoom == 100)
		{
			reference = std::move (shot);
			continue;
		}
		// The same picture at another scale: brought back to 100 %, it matches the 100 % one.
		host::Image back = scaled (shot.get (), 500, 250);
		EXPECT_LT (difference (back.get (), reference.get (), 0, 0, 500, 250), 12.0) << zoom << " %";
	}
}

} // namespace
} // namespace vamplet::test
