// SPDX-License-Identifier: GPL-3.0-or-later
// Between window and controller: the read-out texts, what the host sees of the user's changes
// (edit gestures), host changes moving the controls without an echo, hidden values.
#include "editor_rig.h"

#include "params/readouts.h"
#include "params/paramids.h"
#include "plugin/hiddenparameters.h"
#include "tests/support/testhome.h"
#include "widgets/dropdown2.h"
#include "widgets/simpledisplay.h"

#include "vstgui/lib/controls/coptionmenu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vamplet;
using namespace vamplet::test;
using namespace Steinberg;
using namespace VSTGUI;

namespace {

// One row of the read-out table: control tag, normalized value, effect setting and the text
// expected for them.
struct Display
{
	int tag;
	float value;
	double effect; // parameter 5
	const char* text;
};

class ReadoutText : public testing::TestWithParam<Display>
{
};

TEST_P (ReadoutText, MatchesTheTable)
{
	const Display& d = GetParam ();
	EXPECT_EQ (controlDisplayText (d.tag, d.value, d.effect), d.text);
}

// Effect types as normalized menu positions, index / 7. Gate is 0, Bitcrush 1, Autopan 2, Hipass
// 3, Reverb 6 and Delay 7. The menu test below relies on the same mapping, where choice 3 reports
// 0.428571.
constexpr double kGate = 0, kBitCrush = 1.0 / 7, kAutopan = 2.0 / 7, kHipass = 3.0 / 7,
                 kReverb = 6.0 / 7, kDelay = 1.0;
// In every row that uses it, a NaN value gives an empty read-out, whatever the tag.
const float kNaN = std::numeric_limits<float>::quiet_NaN ();

// Worked numbers: loop size 0.4 → trunc(2.0) = 2 → "1/4 BAR". Pitch 0 → 0 * 24 - 12 = -12. The
// effect setting changes the text only for kParamFxParam; other rows pass 0.
INSTANTIATE_TEST_SUITE_P (
    Controls, ReadoutText,
    testing::Values (
        // Loop size: trunc(v * 5).
        Display {kParamLoopSize, 0.0f, 0, "1 BAR"}, Display {kParamLoopSize, 0.4f, 0, "1/4 BAR"},
        Display {kParamLoopSize, 1.0f, 0, "1/32 BAR"}, Display {kParamLoopSize, kNaN, 0, ""},
        // Pitch: v * 24 - 12 semitones.
        Display {kParamPitch, 0.5f, 0, "0.00 ST"}, Display {kParamPitch, 0.0f, 0, "-12.00 ST"},
        Display {kParamPitch, 1.0f, 0, "12.00 ST"},
        // Dry/wet: two whole percentages.
        Display {kParamDryWet, 0.25f, 0, "75%/25%"}, Display {kParamDryWet, 0.0f, 0, "100%/0%"},
        Display {kParamDryWet, kNaN, 0, ""},
        // The effect parameter by effect.
        Display {kParamFxParam, 1.0f, kGate, "100%"}, Display {kParamFxParam, 0.5f, kBitCrush, "50%"},
        Display {kParamFxParam, 0.37f, kHipass, "37%"},
        Display {kParamFxParam, 1.0f, kAutopan, "1/32 BAR"},
        Display {kParamFxParam, 0.0f, kAutopan, "1/2 BAR"},
        Display {kParamFxParam, 1.0f, kReverb, "800 m"}, Display {kParamFxParam, 0.0f, kReverb, "1 m"},
        Display {kParamFxParam, 1.0f, kDelay, "1 BAR"},
        Display {kParamFxParam, 0.0f, kDelay, "1/128 BAR"},
        Display {kParamFxParam, 0.45f, kDelay, "1/8T BAR"}, Display {kParamFxParam, kNaN, kDelay, ""},
        // Tags without a read-out.
        Display {kParamLoop, 1.0f, 0, ""}, Display {kParamFxId, 1.0f, 0, ""},
        Display {-1, 0.5f, 0, ""}));

// home is declared before rig, so it is constructed before the rig and destroyed after it.
class Bridge : public testing::Test
{
protected:
	TestHome home;
	EditorRig rig;
	// Lines recorded by the component handler: "begin id", "perform id value" and "end id", in the
	// order the controller reported them.
	std::vector<std::string>& hostLog () { return rig.handler->log; }
};

// A whole drag reaches the host as one begin/end pair. Each move adds a perform. 32 pixels give
// step 1 (0.2) and 64 give step 3 (0.6). Read-out check: trunc(0.6 * 5) = 3 → "1/8 BAR".
TEST_F (Bridge, KnobDragIsOneGestureAtTheHost)
{
	VampletEditor& editor = rig.open ();
	CControl* knob = editor.getControl (kParamLoopSize);
	CView& view = *editor.getMainView ();
	const CPoint at = knob->getViewSize ().getCenter ();
	hostLog ().clear ();
	mouse (view, EventType::MouseDown, at);
	// Upwards 64 pixels: half the knob's travel, the fourth of the six sizes (steps 0 to 5).
	mouse (view, EventType::MouseMove, at - CPoint (0, 32));
	mouse (view, EventType::MouseMove, at - CPoint (0, 64));
	mouse (view, EventType::MouseUp, at - CPoint (0, 64));
	EXPECT_EQ (hostLog (),
	           (std::vector<std::string> {"begin 1", "perform 1 0.2", "perform 1 0.6", "end 1"}));
	EXPECT_DOUBLE_EQ (rig.controller->getParamNormalized (kParamLoopSize), 0.6);
	EXPECT_EQ (editor.getReadout (kParamLoopSize)->getText (), "1/8 BAR");

	// Double-click returns the knob to the step of its centre inside a gesture of its own.
	rig.controller->setParamNormalized (kParamLoopSize, 1.0);
	hostLog ().clear ();
	mouse (view, EventType::MouseDown, at, 2);
	mouse (view, EventType::MouseUp, at, 2);
	EXPECT_EQ (hostLog (), (std::vector<std::string> {"begin 1", "perform 1 0.6", "end 1"}));
	EXPECT_EQ (editor.getReadout (kParamLoopSize)->getText (), "1/8 BAR");
}

// Parameter 0 is the loop button: one click sends begin, a single perform of 1, and end.
TEST_F (Bridge, ButtonClickAndMenuChoiceReachTheHostInsideGestures)
{
	VampletEditor& editor = rig.open ();
	CView& view = *editor.getMainView ();
	const CPoint loop = editor.getControl (kParamLoop)->getViewSize ().getCenter ();
	hostLog ().clear ();
	mouse (view, EventType::MouseDown, loop);
	mouse (view, EventType::MouseUp, loop);
	EXPECT_EQ (hostLog (), (std::vector<std::string> {"begin 0", "perform 0 1", "end 0"}));
	EXPECT_DOUBLE_EQ (rig.controller->getParamNormalized (kParamLoop), 1.0);

	// A menu choice as the option menu reports it; a change without a gesture of its own (no
	// begin from the control) gets one around it.
	auto* menu = static_cast<COptionMenu*> (editor.getControl (kParamFxId));
	hostLog ().clear ();
	// The first choice comes inside the menu's own beginEdit/endEdit and makes exactly one
	// gesture. The second has no surrounding edit, and the bridge wraps it in begin/end. Choice 7
	// reports 7/7 = 1. Choice 3 reports 3/7, printed with six significant digits as 0.428571.
	menu->beginEdit ();
	menu->setValue (7);
	menu->valueChanged ();
	menu->endEdit ();
	menu->setValue (3);
	menu->valueChanged ();
	EXPECT_EQ (hostLog (), (std::vector<std::string> {"begin 5", "perform 5 1", "end 5", "begin 5",
	                                                  "perform 5 0.428571", "end 5"}));
	EXPECT_FLOAT_EQ (static_cast<float> (rig.controller->getParamNormalized (kParamFxId)), 3.0f / 7);
}

// Closing the window while the mouse is still down must still leave a finished gesture: the log
// begins with "begin 7" and ends with "end 7".
TEST_F (Bridge, ClosingDuringADragEndsTheGesture)
{
	VampletEditor& editor = rig.open ();
	CView& view = *editor.getMainView ();
	const CPoint at = editor.getControl (kParamDryWet)->getViewSize ().getCenter ();
	hostLog ().clear ();
	mouse (view, EventType::MouseDown, at);
	mouse (view, EventType::MouseMove, at + CPoint (0, 20));
	rig.close ();
	ASSERT_FALSE (hostLog ().empty ());
	EXPECT_EQ (hostLog ().front (), "begin 7");
	EXPECT_EQ (hostLog ().back (), "end 7");
}

TEST_F (Bridge, CancelledDragEndsTheGestureAtOnce)
{
	VampletEditor& editor = rig.open ();
	// Through the frame, which passes a cancel down to the pressed control and drops it.
	CView& frame = *editor.getFrame ();
	const CPoint at = editor.getControl (kParamDryWet)->getViewSize ().getCenter ();
	hostLog ().clear ();
	mouse (frame, EventType::MouseDown, at);
	mouse (frame, EventType::MouseMove, at + CPoint (0, 20));
	MouseCancelEvent cancel;
	frame.dispatchEvent (cancel);
	ASSERT_FALSE (hostLog ().empty ());
	EXPECT_EQ (hostLog ().front (), "begin 7");
	EXPECT_EQ (hostLog ().back (), "end 7");
	// Once the cancel has ended the gesture, any further move or release must add no line to the
	// log.
	const size_t edits = hostLog ().size ();
	mouse (frame, EventType::MouseMove, at + CPoint (0, 40));
	mouse (frame, EventType::MouseUp, at + CPoint (0, 40));
	EXPECT_EQ (hostLog ().size (), edits) << "the rest of the drag reaches no control";
}

// Changes that the controller receives update the controls and read-outs, but none of them may
// reach the handler. The log must stay empty through all of them.
TEST_F (Bridge, HostChangesMoveControlsWithoutEcho)
{
	VampletEditor& editor = rig.open ();
	hostLog ().clear ();
	rig.controller->setParamNormalized (kParamDryWet, 0.25);
	EXPECT_FLOAT_EQ (editor.getControl (kParamDryWet)->getValue (), 0.25f);
	EXPECT_EQ (editor.getReadout (kParamDryWet)->getText (), "75%/25%");
	rig.controller->setParamNormalized (kParamPitch, 1.0);
	EXPECT_EQ (editor.getReadout (kParamPitch)->getText (), "12.00 ST");
	rig.controller->setParamNormalized (kParamReverse, 1.0);
	EXPECT_FLOAT_EQ (editor.getControl (kParamReverse)->getValue (), 1.0f);

	// The effect type picks the menu entry and rewrites the effect parameter's read-out
	// without moving that knob.
	auto* menu = static_cast<COptionMenu*> (editor.getControl (kParamFxId));
	// Effect 3/7 selects "Hipass" and 1.0 selects "Delay". With Delay chosen, the effect knob's
	// value 0.5 reads "1/8 BAR", while 0.45 in the table reads "1/8T BAR".
	rig.controller->setParamNormalized (kParamFxId, 3.0 / 7);
	EXPECT_STREQ (menu->getEntry (menu->getCurrentIndex ())->getTitle (), "Hipass");
	rig.controller->setParamNormalized (kParamFxId, 1.0);
	EXPECT_STREQ (menu->getEntry (menu->getCurrentIndex ())->getTitle (), "Delay");
	EXPECT_EQ (editor.getReadout (kParamFxParam)->getText (), "1/8 BAR");
	EXPECT_FLOAT_EQ (editor.getControl (kParamFxParam)->getValue (), 0.5f);
	EXPECT_TRUE (hostLog ().empty ());

	// Parameters without a control (bypass) change nothing in the window.
	rig.controller->setParamNormalized (kParamBypass, 1.0);
	EXPECT_TRUE (hostLog ().empty ());
}

// While the knob is pressed, a value arriving from the controller is held back. It is applied on
// mouse up, so the drag is not overridden mid-gesture.
TEST_F (Bridge, HostValueDuringADragIsShownOnceTheDragEnds)
{
	VampletEditor& editor = rig.open ();
	CView& view = *editor.getMainView ();
	const CPoint at = editor.getControl (kParamDryWet)->getViewSize ().getCenter ();
	mouse (view, EventType::MouseDown, at);
	mouse (view, EventType::MouseMove, at + CPoint (0, 20));
	rig.controller->setParamNormalized (kParamDryWet, 0.25);
	EXPECT_NE (editor.getControl (kParamDryWet)->getValue (), 0.25f) << "the hand is on the knob";
	mouse (view, EventType::MouseUp, at + CPoint (0, 20));
	EXPECT_FLOAT_EQ (editor.getControl (kParamDryWet)->getValue (), 0.25f);
	EXPECT_EQ (editor.getReadout (kParamDryWet)->getText (), "75%/25%");
}

// Hidden id 1 takes 0.5. Id 2, kParamKnobSpeed, a view size of 1.5 and a NaN view size are all
// refused, and the view size stays 0. The window keeps its 500-pixel width after a tick.
TEST_F (Bridge, HiddenValuesOutsideTheTableAreRefused)
{
	VampletEditor& editor = rig.open ();
	PluginWrapper& wrapper = editor.getPluginWrapper ();
	EXPECT_TRUE (wrapper.setHiddenParameter (1, 0.5));
	EXPECT_DOUBLE_EQ (wrapper.getHiddenParameter (1), 0.5);
	EXPECT_FALSE (wrapper.setHiddenParameter (2, 0.5));
	EXPECT_FALSE (wrapper.setHiddenParameter (kParamKnobSpeed, 1.0));
	EXPECT_FALSE (wrapper.setHiddenParameter (HiddenParameters::kViewSize, 1.5));
	EXPECT_FALSE (wrapper.setHiddenParameter (HiddenParameters::kViewSize, std::nan ("")));
	EXPECT_DOUBLE_EQ (wrapper.getHiddenParameter (HiddenParameters::kViewSize), 0.0);
	rig.tick ();
	EXPECT_EQ (rig.windowWidth (), 500);
	auto* list = static_cast<DropDown2*> (editor.getHiddenControl (HiddenParameters::kViewSize));
	EXPECT_EQ (list->getSelected (), 0);

	// Accepted and shown by the drop-down at once, applied to the window at the next tick. The
	// settings file's six-decimal 150 % shows "150%", as the window has it.
	EXPECT_TRUE (wrapper.setHiddenParameter (HiddenParameters::kViewSize, 0.333333));
	EXPECT_EQ (list->getItemName (list->getSelected ()), "150%");
	EXPECT_EQ (rig.windowWidth (), 500);
	rig.tick ();
	EXPECT_EQ (rig.windowWidth (), 750);
	EXPECT_TRUE (wrapper.setHiddenParameter (HiddenParameters::kViewSize, 2.0 / 3));
	EXPECT_EQ (list->getItemName (list->getSelected ()), "200%");
	rig.tick ();
	EXPECT_EQ (rig.windowWidth (), 1000);
}

// The name comes from the SDK host application the rig creates. A wrapper built on nullptr reports
// an empty name.
TEST_F (Bridge, HostNameIsPassedOn)
{
	VampletEditor& editor = rig.open ();
	EXPECT_EQ (editor.getPluginWrapper ().getHostName (), "My VST3 HostApplication");
	EXPECT_EQ (PluginWrapper (nullptr).getHostName (), "");
}

} // namespace
