// SPDX-License-Identifier: GPL-3.0-or-later
// The window as a host sees it: opening with the layout and the saved size, the zoom
// negotiation, the tick, closing and reopening, two windows at once.
#include "editor_rig.h"

#include "params/paramids.h"
#include "plugin/hiddenparameters.h"
#include "tests/support/testhome.h"
#include "widgets/dropdown2.h"
#include "widgets/knob.h"
#include "widgets/pushbutton.h"
#include "widgets/settingsview.h"
#include "widgets/simpledisplay.h"

#include "vstgui/lib/cframe.h"
#include "vstgui/lib/controls/coptionmenu.h"

#include <gtest/gtest.h>

#include <iterator>

using namespace vamplet;
using namespace vamplet::test;
using namespace Steinberg;
using namespace VSTGUI;

namespace {

// Each test gets its own TestHome; the opening-size tests write the settings file through it
// before the rig opens a window.
class Editor : public testing::Test
{
protected:
	TestHome home;
};

// A null bitmap gives an empty name, so a missing picture fails the comparison with a file name
// instead of dereferencing null.
std::string bitmapName (CBitmap* bitmap)
{
	return bitmap ? bitmap->getResourceDescription ().u.name : "";
}

// How many pictures a bitmap carries: its 100 % one and the variants.
size_t pictures (CBitmap* bitmap)
{
	// Counts the pictures by walking the bitmap's own iteration range; a null bitmap counts as 0.
	return bitmap ? static_cast<size_t> (std::distance (bitmap->begin (), bitmap->end ())) : 0;
}

TEST_F (Editor, OpensWithTheWholeLayoutAndTheControllersValues)
{
	EditorRig rig;
	// The values are set before the window exists, so the controls must take them from the
	// controller when it opens, not from later updates.
	rig.controller->setParamNormalized (kParamDryWet, 0.25);
	rig.controller->setParamNormalized (kParamLoop, 1.0);
	VampletEditor& editor = rig.open ();

	struct Expected
	{
		int tag;
		CRect rect;
	};
	const Expected layout[] = {
	    {kParamLoopSize, {40, 54, 126, 124}},  {kParamDryWet, {150, 54, 236, 124}},
	    {kParamFxParam, {260, 54, 346, 124}},  {kParamPitch, {372, 54, 456, 124}},
	    {kParamLoop, {52, 146, 102, 180}},     {kParamFxOn, {110, 146, 160, 180}},
	    {kParamReverse, {330, 146, 380, 180}}, {kParamFreePitch, {386, 146, 436, 180}},
	    {kParamFxId, {172, 150, 314, 175}},
	};
	// Walks every control id and counts the ones the editor made; exactly 9 means nothing exists
	// beyond the layout table below.
	int present = 0;
	for (int id = 0; id < VampletEditor::kNumControls; ++id)
		present += editor.getControl (id) != nullptr;
	EXPECT_EQ (present, 9);
	for (const Expected& e : layout)
	{
		CControl* control = editor.getControl (e.tag);
		ASSERT_NE (control, nullptr) << e.tag;
		EXPECT_EQ (control->getViewSize (), e.rect) << e.tag;
		EXPECT_EQ (control->getTag (), e.tag);
		// Each control shows the controller's normalized value; for example, dry/wet reads 0.25
		// and loop reads 1.0.
		EXPECT_FLOAT_EQ (control->getValue (),
		                 static_cast<float> (rig.controller->getParamNormalized (e.tag)))
		    << e.tag;
	}
	// A dry/wet of 0.25 reads dry first, then wet: 75% dry, 25% wet.
	EXPECT_EQ (editor.getReadout (kParamDryWet)->getText (), "75%/25%");
	EXPECT_EQ (editor.getReadout (kParamLoopSize)->getText (), "1 BAR");
	EXPECT_EQ (editor.getReadout (kParamPitch)->getText (), "0.00 ST");
	EXPECT_EQ (editor.getReadout (kParamFxParam)->getText (), "50%");
	EXPECT_EQ (editor.getReadout (kParamDryWet)->getViewSize (), CRect (137, 124, 250, 144));
	EXPECT_EQ (editor.getSettingsButton ()->getViewSize (), CRect (426, 200, 458, 232));

	// At 100 % a bitmap holds its 100 % picture only; its finer variants are decoded when a
	// window first zooms there.
	auto* knob = dynamic_cast<Knob*> (editor.getControl (kParamLoopSize));
	ASSERT_NE (knob, nullptr);
	EXPECT_EQ (pictures (knob->getKnobPix ()), 1u);
	EXPECT_EQ (bitmapName (editor.getMainView ()->getBackground ()), "background.png");
	EXPECT_EQ (pictures (editor.getMainView ()->getBackground ()), 1u);

	auto* menu = dynamic_cast<COptionMenu*> (editor.getControl (kParamFxId));
	ASSERT_NE (menu, nullptr);
	// The effect menu holds 8 entries, so index 7 is the last one.
	ASSERT_EQ (menu->getNbEntries (), 8);
	EXPECT_STREQ (menu->getEntry (1)->getTitle (), "BitCrush");
	EXPECT_STREQ (menu->getEntry (7)->getTitle (), "Delay");

	// The settings panel starts hidden; the settings button shows it, twice is still shown.
	ASSERT_NE (editor.getSettingsView (), nullptr);
	EXPECT_FALSE (editor.getSettingsView ()->isVisible ());
	// A second showSettings while the panel is shown must leave it shown, not toggle it back.
	editor.showSettings ();
	editor.showSettings ();
	EXPECT_TRUE (editor.getSettingsView ()->isVisible ());
	editor.hideSettings ();
	EXPECT_FALSE (editor.getSettingsView ()->isVisible ());
}

// The size the window opens at, from the view size the settings file holds.
struct OpeningSize
{
	// Written verbatim as the value of the size= key in the [Plugin] group.
	const char* storedSize; // nullptr: no settings file
	int width, height;
	const char* shown; // the view-size drop-down's entry
};

class EditorOpeningSize : public Editor,
                          public testing::WithParamInterface<OpeningSize>
{
};

TEST_P (EditorOpeningSize, HostWindowTakesTheSavedSize)
{
	const OpeningSize& c = GetParam ();
	// Without a stored size no file is written, and the window opens at the default 100%.
	if (c.storedSize)
		home.write (".tonegrove/Vamplet/Vamplet.conf",
		            std::string ("[Plugin]\nactive=1.000000\nsize=") + c.storedSize + "\n");
	EditorRig rig;
	// A view that is never opened reports 500 x 250 for every stored size, so the saved size takes
	// effect only when the window opens.
	ViewRect before;
	IPlugView* probe = rig.controller->createView ("editor");
	ASSERT_NE (probe, nullptr);
	probe->getSize (&before);
	probe->release ();
	EXPECT_EQ (before.getWidth (), 500);
	EXPECT_EQ (before.getHeight (), 250);

	VampletEditor& editor = rig.open ();
	EXPECT_EQ (rig.windowWidth (), c.width);
	EXPECT_EQ (rig.windowHeight (), c.height);
	ViewRect size;
	editor.getSize (&size);
	EXPECT_EQ (size.getWidth (), c.width);
	EXPECT_EQ (size.getHeight (), c.height);
	// The view-size hidden control is taken to be a DropDown2; its selected entry name must match
	// the stored size.
	auto* list = static_cast<DropDown2*> (editor.getHiddenControl (HiddenParameters::kViewSize));
	EXPECT_EQ (list->getItemName (list->getSelected ()), c.shown);
}

// The stored value maps as 0 to 100%, 1/3 to 150%, 2/3 to 200% and 1 to 75%. At 75% the height is
// 250 x 0.75 = 187.5, shown as 187.
INSTANTIATE_TEST_SUITE_P (SavedSizes, EditorOpeningSize,
                          testing::Values (OpeningSize {nullptr, 500, 250, "100%"},
                                           OpeningSize {"0.333333", 750, 375, "150%"},
                                           OpeningSize {"0.666667", 1000, 500, "200%"},
                                           OpeningSize {"1.000000", 375, 187, "75%"}));

TEST_F (Editor, ViewSizeChoiceResizesTheHostWindowAtTheNextTick)
{
	EditorRig rig;
	VampletEditor& editor = rig.open ();
	editor.showSettings ();
	struct Case
	{
		int entry;
		double viewSize;
		int width, height;
	};
	// The entries are visited as 1, 2, 3, 0, so each step changes the size and the last step
	// returns to 100%. The stored value is entry / 3.
	for (const Case& c : {Case {1, 1.0 / 3, 750, 375}, Case {2, 2.0 / 3, 1000, 500},
	                      Case {3, 1.0, 375, 187}, Case {0, 0.0, 500, 250}})
	{
		const int widthBefore = rig.windowWidth ();
		chooseViewSize (editor, c.entry);
		// Hidden parameter 0 holds the choice at once, while the window keeps its width until the
		// next tick.
		EXPECT_FLOAT_EQ (static_cast<float> (rig.controller->getHiddenParameters ().getParamValue (0)),
		                 static_cast<float> (c.viewSize));
		EXPECT_EQ (rig.windowWidth (), widthBefore) << "resized before the tick";
		rig.tick ();
		EXPECT_EQ (rig.windowWidth (), c.width) << c.entry;
		EXPECT_EQ (rig.windowHeight (), c.height) << c.entry;
		// The frame's zoom is the window width over 500; for example, 750 / 500 = 1.5.
		EXPECT_NEAR (editor.getFrame ()->getZoom (), c.width / 500.0, 1e-9);
	}
	// The view size is the window's own: the host saw no parameter edit.
	EXPECT_TRUE (rig.handler->log.empty ());
}

// Only the width drives the zoom: a host size of 500 wide but 400 high is refused, and so is a
// null rect. Neither changes the zoom or the 250 height.
TEST_F (Editor, SameWidthFromTheHostIsRefusedAndChangesNothing)
{
	EditorRig rig;
	VampletEditor& editor = rig.open ();
	ViewRect sameWidth (0, 0, 500, 400);
	EXPECT_EQ (editor.onSize (&sameWidth), kResultFalse);
	EXPECT_EQ (editor.onSize (nullptr), kResultFalse);
	EXPECT_DOUBLE_EQ (editor.getFrame ()->getZoom (), 1.0);
	ViewRect size;
	editor.getSize (&size);
	EXPECT_EQ (size.getHeight (), 250);

	// A host width of 1000 is accepted and gives 1000 / 500 = 2.0 zoom.
	ViewRect wider (0, 0, 1000, 500);
	EXPECT_EQ (editor.onSize (&wider), kResultOk);
	EXPECT_DOUBLE_EQ (editor.getFrame ()->getZoom (), 2.0);
}

TEST_F (Editor, TickSendsLinuxTimerOnlyWhileOpen)
{
	EditorRig rig;
	VampletEditor& editor = rig.open ();
	// Opening already runs one tick, so at least one "linuxtimer" message has reached the
	// processor.
	const int afterOpen = rig.processor->ticks;
	EXPECT_GE (afterOpen, 1);
	rig.tick ();
	rig.tick ();
	EXPECT_EQ (rig.processor->ticks, afterOpen + 2);
	// The editor's own close and idle stop its ticks even though the rig's window still exists and
	// the loop keeps running.
	editor.close ();
	editor.idle ();
	rig.tick ();
	EXPECT_EQ (rig.processor->ticks, afterOpen + 2);
	// The rig's close must unregister every timer the window added to the shared loop.
	rig.close ();
	// Nothing of the window stays registered with the host's loop.
	EXPECT_EQ (rig.hostLoop->loop->timerCount (), 0u);
	rig.tick ();
	EXPECT_EQ (rig.processor->ticks, afterOpen + 2);
}

TEST_F (Editor, FreePitchOffSwapsThePitchStripAtTheNextTick)
{
	EditorRig rig;
	VampletEditor& editor = rig.open ();
	auto* pitch = dynamic_cast<Knob*> (editor.getControl (kParamPitch));
	ASSERT_NE (pitch, nullptr);
	rig.controller->setParamNormalized (kParamPitch, 0.75);
	// The strip follows the free-pitch switch only at a tick, not when the parameter changes.
	EXPECT_EQ (bitmapName (pitch->getKnobPix ()), "knob_pitch.png");

	rig.controller->setParamNormalized (kParamFreePitch, 0.0);
	EXPECT_EQ (bitmapName (pitch->getKnobPix ()), "knob_pitch.png");
	rig.tick ();
	EXPECT_EQ (bitmapName (pitch->getKnobPix ()), "knob_pitch_off.png");
	// Swapping the strip keeps the knob's value.
	EXPECT_FLOAT_EQ (pitch->getValue (), 0.75f);

	// Exactly 0.5 counts as on.
	rig.controller->setParamNormalized (kParamFreePitch, 0.5);
	rig.tick ();
	EXPECT_EQ (bitmapName (pitch->getKnobPix ()), "knob_pitch.png");
}

TEST_F (Editor, CloseIsSafeTwiceAndReopeningShowsCurrentValues)
{
	EditorRig rig;
	// Closing a view that was never opened must not fail.
	IPlugView* unopened = rig.controller->createView ("editor");
	static_cast<VampletEditor*> (unopened)->close ();
	unopened->release ();

	VampletEditor& editor = rig.open ();
	editor.close ();
	editor.close ();
	// After close the controls are gone, and a hidden-parameter change is refused with false.
	EXPECT_EQ (editor.getControl (kParamDryWet), nullptr);
	EXPECT_FALSE (editor.setHiddenParameter (0, 0.5));
	rig.close ();

	// Changed while no window is open: the next window shows it.
	rig.controller->setParamNormalized (kParamDryWet, 0.25);
	// A normalized 6/7 selects effect index 6, which the menu shows as the value 6.0. The FxParam
	// readout text follows the chosen effect.
	rig.controller->setParamNormalized (kParamFxId, 6.0 / 7);
	VampletEditor& again = rig.open ();
	EXPECT_FLOAT_EQ (again.getControl (kParamDryWet)->getValue (), 0.25f);
	EXPECT_EQ (again.getReadout (kParamDryWet)->getText (), "75%/25%");
	EXPECT_FLOAT_EQ (again.getControl (kParamFxId)->getValue (), 6.0f);
	EXPECT_EQ (again.getReadout (kParamFxParam)->getText (), "400 m");
	rig.controller->setParamNormalized (kParamDryWet, 0.5);
	EXPECT_EQ (again.getReadout (kParamDryWet)->getText (), "50%/50%");
}

TEST_F (Editor, TwoInstancesKeepTheirOwnWindows)
{
	// One host, one UI loop for both windows, as VSTGUI expects of a process.
	EditorRig first;
	// The second rig is given the first one's loop, so both windows register on one RunLoop.
	EditorRig second (first.hostLoop);
	VampletEditor& a = first.open ();
	VampletEditor& b = second.open ();
	first.controller->setParamNormalized (kParamDryWet, 0.25);
	EXPECT_EQ (a.getReadout (kParamDryWet)->getText (), "75%/25%");
	// The second instance keeps its own dry/wet of 0, read as 0% dry and 100% wet.
	EXPECT_EQ (b.getReadout (kParamDryWet)->getText (), "0%/100%");
	first.tick ();
	second.tick ();
	first.close ();
	second.controller->setParamNormalized (kParamDryWet, 0.75);
	EXPECT_EQ (b.getReadout (kParamDryWet)->getText (), "25%/75%");
	// Once the first window closes, a tick reaches only the second instance's processor.
	const int firstTicks = first.processor->ticks, secondTicks = second.processor->ticks;
	second.tick ();
	EXPECT_EQ (first.processor->ticks, firstTicks);
	EXPECT_EQ (second.processor->ticks, secondTicks + 1);
}

TEST_F (Editor, CreateViewAnswersOnlyTheEditorName)
{
	EditorRig rig;
	IPlugView* view = rig.controller->createView ("editor");
	ASSERT_NE (view, nullptr);
	ViewRect size;
	EXPECT_EQ (view->getSize (&size), kResultOk);
	EXPECT_EQ (size.left, 0);
	EXPECT_EQ (size.top, 0);
	EXPECT_EQ (size.right, 500);
	EXPECT_EQ (size.bottom, 250);
	EXPECT_EQ (view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID), kResultTrue);
	view->release ();
	// The name match is exact and case-sensitive; an empty or null name also gives no view.
	for (const char* other : {"Editor", "editor2", ""})
		EXPECT_EQ (rig.controller->createView (other), nullptr) << other;
	EXPECT_EQ (rig.controller->createView (nullptr), nullptr);
}

} // namespace

