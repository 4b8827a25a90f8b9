// SPDX-License-Identifier: GPL-3.0-or-later
// The settings panel over the window: view size, storing or disabling it as the default, the
// user manual.
#include "editor/artwork.h"
#include "editor/helpopener.h"
#include "editor/vampletview.h"
#include "plugin/hiddenparameters.h"
#include "plugin/settingsfile.h"
#include "widgets/dropdown2.h"
#include "widgets/pushbutton.h"
#include "widgets/settingsview.h"

#include "vstgui/lib/cframe.h"
#include "vstgui/lib/controls/ctextlabel.h"
#include "vstgui/lib/platform/linux/linuxfactory.h"
#include "vstgui/lib/platform/platformfactory.h"

#include <functional>

namespace vamplet {

using namespace VSTGUI;

namespace {

// The manual in the bundle's resources, next to the artwork.
constexpr const char* kManualFile = "manual.html";

CFontDesc* titleFont ()
{
	static const SharedPointer<CFontDesc> font = makeOwned<CFontDesc> ("TAHOMA", 23, kBoldFace);
	return font;
}

CFontDesc* headingFont ()
{
	static const SharedPointer<CFontDesc> font = makeOwned<CFontDesc> ("TAHOMA", 20);
	return font;
}

CTextLabel* label (const CRect& rect, const char* text)
{
	auto* l = new CTextLabel (rect, text);
	l->setTransparency (true);
	return l;
}

// A left-aligned caption, inset 2 pixels.
CTextLabel* caption (const CRect& rect, const char* text)
{
	auto* l = label (rect, text);
	l->setHoriAlign (kLeftText);
	l->setTextInset (CPoint (2, 0));
	return l;
}

// A push button at left, top, as large as its normal picture at 100 %.
PushButton* pushButton (VampletView* editor, CCoord left, CCoord top, CBitmap* normal,
                        CBitmap* pressed, std::function<void ()> action)
{
	auto* b = new PushButton (CRect (left, top, left + normal->getWidth (), top + normal->getHeight ()),
	                          editor, 0);
	b->setNormalPix (normal);
	b->setPressedPix (pressed);
	b->setPressAction (std::move (action));
	return b;
}

} // namespace

void VampletView::createSettingsView ()
{
	settingsView = new SettingsView (viewRect);
	settingsView->setBackgroundColor (CColor (255, 255, 255, 0));

	const CCoord titleWidth = 250;
	const CCoord left = kWidth / 2 - titleWidth / 2;
	settingsTitle =
	    label (CRect (left, 10, left + titleWidth, 10 + titleFont ()->getSize ()), "SETTINGS");
	settingsTitle->setFont (titleFont ());
	settingsView->addView (settingsTitle);

	settingsClose = pushButton (this, kWidth - 36, 6, loadArtwork ("quit.png"),
	                            loadArtwork ("quit_pressed.png"), [this] { hideSettings (); });
	settingsView->addView (settingsClose);

	settingsView->addView (pushButton (this, 12, 6, loadArtwork ("help.png", "help_1.5x.png"),
	                                   loadArtwork ("help.png", "help__1.5x.png"),
	                                   [this] { openHelpUrl (); }));

	auto logo = loadArtwork ("logo_tonegrove.png");
	auto* logoLabel =
	    new CTextLabel (CRect (24, 30, 24 + logo->getWidth (), 30 + logo->getHeight ()), nullptr, logo);
	settingsView->addView (logoLabel);

	auto* heading = caption (CRect (290, 69, 490, 101), "UI SETTINGS");
	heading->setFont (headingFont ());
	settingsView->addView (heading);
	settingsView->addView (caption (CRect (290, 102, 420, 126), "VIEW SIZE:"));

	// Made before the buttons, added after them, so its opened list covers them.
	auto* viewSize =
	    new DropDown2 (CRect (386, 102, 446, 126), &hiddenParamListener, HiddenParameters::kViewSize);
	viewSize->backgroundColor = CColor (255, 255, 255, 255);
	viewSize->textColor = CColor (0, 0, 0, 255);
	for (const char* entry : {"100%", "150%", "200%", "75%"})
		viewSize->addItem (entry, 0);
	hiddenControls[HiddenParameters::kViewSize] = viewSize;

	auto off = loadArtwork ("push_off.png");
	auto green = loadArtwork ("push_green.png");
	settingsView->addView (pushButton (this, 286, 166, off, green, [this] { setSettingsAsDefaut (); }));
	settingsView->addView (caption (CRect (312, 160, 492, 190), "SET SETTINGS AS DEFAULT"));
	settingsView->addView (pushButton (this, 286, 196, off, green, [this] { resetDefaultSettings (); }));
	settingsView->addView (caption (CRect (312, 190, 498, 220), "RESET SETTINGS TO FACTORY"));

	// MIDI learn, in the space between the view size and the storing buttons and below them:
	// the note that plays the loop, LEARN (the next note-on becomes it) and CANCEL.
	settingsView->addView (caption (CRect (290, 130, 376, 154), "LOOP NOTE:"));
	loopNoteText = caption (CRect (376, 130, 498, 154), "");
	settingsView->addView (loopNoteText);
	settingsView->addView (
	    pushButton (this, 286, 226, off, green, [this] { pluginWrapper->learnLoopNote (true); }));
	settingsView->addView (caption (CRect (312, 220, 392, 250), "LEARN"));
	settingsView->addView (
	    pushButton (this, 392, 226, off, green, [this] { pluginWrapper->learnLoopNote (false); }));
	settingsView->addView (caption (CRect (418, 220, 498, 250), "CANCEL"));
	showLoopNote ();
	settingsView->addView (viewSize);
	showViewSize (pluginWrapper->getHiddenParameter (HiddenParameters::kViewSize));

	frame->addView (settingsView);
	settingsView->setVisible (false);
}

void VampletView::showLoopNote ()
{
	if (!loopNoteText)
		return;
	const std::string text =
	    pluginWrapper->learningLoopNote () ? "PRESS A KEY..." : pluginWrapper->loopNotesText ();
	if (text != loopNoteText->getText ().getString ())
		loopNoteText->setText (text.c_str ());
}

std::string VampletView::getLoopNoteText () const
{
	return isOpen && loopNoteText ? loopNoteText->getText ().getString () : std::string ();
}

void VampletView::showSettings ()
{
	if (isOpen)
		settingsView->setVisible (true);
}

void VampletView::hideSettings ()
{
	if (isOpen)
		settingsView->setVisible (false);
}

void VampletView::setSettingsAsDefaut ()
{
	// Without a home directory there is no settings file: nothing is stored.
	SettingsFile::saveAsDefault (pluginWrapper->getHiddenParameter (HiddenParameters::kViewSize));
}

void VampletView::resetDefaultSettings ()
{
	// Back to 100 % at the next tick; the stored size stays in the file but is no longer used.
	pluginWrapper->setHiddenParameter (HiddenParameters::kViewSize, 0.0);
	SettingsFile::resetDefault ();
}

void VampletView::openHelpUrl ()
{
	const std::string resources = getPlatformFactory ().asLinuxFactory ()->getResourcePath ();
	if (!resources.empty ())
		openDocument (resources + kManualFile);
}

} // namespace vamplet
