// SPDX-License-Identifier: GPL-3.0-or-later
// The plug-in's window, whatever the plug-in format: knobs, buttons, read-outs and the effect menu
// on a 500 x 250 background, zoomed as a whole to 75, 100, 150 or 200 %, with the settings panel
// on top. It reaches the plug-in only through PluginWrapper, gets its 100 ms tick from the
// host's run loop and opens its X11 frame there too. Each format's view (VampletEditor for
// VST 3) opens and closes it, passes on the host's sizes and asks the host for new ones.
#pragma once

#include "editor/editorlisteners.h"
#include "editor/pluginwrapper.h"
#include "params/parameters.h"
#include "plugin/editorconnection.h"
#include "widgets/mybitmap.h"

#include "vstgui/lib/dragging.h"
#include "vstgui/lib/idatapackage.h"
#include "vstgui/lib/cframe.h"
#include "vstgui/lib/controls/ioptionmenulistener.h"
#include "vstgui/lib/platform/platform_x11.h"

#include <memory>
#include <array>
#include <string>

namespace VSTGUI {
class COptionMenu;
class CTextLabel;
class CViewContainer;
} // namespace VSTGUI

namespace vamplet {

class Button;
class DropDown2;
class Knob;
class PushButton;
class SettingsView;
class SimpleDisplay;

class VampletView : public VSTGUI::IControlListener,
                    public VSTGUI::IOptionMenuListener,
                    public VSTGUI::IMouseObserver,
                    public VSTGUI::IDropTarget,
                    public EditorConnection
{
public:
	static constexpr int kNumControls = 14;
	static constexpr int kNumHiddenControls = 2;
	static constexpr int kWidth = kEditorWidth;
	static constexpr int kHeight = kEditorHeight;

	explicit VampletView (std::unique_ptr<PluginWrapper> plugin);
	~VampletView () override;

	// Builds the window in a frame owned by frameOwner (whose edit calls the frame makes are
	// not used) inside the host's parent window, its X11 connection and timers on the host's
	// run loop, and zooms it to the stored view size. True when open.
	bool openView (void* parent, const VSTGUI::PlatformType& platformType,
	               VSTGUI::VSTGUIEditorInterface* frameOwner,
	               VSTGUI::SharedPointer<VSTGUI::X11::IRunLoop> runLoop);
	// Ends any open edit gesture at the host, closes the frame and lets go of the plug-in.
	void closeView ();
	// The host gave the window this width: the whole view zooms to it. False when the frame
	// already has it (or the window is closed).
	bool zoomToWidth (int width);
	VSTGUI::CFrame* viewFrame () const { return frame; }

	// Parameter controls: gestures and values go to the host (see valueChanged). Gestures reach
	// the host through controlBeginEdit/controlEndEdit only, where the editor knows the control
	// is bound to a host parameter; a format's view drops the frame's tag-only calls.
	void valueChanged (VSTGUI::CControl* control) override;
	void controlBeginEdit (VSTGUI::CControl* control) override;
	void controlEndEdit (VSTGUI::CControl* control) override;

	// The effect menu's list: a result that changes nothing (Escape, the entry already chosen)
	// is dropped, so the host sees no edit for it.
	void onOptionMenuPrePopup (VSTGUI::COptionMenu*) override {}
	void onOptionMenuPostPopup (VSTGUI::COptionMenu*) override {}
	bool onOptionMenuSetPopupResult (VSTGUI::COptionMenu* menu, VSTGUI::COptionMenu* selectedMenu,
	                                 int32_t selectedIndex) override;

	// The editor never registers as a mouse observer; these only satisfy the interface.
	void onMouseEntered (VSTGUI::CView*, VSTGUI::CFrame*) override {}
	void onMouseExited (VSTGUI::CView*, VSTGUI::CFrame*) override {}
	void onMouseEvent (VSTGUI::MouseEvent&, VSTGUI::CFrame*) override {}

	// Drop target of the main view: dropped files go to loadFromDropFile, text is ignored.
	VSTGUI::DragOperation onDragEnter (VSTGUI::DragEventData data) override;
	VSTGUI::DragOperation onDragMove (VSTGUI::DragEventData data) override;
	void onDragLeave (VSTGUI::DragEventData data) override;
	bool onDrop (VSTGUI::DragEventData data) override;
	// Dropped files have no use in this plug-in: every path is ignored.
	void loadFromDropFile (const std::string& path) {}

	// From the controller (host or editor changes): move the control without reporting back.
	void setParameter (int id, double value);
	bool setHiddenParameter (int id, double value) override;
	// The read-out text for a control, by its tag.
	std::string getControlDisplay (VSTGUI::CControl* control);

	// Asks the host for the window size of a view-size value (0, 1/3, 2/3, 1: 100, 150,
	// 200, 75 %).
	void resize (double viewSize);
	// The zoom a view-size value selects (1, 1.5, 2 or 0.75).
	static double zoomForViewSize (double viewSize);
	void processChangeResize ();
	// Selects the view-size drop-down's entry for a view-size value.
	void showViewSize (double viewSize);
	void processChangeKnob ();
	// The 100 ms tick: pending zoom, pending pitch strip, "linuxtimer" to the processor.
	void idle ();

	// Settings panel.
	void showSettings ();
	void hideSettings ();
	void setSettingsAsDefaut ();
	void resetDefaultSettings ();
	void openHelpUrl ();
	void setKnobSpeed (double) {}

	// Relays from the processor through the controller; the window shows neither.
	bool isWindowOpen () const override { return isOpen; }
	void processOscilloscope (const int8_t* bytes, int size, int channel) override {}
	void processMidiNoteFromhost (const void* records, int size) override;
	void noteOn (int note, int velocity) {}
	void noteOff (int note, int velocity) {}

	// For tests and the settings panel: what the window holds now.
	VSTGUI::CControl* getControl (int id) const;
	VSTGUI::CControl* getHiddenControl (int id) const;
	SimpleDisplay* getReadout (int paramId) const;
	VSTGUI::CViewContainer* getMainView () const { return isOpen ? mainView : nullptr; }
	SettingsView* getSettingsView () const { return isOpen ? settingsView : nullptr; }
	// The MIDI-learn row's text as drawn.
	std::string getLoopNoteText () const;
	PushButton* getSettingsButton () const { return isOpen ? settingsButton : nullptr; }
	PluginWrapper& getPluginWrapper () { return *pluginWrapper; }

protected:
	// Asks the host for a window of this size, which it answers through zoomToWidth (at once
	// or later). False when there is no host to ask.
	virtual bool requestWindowSize (int width, int height) = 0;

private:
	void createControls ();
	void createSettingsView ();
	void registerParameterListener (bool add);
	void writeReadout (int paramId);
	// One host edit gesture around a change that arrives outside a drag.
	void automate (int id, double value);

	VSTGUI::SharedPointer<MyBitmap> knobPitchPix;
	VSTGUI::SharedPointer<MyBitmap> knobPitchOffPix;
	bool changeKnob = false;
	bool isOpen = false;
	std::array<VSTGUI::CControl*, kNumControls> controls {};
	std::array<VSTGUI::CControl*, kNumHiddenControls> hiddenControls {};
	// Host parameters whose edit gesture is open (a drag in progress).
	std::array<bool, kNumControls> editing {};
	VSTGUI::CRect viewRect;
	VSTGUI::CViewContainer* mainView = nullptr;

	Knob* sizeKnob = nullptr;
	Knob* dryWetKnob = nullptr;
	Knob* paramKnob = nullptr;
	Knob* pitchKnob = nullptr;
	Button* loopButton = nullptr;
	Button* fxButton = nullptr;
	Button* reverseButton = nullptr;
	Button* freePitchButton = nullptr;
	PushButton* settingsButton = nullptr;
	VSTGUI::COptionMenu* fxMenu = nullptr;
	SimpleDisplay* sizeDisplay = nullptr;
	SimpleDisplay* dryWetDisplay = nullptr;
	SimpleDisplay* paramDisplay = nullptr;
	SimpleDisplay* pitchDisplay = nullptr;

	SettingsView* settingsView = nullptr;
	VSTGUI::CTextLabel* settingsTitle = nullptr;
	PushButton* settingsClose = nullptr;
	// The MIDI-learn row: the loop's notes, or that a learn waits for its note.
	VSTGUI::CTextLabel* loopNoteText = nullptr;
	void showLoopNote ();

	bool changeResize = false;
	VSTGUI::CFrame* frame = nullptr;
	std::unique_ptr<PluginWrapper> pluginWrapper;
	HiddenParamListener hiddenParamListener;
};

} // namespace vamplet
