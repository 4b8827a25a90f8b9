// SPDX-License-Identifier: GPL-3.0-or-later
// Button and PushButton under the mouse, through VSTGUI's event dispatch.
#include "widget_rig.h"
#include "widgets/button.h"
#include "widgets/pushbutton.h"

#include "vstgui/lib/cbitmap.h"

#include <gtest/gtest.h>

using namespace VSTGUI;
using namespace vamplet;
using namespace vamplet::test;

namespace {

// The rectangle is 50 by 34, the width and per-frame height of the strip bitmap the rig builds;
// kInside lies well within it.
const CRect kRect (52, 146, 102, 180);
const CPoint kInside (70, 160);

// The listener is declared before the button, so it already exists when the button is built around
// its address and is destroyed after it.
struct ButtonRig
{
	explicit ButtonRig (int frames = 3, bool toggle = true)
	{
		button->toggle = toggle;
		// A strip of `frames` frames stacked vertically, each 34 high, so the default rig gives a
		// 50 by 102 bitmap with three frames.
		button->setButtonPix (makeOwned<CBitmap> (CPoint (50, 34 * frames)), frames);
	}
	// One full click: press then release at the same point with the same buttons and modifiers.
	void click (Mouse mouse = {})
	{
		press (*button, kInside, mouse);
		release (*button, kInside, mouse);
	}
	RecordingListener listener;
	SharedPointer<Button> button = makeOwned<Button> (kRect, &listener, 0);
};

// With three frames, 0 is off, 1 is held down and 2 is on; the edit is reported only on release,
// as begin, value, end.
TEST (Button, ToggleFlipsOnReleaseWithOneReportPerClick)
{
	ButtonRig rig;
	press (*rig.button, kInside);
	EXPECT_EQ (rig.button->stripFrame (), 1) << "held down";
	EXPECT_TRUE (rig.listener.events.empty ()) << "nothing reported on the press";
	release (*rig.button, kInside);
	EXPECT_EQ (rig.listener.events, (std::vector<ListenerEvent> {begin (), reported (1.0f), end ()}));
	EXPECT_EQ (rig.button->stripFrame (), 2);

	rig.listener.events.clear ();
	rig.click ();
	EXPECT_EQ (rig.listener.events, (std::vector<ListenerEvent> {begin (), reported (0.0f), end ()}));
	EXPECT_EQ (rig.button->stripFrame (), 0);
}

TEST (Button, SetValueSwitchesSilentlyAndTheNextClickStartsFromThere)
{
	struct Case
	{
		float value;
		bool on;
		int frame;
		float nextClickReports;
	} cases[] = {{0.7f, true, 2, 0.0f}, {0.5f, true, 2, 0.0f}, {0.49f, false, 0, 1.0f}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.value);
		ButtonRig rig;
		rig.button->setValue (c.value);
		EXPECT_EQ (rig.button->isOn (), c.on);
		EXPECT_EQ (rig.button->stripFrame (), c.frame);
		EXPECT_TRUE (rig.listener.events.empty ());
		rig.click ();
		EXPECT_EQ (rig.listener.events,
		           (std::vector<ListenerEvent> {begin (), reported (c.nextClickReports), end ()}));
	}
}

// Right-click and disabled clicks report nothing at all, while Control does not change a left
// click; no case leaves the button pressed.
TEST (Button, ClicksThatMustNotSwitch)
{
	struct Case
	{
		const char* name;
		bool disabled;
		Mouse mouse;
		std::vector<ListenerEvent> events;
	} cases[] = {
	    {"right click", false, {MouseButton::Right}, {}},
	    {"disabled", true, {}, {}},
	    {"Control-click is an ordinary click",
	     false,
	     {MouseButton::Left, Modifiers (ModifierKey::Control)},
	     {begin (), reported (1.0f), end ()}},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		ButtonRig rig;
		rig.button->disabled = c.disabled;
		rig.click (c.mouse);
		EXPECT_EQ (rig.listener.events, c.events);
		EXPECT_FALSE (rig.button->isPressed ());
	}
}

TEST (Button, RightClickRunsTheOwnersActionOnRelease)
{
	ButtonRig rig;
	int calls = 0;
	rig.button->setRightClickAction ([&] (int, CPoint&) { ++calls; });
	rig.click ({MouseButton::Right});
	EXPECT_EQ (calls, 1);
	// The right-click action runs instead of switching, so the value stays at 0.
	EXPECT_EQ (rig.button->getValue (), 0.0f);
}

// With only two frames there is no held frame, and on is frame 1 rather than 2.
TEST (Button, TwoFrameStripShowsFrameOneWhenOn)
{
	ButtonRig rig (2);
	rig.button->setValue (1.0f);
	EXPECT_EQ (rig.button->stripFrame (), 1);
}

