// SPDX-License-Identifier: GPL-3.0-or-later
// Knob under the mouse and the wheel, driven through VSTGUI's event dispatch: frames shown,
// values reported, edit brackets, and setValue from outside ignored while the hand is on it.
#include "widget_rig.h"
#include "widgets/knob.h"

#include "vstgui/lib/cbitmap.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace VSTGUI;
using namespace vamplet;
using namespace vamplet::test;

namespace {

constexpr int kFrames = 128;
// The rect is 86 wide and 70 high, the size of one frame of the strip below.
const CRect kRect (40, 54, 126, 124);

struct KnobRig
{
	RecordingListener listener;
	// An empty bitmap sized only as a vertical strip, 70 × 128 = 8960 high.
	SharedPointer<CBitmap> strip = makeOwned<CBitmap> (CPoint (86, 70 * kFrames));
	SharedPointer<Knob> knob = makeOwned<Knob> (kRect, &listener, 1, strip, kFrames);

	// Points share x = 80 and start at y = 90, inside kRect. A drag of -64 ends at y = 26, above
	// the view, and the knob is still expected to follow it.
	CPoint at (double dy) const { return CPoint (80, 90 + dy); }
	// Press, move by each step in turn (negative is upwards), release.
	void drag (std::initializer_list<double> steps, Mouse mouse = {})
	{
		// The steps are relative and y sums them, so {-100, -100, -50} ends 250 pixels above the
		// press.
		press (*knob, at (0), mouse);
		double y = 0;
		for (double step : steps)
			moveTo (*knob, at (y += step), mouse);
		release (*knob, at (y), mouse);
	}
};

TEST (Knob, SetValueShowsItsFrameAndIgnoresValuesOutsideTheRange)
{
	struct Case
	{
		float value;
		int frame;
		float shown;
	} cases[] = {
	    {0.5f, 63, 0.5f}, {1.0f, 127, 1.0f}, {0.123f, 15, 0.123f},
	    {1.5f, 0, 0.0f},  {-0.1f, 0, 0.0f},  {std::nanf (""), 0, 0.0f},
	};
	// Values outside 0..1, NaN included, are ignored, and the knob keeps its starting 0 and frame
	// 0.
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.value);
		KnobRig rig;
		rig.knob->setValue (c.value);
		EXPECT_EQ (rig.knob->getFrame (), c.frame);
		EXPECT_EQ (rig.knob->getValue (), c.shown);
		EXPECT_TRUE (rig.listener.events.empty ()) << "setValue never reports";
	}
}

TEST (Knob, DragReportsEachNewValueInsideOneEdit)
{
	struct Case
	{
		const char* name;
		std::initializer_list<double> steps;
		Modifiers modifiers;
		std::vector<ListenerEvent> events;
		float value;
	} cases[] = {
	    {"64 pixels up", {-64}, {}, {begin (), reported (0.5f), end ()}, 0.5f},
	    {"64 pixels up with Shift",
	     {-64},
	     Modifiers (ModifierKey::Shift),
	     {begin (), reported (0.0625f), end ()},
	     0.0625f},
	    {"Shift with Control is a plain drag",
	     {-64},
	     [] {
		     Modifiers m (ModifierKey::Shift);
		     m.add (ModifierKey::Control);
		     return m;
	     }(),
	     {begin (), reported (0.5f), end ()},
	     0.5f},
	    {"past the top holds at 1, reported once",
	     {-100, -100, -50},
	     {},
	     {begin (), reported (0.78125f), reported (1.0f), end ()},
	     1.0f},
	    {"down from 0 reports 0 once", {20, 20}, {}, {begin (), reported (0.0f), end ()}, 0.0f},
	};
	// Unmodified travel is 128 pixels for the whole range, so 64 up is 0.5. Shift is 16 times
	// finer, 64 / 1024 = 0.0625, and Shift no longer applies once Control is added. Past the top,
	// the first 200 pixels clamp to 1 and the last 50 add no report. The first move reports even
	// when the value is unchanged, as in the drag down from 0.
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		KnobRig rig;
		rig.drag (c.steps, Mouse {MouseButton::Left, c.modifiers});
		EXPECT_EQ (rig.listener.events, c.events);
		EXPECT_FLOAT_EQ (rig.knob->getValue (), c.value);
		EXPECT_FALSE (rig.knob->isEditing ());
	}
}

