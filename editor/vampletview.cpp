// SPDX-License-Identifier: GPL-3.0-or-later
// The window's life: construction, opening with the whole layout, closing, the zoom
// negotiation with the host and the 100 ms tick.
#include "editor/vampletview.h"

#include "editor/artwork.h"
#include "params/readouts.h"
#include "params/parameters.h"
#include "plugin/hiddenparameters.h"
#include "resources/artwork_catalog.h"
#include "widgets/button.h"
#include "widgets/knob.h"
#include "widgets/mybitmap.h"
#include "widgets/pushbutton.h"
#include "widgets/settingsview.h"
#include "widgets/simpledisplay.h"

#include "vstgui/lib/cframe.h"
#include "vstgui/lib/controls/coptionmenu.h"
#include "vstgui/lib/cvstguitimer.h"

#include <cmath>
#include <cstdlib>
#include <cstdint>

namespace vamplet {

using namespace VSTGUI;

namespace {

using art::kButtonFrames;
using art::kKnobFrames;

// Fonts are shared by every window of the process.
CFontDesc* readoutFont ()
{
	static const SharedPointer<CFontDesc> font = makeOwned<CFontDesc> ("Tahoma", 13);
	return font;
}

CFontDesc* menuFont ()
{
	static const SharedPointer<CFontDesc> font = makeOwned<CFontDesc> ("Tahoma", 17);
	return font;
}

} // namespace

VampletView::VampletView (std::unique_ptr<PluginWrapper> plugin)
: viewRect (0, 0, kWidth, kHeight)
, pluginWrapper (std::move (plugin))
, hiddenParamListener (pluginWrapper.get ())
{
	// The filters' noise term draws from the C library's generator.
	std::srand (static_cast<unsigned> (reinterpret_cast<uintptr_t> (this)));
}

// A format's view closes the window in its own destructor, while it can still answer.
VampletView::~VampletView () = default;

bool VampletView::openView (void* parent, const PlatformType& platformType, VSTGUIEditorInterface* frameOwner,
                            SharedPointer<X11::IRunLoop> runLoop)
{
	if (isOpen)
		return true;
	pluginWrapper->attach (this);
	artworkUserOpened ();

	// The pitch knob's two strips stay with the editor; the knob is made with its own copy of
	// the free-pitch strip.
	knobPitchPix = loadArtwork ("knob_pitch.png");
	knobPitchOffPix = loadArtwork ("knob_pitch_off.png");

	frame = new CFrame (viewRect, frameOwner);
	auto background = loadArtwork ("background.png");
	mainView = new CViewContainer (viewRect);
	mainView->setBackground (background);
	mainView->setDropTarget (this);

	createControls ();

	frame->addView (mainView);
	createSettingsView ();

	// VSTGUI's X11 frame registers its connection and timers with the host's run loop.
	X11::FrameConfig config;
	config.runLoop = std::move (runLoop);
	frame->open (parent, platformType, &config);

	isOpen = true;
	resize (pluginWrapper->getHiddenParameter (HiddenParameters::kViewSize));
	// Hidden ID 11 lies outside the hidden table: this reads 0 and sets nothing.
	setKnobSpeed (pluginWrapper->getHiddenParameter (kParamKnobSpeed));
	changeKnob = true;
	return true;
}

void VampletView::createControls ()
{
	struct KnobRow
	{
		Knob** knob;
		SimpleDisplay** readout;
		CRect rect, readoutRect;
		int tag;
		const char* strip;
	};
	// The read-outs sit under their knobs, 113 pixels apart.
	const KnobRow knobs[] = {
	    {&sizeKnob,
	     &sizeDisplay,
	     {40, 54, 126, 124},
	     {24, 124, 137, 144},
	     kParamLoopSize,
	     "knob_size.png"},
	    {&dryWetKnob,
	     &dryWetDisplay,
	     {150, 54, 236, 124},
	     {137, 124, 250, 144},
	     kParamDryWet,
	     "knob_dry.png"},
	    {&paramKnob,
	     &paramDisplay,
	     {260, 54, 346, 124},
	     {250, 124, 363, 144},
	     kParamFxParam,
	     "knob_param.png"},
	    {&pitchKnob,
	     &pitchDisplay,
	     {372, 54, 456, 124},
	     {363, 124, 476, 144},
	     kParamPitch,
	     "knob_pitch.png"},
	};
	for (const KnobRow& row : knobs)
	{
		auto strip = loadArtwork (row.strip);
		auto* knob = new Knob (row.rect, this, row.tag, strip, kKnobFrames);
		knob->setSteps (kParams[row.tag].steps);
		knob->setValue (static_cast<float> (pluginWrapper->getParameter (row.tag)));
		controls[row.tag] = knob;
		mainView->addView (knob);
		*row.knob = knob;
	}
	for (const KnobRow& row : knobs)
	{
		auto* display = new SimpleDisplay (row.readoutRect, *row.knob);
		display->font = readoutFont ();
		display->fontColor = CColor (0, 0, 0, 255);
		display->setText (getControlDisplay (*row.knob));
		mainView->addView (display);
		*row.readout = display;
	}

	struct ButtonRow
	{
		Button** button;
		CRect rect;
		int tag;
		const char* strip;
	};
	const ButtonRow buttons[] = {
	    {&loopButton, {52, 146, 102, 180}, kParamLoop, "push_loop.png"},
	    {&fxButton, {110, 146, 160, 180}, kParamFxOn, "push_fx.png"},
	    {&reverseButton, {330, 146, 380, 180}, kParamReverse, "push_rev.png"},
	    {&freePitchButton, {386, 146, 436, 180}, kParamFreePitch, "push_pitch.png"},
	};
	for (const ButtonRow& row : buttons)
	{
		auto* button = new Button (row.rect, this, row.tag);
		button->toggle = true;
		button->setButtonPix (loadArtwork (row.strip), kButtonFrames);
		button->setValue (static_cast<float> (pluginWrapper->getParameter (row.tag)));
		controls[row.tag] = button;
		mainView->addView (button);
		*row.button = button;
	}

	settingsButton = new PushButton (CRect (426, 200, 458, 232), this, 0);
	auto burger = loadArtwork ("burger_menu.png");
	settingsButton->setNormalPix (burger);
	settingsButton->setPressedPix (burger);
	settingsButton->setPressAction ([this] { showSettings (); });
	mainView->addView (settingsButton);

	fxMenu = new COptionMenu (CRect (172, 150, 314, 175), this, kParamFxId);
	fxMenu->setTransparency (true);
	fxMenu->setFont (menuFont ());
	fxMenu->setHoriAlign (kCenterText);
	fxMenu->setFontColor (CColor (222, 222, 222, 255));
	for (const char* entry : kEffectMenuEntries)
		fxMenu->addEntry (entry);
	fxMenu->registerOptionMenuListener (this);
	// The menu holds an entry index; it rounds to the nearest entry.
	fxMenu->setValue (static_cast<float> (pluginWrapper->getParameter (kParamFxId) * kEffectIndexScale));
	controls[kParamFxId] = fxMenu;
	mainView->addView (fxMenu);
}

void VampletView::closeView ()
{
	if (!isOpen)
		return;
	isOpen = false;
	changeResize = false;
	// A drag cut short by the closing window still ends its gesture at the host.
	for (int id = 0; id < kNumControls; ++id)
		if (editing[id])
		{
			editing[id] = false;
			pluginWrapper->endEdit (id);
		}
	if (frame)
	{
		if (frame->getNbReference () == 1)
			frame->close ();
		else
			frame->forget ();
		frame = nullptr;
	}
	knobPitchPix = nullptr;
	knobPitchOffPix = nullptr;
	artworkUserClosed ();
	mainView = nullptr;
	settingsView = nullptr;
	loopNoteText = nullptr;
	pluginWrapper->detach ();
}

CControl* VampletView::getControl (int id) const
{
	return isOpen && id >= 0 && id < kNumControls ? controls[id] : nullptr;
}

CControl* VampletView::getHiddenControl (int id) const
{
	return isOpen && id >= 0 && id < kNumHiddenControls ? hiddenControls[id] : nullptr;
}

SimpleDisplay* VampletView::getReadout (int paramId) const
{
	if (!isOpen)
		return nullptr;
	switch (paramId)
	{
		case kParamLoopSize:
			return sizeDisplay;
		case kParamDryWet:
			return dryWetDisplay;
		case kParamFxParam:
			return paramDisplay;
		case kParamPitch:
			return pitchDisplay;
		default:
			return nullptr;
	}
}

namespace {

// The view size's four steps, in the drop-down's order: 100, 150, 200 and 75 %.
constexpr double kZooms[] = {1.0, 1.5, 2.0, 0.75};
constexpr int kLastZoom = 3;

// The step a view-size value selects: k = trunc(v * 4), held to 0..3, so 1/3, 2/3 and 1 (and
// their six-decimal forms in the settings file) land on 150, 200 and 75 %.
int zoomStep (double viewSize)
{
	const double k = viewSize * 4.0;
	if (!(k >= 1.0))
		return 0;
	return k >= kLastZoom ? kLastZoom : static_cast<int> (k);
}

} // namespace

double VampletView::zoomForViewSize (double viewSize)
{
	return kZooms[zoomStep (viewSize)];
}

void VampletView::resize (double viewSize)
{
	if (!frame)
		return;
	const double factor = zoomForViewSize (viewSize);
	// The host answers with the size it gives, which zooms the frame.
	requestWindowSize (static_cast<int> (viewRect.getWidth () * factor),
	                   static_cast<int> (viewRect.getHeight () * factor));
	if (!frame)
		return;
	const double zoom = frame->getZoom ();
	if (static_cast<int> (viewRect.getWidth () * zoom) != static_cast<int> (frame->getWidth ()))
		frame->setSize (viewRect.getWidth () * zoom, frame->getHeight ());
}

bool VampletView::zoomToWidth (int width)
{
	if (!frame || width == static_cast<int> (frame->getWidth ()))
		return false;
	// The zoom follows the width alone; the pictures get their variant for it first.
	const double zoom = width / viewRect.getWidth ();
	provideArtworkScale (zoom);
	frame->setZoom (zoom);
	return true;
}

void VampletView::processChangeResize ()
{
	changeResize = false;
	const double viewSize = pluginWrapper->getHiddenParameter (HiddenParameters::kViewSize);
	resize (viewSize);
	showViewSize (viewSize);
}

void VampletView::showViewSize (double viewSize)
{
	// The drop-down truncates (entries - 1) x value, which would show "100%" for the settings
	// file's 0.333333 while the window is at 150 %: it is given the exact value of the entry
	// whose zoom the window has.
	// Called only while the window is built or open, when the entry holds the live drop-down.
	if (CControl* dropDown = hiddenControls[HiddenParameters::kViewSize])
		dropDown->setValue (static_cast<float> (zoomStep (viewSize)) / kLastZoom);
}

void VampletView::processChangeKnob ()
{
	changeKnob = false;
	if (!pitchKnob)
		return;
	// Free pitch counts as on from 0.5.
	const bool freePitch = pluginWrapper->getParameter (kParamFreePitch) >= 0.5;
	pitchKnob->setKnobPix (freePitch ? knobPitchPix : knobPitchOffPix, kKnobFrames);
	pitchKnob->setDirty ();
}

void VampletView::idle ()
{
	if (!isOpen)
		return;
	if (changeResize)
		processChangeResize ();
	if (changeKnob)
		processChangeKnob ();
	pluginWrapper->sendIntMessage ("linuxtimer", 1);
	showLoopNote ();
}

} // namespace vamplet