// Momentary mode splits the edit: begin and 1 on the press, 0 and end on the release, with the
// pressed bitmap shown only while held.
TEST (Button, MomentaryReportsOneOnPressAndZeroOnRelease)
{
	ButtonRig rig (3, false);
	auto normal = makeOwned<CBitmap> (CPoint (50, 34));
	auto held = makeOwned<CBitmap> (CPoint (50, 34));
	rig.button->setNormalPix (normal);
	rig.button->setPressedPix (held);
	press (*rig.button, kInside);
	EXPECT_EQ (rig.listener.events, (std::vector<ListenerEvent> {begin (), reported (1.0f)}));
	EXPECT_EQ (rig.button->getCurrentPix (), held.get ());
	release (*rig.button, kInside);
	EXPECT_EQ (rig.listener.events,
	           (std::vector<ListenerEvent> {begin (), reported (1.0f), reported (0.0f), end ()}));
	EXPECT_EQ (rig.button->getCurrentPix (), normal.get ());
}

// A toggle reported nothing on the press, so a cancel reports nothing; a momentary edit has
// already sent begin and 1, so the cancel must close it with 0 and end.
TEST (Button, CancelWhileHeldComesUpWithoutSwitchingAndEndsAMomentaryEdit)
{
	struct Case
	{
		const char* name;
		bool toggle;
		std::vector<ListenerEvent> events;
	} cases[] = {
	    {"toggle", true, {}},
	    {"momentary", false, {begin (), reported (1.0f), reported (0.0f), end ()}},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		ButtonRig rig (3, c.toggle);
		press (*rig.button, kInside);
		EXPECT_TRUE (cancel (*rig.button));
		EXPECT_EQ (rig.listener.events, c.events);
		EXPECT_FALSE (rig.button->isPressed ());
		EXPECT_FALSE (rig.button->isEditing ());
		EXPECT_EQ (rig.button->stripFrame (), 0);
	}
}

// The actions capture `this`, so the rig has to stay where it was built while the button can still
// call them.
struct PushRig
{
	PushRig ()
	{
		button->setNormalPix (normal);
		button->setPressedPix (held);
		button->setPressAction ([this] { ++presses; });
		button->setValueAction ([this] (int tag, float v) { values.push_back (v); });
	}
	SharedPointer<CBitmap> normal = makeOwned<CBitmap> (CPoint (32, 32));
	SharedPointer<CBitmap> held = makeOwned<CBitmap> (CPoint (32, 32));
	// No listener is given: this button reports only through the press and value actions.
	SharedPointer<PushButton> button = makeOwned<PushButton> (CRect (426, 200, 458, 232), nullptr, 0);
	int presses = 0;
	std::vector<float> values;
};

TEST (PushButton, ActionRunsAsTheButtonGoesDown)
{
	PushRig rig;
	press (*rig.button, CPoint (440, 210));
	EXPECT_EQ (rig.presses, 1);
	EXPECT_EQ (rig.values, (std::vector<float> {1.0f}));
	EXPECT_EQ (rig.button->getCurrentPix (), rig.held.get ());
	// Released outside the button: the frame still sends the release to the pressed view.
	release (*rig.button, CPoint (10, 10));
	EXPECT_EQ (rig.presses, 1);
	EXPECT_EQ (rig.values, (std::vector<float> {1.0f, 0.0f}));
	EXPECT_EQ (rig.button->getCurrentPix (), rig.normal.get ());
}

// A cancel behaves like a release: the value goes back to 0 and the normal picture returns, and
// the press action does not run a second time.
TEST (PushButton, CancelWhileHeldComesUpAsOnARelease)
{
	PushRig rig;
	press (*rig.button, CPoint (440, 210));
	EXPECT_TRUE (cancel (*rig.button));
	EXPECT_EQ (rig.presses, 1);
	EXPECT_EQ (rig.values, (std::vector<float> {1.0f, 0.0f}));
	EXPECT_EQ (rig.button->getCurrentPix (), rig.normal.get ());
}

// In all three cases neither action runs and the held picture never appears.
TEST (PushButton, DisabledInactiveOrRightClickedRunsNothing)
{
	struct Case
	{
		const char* name;
		bool disabled, inactive;
		MouseButton button;
	} cases[] = {{"disabled", true, false, MouseButton::Left},
	             {"inactive", false, true, MouseButton::Left},
	             {"right click", false, false, MouseButton::Right}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		PushRig rig;
		rig.button->disabled = c.disabled;
		rig.button->inactive = c.inactive;
		press (*rig.button, CPoint (440, 210), {c.button});
		release (*rig.button, CPoint (440, 210), {c.button});
		EXPECT_EQ (rig.presses, 0);
		EXPECT_TRUE (rig.values.empty ());
		EXPECT_EQ (rig.button->getCurrentPix (), rig.normal.get ());
	}
}

} // namespace