TEST (Knob, ClicksResetToTheDefaultOnlyOnDoubleClickOrControlClick)
{
	struct Case
	{
		const char* name;
		Mouse mouse;
		std::vector<ListenerEvent> events;
		float value;
	} cases[] = {
	    {"double-click", {MouseButton::Left, {}, 2}, {begin (), reported (0.5f), end ()}, 0.5f},
	    {"double-click with the right button", {MouseButton::Right, {}, 2}, {}, 0.2f},
	    {"Control-click",
	     {MouseButton::Left, Modifiers (ModifierKey::Control)},
	     {begin (), reported (0.5f), end ()},
	     0.5f},
	    {"Shift-click", {MouseButton::Left, Modifiers (ModifierKey::Shift)}, {begin (), end ()}, 0.2f},
	    {"plain click", {}, {begin (), end ()}, 0.2f},
	    {"right click", {MouseButton::Right}, {}, 0.2f},
	};
	// Only the left button starts an edit. A double-click or Control-click resets to the default
	// 0.5, and a plain or Shift click opens and closes an edit without a value. Right-button
	// clicks give no events at all.
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		KnobRig rig;
		rig.knob->setValue (0.2f);
		press (*rig.knob, rig.at (0), c.mouse);
		release (*rig.knob, rig.at (0), c.mouse);
		EXPECT_EQ (rig.listener.events, c.events);
		EXPECT_FLOAT_EQ (rig.knob->getValue (), c.value);
	}
}

TEST (Knob, DefaultValueOutsideTheRangeBecomesTheMiddle)
{
	KnobRig rig;
	// Accepted because it lies within 0..1.
	rig.knob->setDefaultValue (0.25f);
	EXPECT_EQ (rig.knob->getDefaultValue (), 0.25f);
	// This lies outside 0..1, so the default becomes 0.5, not the last accepted 0.25.
	rig.knob->setDefaultValue (1.2f);
	EXPECT_EQ (rig.knob->getDefaultValue (), 0.5f);
}

TEST (Knob, HostValuesAreIgnoredWhileTheHandIsOnTheKnob)
{
	KnobRig rig;
	press (*rig.knob, rig.at (0));
	moveTo (*rig.knob, rig.at (-32));
	// 32 pixels of travel give 0.25, and this outside value is dropped while the button is held.
	rig.knob->setValue (0.9f);
	EXPECT_FLOAT_EQ (rig.knob->getValue (), 0.25f);
	moveTo (*rig.knob, rig.at (-64));
	release (*rig.knob, rig.at (-64));
	EXPECT_EQ (rig.listener.events,
	           (std::vector<ListenerEvent> {begin (), reported (0.25f), reported (0.5f), end ()}));
	// The button is up, so outside values apply again.
	rig.knob->setValue (0.9f);
	EXPECT_FLOAT_EQ (rig.knob->getValue (), 0.9f) << "accepted again once released";
}

TEST (Knob, CancelEndsTheDragsEditAtTheValueReachedAndLeavesAWheelEditToItsTimer)
{
	KnobRig rig;
	press (*rig.knob, rig.at (0));
	moveTo (*rig.knob, rig.at (-32));
	// Cancel ends the edit at once at the 0.25 reached, and the moves and release that follow are
	// ignored.
	EXPECT_TRUE (cancel (*rig.knob)) << "consumed, so the frame sends no mouse-up of its own";
	EXPECT_FALSE (rig.knob->isEditing ());
	// The hand goes on with the button held, then lets go: the knob no longer follows.
	moveTo (*rig.knob, rig.at (-64));
	release (*rig.knob, rig.at (-64));
	EXPECT_EQ (rig.listener.events, (std::vector<ListenerEvent> {begin (), reported (0.25f), end ()}));
	EXPECT_FLOAT_EQ (rig.knob->getValue (), 0.25f);

	// A cancel without a press leaves the wheel's edit open until its timer.
	KnobRig wheeled;
	wheel (*wheeled.knob, wheeled.at (0), 1.0);
	cancel (*wheeled.knob);
	EXPECT_TRUE (wheeled.knob->isEditing ());
	// Cancel does not close the wheel's edit; its timer does. One runOnce fires every registered
	// timer, so the end arrives here.
	runLoop ().runOnce ();
	EXPECT_EQ (wheeled.listener.events,
	           (std::vector<ListenerEvent> {begin (), reported (0.01f), end ()}));
}