// The pictures are decoded once per process and only at the scales a window has needed: two
// windows share them, a zoom to 150 % or 200 % adds that variant to every picture before the
// window draws at it, and the last window to close releases them.
TEST_F (Editor, WindowsShareTheirPicturesAndDecodeOnlyTheScalesInUse)
{
	// One loop is made up front and given to both rigs rather than taken from the first.
	auto sharedLoop = std::make_shared<HostLoop> ();
	EditorRig first (sharedLoop), second (sharedLoop);
	VampletEditor& a = first.open ();
	VampletEditor& b = second.open ();
	auto strip = [] (VampletEditor& e) {
		return dynamic_cast<Knob*> (e.getControl (kParamLoopSize))->getKnobPix ();
	};
	// Both windows hold the same bitmap objects, comparing pointers, not names.
	EXPECT_EQ (strip (a), strip (b));
	EXPECT_EQ (a.getMainView ()->getBackground (), b.getMainView ()->getBackground ());
	EXPECT_EQ (pictures (strip (a)), 1u);
	// Entry 1 is 150%. After the tick every shared picture carries a second variant, including the
	// background of window b, which stays at 100%.
	chooseViewSize (a, 1); // 150 %
	first.tick ();
	EXPECT_EQ (first.windowWidth (), 750);
	EXPECT_EQ (pictures (strip (a)), 2u);
	EXPECT_EQ (pictures (b.getMainView ()->getBackground ()), 2u);
	chooseViewSize (a, 2); // 200 %
	first.tick ();
	// Moving to 200% adds a third picture, seen through the second window's strip.
	EXPECT_EQ (pictures (strip (b)), 3u);
	// Closing the last window releases the shared pictures, so the next open decodes them anew.
	first.close ();
	second.close ();
	// Released with the last window: opened again at the 200 % it was left at, the pictures are
	// decoded anew at 100 % and 200 % only.
	EXPECT_EQ (pictures (strip (first.open ())), 2u);
}