TEST (Knob, WheelStepsByOneHundredthInsideAnEditThatTheTimerCloses)
{
	struct Case
	{
		float start;
		double delta;
		float value;
		int frame;
	} cases[] = {
	    {1.0f, 1.0, 1.0f, 127},
	    {1.0f, -1.0, 0.99f, 125},
	    {0.0f, -3.0, 0.0f, 0},
	    {0.5f, 0.1, 0.51f, 64},
	};
	// Each wheel event moves 0.01 whatever its size, clamped to 0..1. For example, 0.1 from 0.5
	// gives 0.51, whose frame is 0.51 × 127 = 64.77, truncated to 64, and -1 from 1 gives 0.99 and
	// frame 125.
	for (const Case& c : cases)
	{
		SCOPED_TRACE (testing::Message () << c.start << " by " << c.delta);
		KnobRig rig;
		rig.knob->setValue (c.start);
		EXPECT_TRUE (wheel (*rig.knob, rig.at (0), c.delta));
		EXPECT_FLOAT_EQ (rig.knob->getValue (), c.value);
		EXPECT_EQ (rig.knob->getFrame (), c.frame);
		// The begin and the report come at once; the end comes only when the timer runs.
		EXPECT_EQ (rig.listener.events, (std::vector<ListenerEvent> {begin (), reported (c.value)}));
		EXPECT_TRUE (rig.knob->isEditing ());
		runLoop ().runOnce ();
		EXPECT_FALSE (rig.knob->isEditing ());
		EXPECT_EQ (rig.listener.events.back (), end ());
	}
}

TEST (Steps, TheRangeIsSharedEquallyAmongTheSteps)
{
	struct Case
	{
		double v;
		int steps;
		int step;
	} cases[] = {
	    {0.0, 5, 0},           {0.1666, 5, 0},  {1.0 / 6, 5, 1},  {0.5, 5, 3},
	    {0.9999, 5, 5},        {1.0, 5, 5},     {1.5, 5, 5},      {-0.1, 5, 0},
	    {std::nan (""), 5, 0}, {0.005, 200, 1}, {0.69, 200, 138},
	};
	// The expectations fit step = floor(v × (steps + 1)), held to 0..steps, with NaN giving 0. So
	// 0.1666 × 6 = 0.9996 is step 0 while 1/6 × 6 = 1 is step 1, and 0.69 × 201 = 138.69 is step
	// 138. onGrid is that step over steps.
	for (const Case& c : cases)
	{
		SCOPED_TRACE (testing::Message () << c.v << " of " << c.steps);
		EXPECT_EQ (stepOf (c.v, c.steps), c.step);
		EXPECT_DOUBLE_EQ (onGrid (c.v, c.steps), static_cast<double> (c.step) / c.steps);
	}
	// Zero steps means continuous, so the value passes through unchanged.
	EXPECT_EQ (onGrid (0.3, 0), 0.3) << "a continuous parameter keeps its value";
}

// A knob of five steps (six values): its 128 pixels of travel are shared equally among them.
TEST (Knob, SteppedKnobReportsAndShowsOnlyTheStepItsTravelFallsOn)
{
	struct Case
	{
		const char* name;
		float start;
		std::initializer_list<double> steps;
		Modifiers modifiers;
		std::vector<ListenerEvent> events;
		float value;
		int frame;
	} cases[] = {
	    {"up by eighths of the travel",
	     0.0f,
	     {-16, -16, -16, -16},
	     {},
	     {begin (), reported (0.0f), reported (0.2f), reported (0.4f), reported (0.6f), end ()},
	     0.6f,
	     76},
	    {"down a little from the top stays on the top step",
	     1.0f,
	     {8},
	     {},
	     {begin (), reported (1.0f), end ()},
	     1.0f,
	     127},
	    {"half way with Shift stays on the first step",
	     0.0f,
	     {-64},
	     Modifiers (ModifierKey::Shift),
	     {begin (), reported (0.0f), end ()},
	     0.0f,
	     0},
	};
	// Each of the six values gets 128 / 6 ≈ 21.3 pixels. Moving up 16, 32, 48 and 64 gives 0.125,
	// 0.25, 0.375 and 0.5, whose steps 0 to 3 report 0, 0.2, 0.4 and 0.6; the frame is then 0.6 ×
	// 127 = 76.2, so 76.
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		KnobRig rig;
		rig.knob->setSteps (5);
		rig.knob->setValue (c.start);
		rig.drag (c.steps, Mouse {MouseButton::Left, c.modifiers});
		EXPECT_EQ (rig.listener.events, c.events);
		EXPECT_FLOAT_EQ (rig.knob->getValue (), c.value);
		EXPECT_EQ (rig.knob->getFrame (), c.frame);
	}

	// The next drag starts from the step shown, not from where the last one left the hand.
	KnobRig again;
	again.knob->setSteps (5);
	again.drag ({-64});
	// This drag starts at the shown 0.6, and 0.6 - 24/128 = 0.4125 is step 2, so 0.4. Starting
	// from the hand's 0.5 would give 0.3125, step 1.
	again.drag ({24});
	EXPECT_FLOAT_EQ (again.knob->getValue (), 0.4f);

	// A double-click lands on the step of the default value, the middle.
	KnobRig reset;
	reset.knob->setSteps (5);
	press (*reset.knob, reset.at (0), {MouseButton::Left, {}, 2});
	release (*reset.knob, reset.at (0), {MouseButton::Left, {}, 2});
	// The default 0.5 gives 0.5 × 6 = 3, step 3, reported as 0.6.
	EXPECT_EQ (reset.listener.events, (std::vector<ListenerEvent> {begin (), reported (0.6f), end ()}));
}

TEST (Knob, WheelMovesAWholeStepWhereAStepSpansMoreThanAUnit)
{
	struct Case
	{
		int steps;
		float start;
		double delta;
		float value;
		int frame;
	} cases[] = {
	    {5, 0.6f, 1.0, 0.8f, 101}, {5, 0.6f, -1.0, 0.4f, 50},   {5, 1.0f, 1.0, 1.0f, 127},
	    {5, 0.0f, -1.0, 0.0f, 0},  {200, 0.5f, 1.0, 0.51f, 64}, // a unit holds two steps
	};
	// With 5 steps one wheel event moves a whole step of 0.2, for example 0.6 to 0.8 at frame 101.
	// With 200 steps a hundredth already spans two steps of 0.005, so the move stays 0.01.
	for (const Case& c : cases)
	{
		SCOPED_TRACE (testing::Message () << c.steps << " steps, " << c.start << " by " << c.delta);
		KnobRig rig;
		rig.knob->setSteps (c.steps);
		rig.knob->setValue (c.start);
		wheel (*rig.knob, rig.at (0), c.delta);
		EXPECT_FLOAT_EQ (rig.knob->getValue (), c.value);
		EXPECT_EQ (rig.knob->getFrame (), c.frame);
		// Runs the timer so the wheel's edit closes within this case.
		runLoop ().runOnce ();
	}
}

TEST (Knob, StripOrientationSetsTheFrameSize)
{
	struct Case
	{
		const char* name;
		CPoint size;
		int frames;
		int frameSize;
	} cases[] = {
	    {"vertical", {86, 70 * 128}, 128, 70},
	    {"horizontal", {50 * 3, 34}, 3, 50},
	    {"square keeps the previous size", {64, 64}, 3, 64},
	    {"no frames is ignored", {86, 700}, 0, 64},
	};
	// A strip taller than wide is cut along its height, 8960 / 128 = 70, and a wider one along its
	// width, 150 / 3 = 50. A square strip leaves the frame size at 64, the size a knob built
	// without a strip has, and 0 frames leaves no strip set.
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		RecordingListener listener;
		auto knob = makeOwned<Knob> (kRect, &listener, 1, nullptr, 0);
		auto strip = makeOwned<CBitmap> (c.size);
		knob->setKnobPix (strip, c.frames);
		EXPECT_EQ (knob->getFrameSize (), c.frameSize);
		EXPECT_EQ (knob->getKnobPix (), c.frames > 0 ? strip.get () : nullptr);
	}
}

TEST (Knob, RangeAndAcceleratorRefuseValuesThatWouldDivideByZero)
{
	// A range or accelerator of 0 is refused, so the defaults stay and 64 pixels still give 0.5;
	// an accelerator of 256 halves that to 0.25.
	KnobRig rig;
	rig.knob->setRange (0);
	rig.knob->setAccelerator (0);
	rig.drag ({-64});
	EXPECT_FLOAT_EQ (rig.knob->getValue (), 0.5f);

	KnobRig fine;
	fine.knob->setAccelerator (256); // the whole range in 256 pixels
	fine.drag ({-64});
	EXPECT_FLOAT_EQ (fine.knob->getValue (), 0.25f);
}

} // namespace
