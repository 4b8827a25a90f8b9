// SPDX-License-Identifier: GPL-3.0-or-later
// The LV2 plug-in's window: the format-neutral VampletView embedded in the host's X11 parent
// window (ui:parent). An LV2 host gives the window no run loop, so VSTGUI's X11 connection and
// timers run in the idle interface (IdleRunLoop), which also drives the window's 100 ms tick.
//
// The window reaches the plug-in only through its ports: an edit writes the control port's value
// (in the port's own units, lv2/ports.h) with the host's write function, and every port value the
// host reports moves its control without being written back. The view size lives in the window
// for the session, starting from the settings file's default as a fresh VST 3 window does; a new
// size is asked of the host through ui:resize, and a size the host sets through the window's
// ui:resize interface is taken to the nearest of the view's zooms.
//
// MIDI learn goes through the atom ports as patch messages (lv2/ports.h): LEARN and CANCEL set
// the plug-in's learn switch, the window asks for the learn state when it opens, and the
// plug-in's notify port tells it whether a learn waits and which notes play the loop. Without
// the host's URID map there is no way to write them: the learn row says it is unavailable.
#include "lv2/atomreader.h"
#include "lv2/ports.h"
#include "lv2/ui/idlerunloop.h"

#include "editor/pluginwrapper.h"
#include "editor/vampletview.h"
#include "params/notenames.h"
#include "params/parameters.h"
#include "plugin/hiddenparameters.h"
#include "plugin/settingsfile.h"

#include "vstgui/lib/cframe.h"
#include "vstgui/lib/platform/iplatformframe.h"
#include "vstgui/lib/platform/linux/linuxfactory.h"
#include "vstgui/lib/platform/platformfactory.h"
#include "vstgui/lib/vstguiinit.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/patch/patch.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <dlfcn.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace vamplet::lv2 {

namespace {

using namespace VSTGUI;

// VSTGUI and the run loop every window of the process shares: VSTGUI's X11 platform keeps one
// connection and the run loop of the first frame for all frames, so whichever window the host
// idles services them all. Set up with the first window, ended with the last.
int gOpenWindows = 0;
SharedPointer<IdleRunLoop> gRunLoop;

void windowOpened (const char* bundlePath)
{
	if (gOpenWindows++ > 0)
		return;
	// VSTGUI takes the handle of the module that holds it: this shared object.
	Dl_info info {};
	void* module = nullptr;
	if (dladdr (reinterpret_cast<void*> (&windowOpened), &info) && info.dli_fname)
		module = dlopen (info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
	VSTGUI::init (module);
	if (module)
		dlclose (module);
	std::string resources = bundlePath ? bundlePath : "";
	if (!resources.empty () && resources.back () != '/')
		resources += '/';
	getPlatformFactory ().asLinuxFactory ()->setResourcePath (resources + "Resources/");
	gRunLoop = makeOwned<IdleRunLoop> ();
}

void windowClosed ()
{
	if (--gOpenWindows > 0)
		return;
	gRunLoop = nullptr;
	VSTGUI::exit ();
}

// The view size's values for the four zooms, as the settings panel's drop-down holds them:
// 100 %, 150 %, 200 %, 75 %.
constexpr double kViewSizes[] = {0.0, 1.0 / 3.0, 2.0 / 3.0, 1.0};
constexpr double kZooms[] = {1.0, 1.5, 2.0, 0.75};

// The plug-in behind the window's façade: its control ports.
class PortBackend : public PluginBackend
{
public:
	PortBackend (LV2UI_Write_Function write, LV2UI_Controller controller, const LV2UI_Touch* touch,
	             const LV2_URID_Map* map)
	: write (write), controller (controller), touch (touch)
	{
		for (int id = 0; id < kNumEngineParams; ++id)
			values[id] = kParams[id].startValue;
		SettingsFile::read (hidden);
		if (map)
		{
			urids.map (*map);
			lv2_atom_forge_init (&forge, const_cast<LV2_URID_Map*> (map));
			canLearn = true;
		}
	}

	// Asks the plug-in for its learn state, once: from the first idle call on, when the host
	// takes the window's writes.
	void askLearnState ()
	{
		if (canLearn && !asked)
			sendPatch (false, false);
		asked = true;
	}

	// An event from the plug-in's notify port: the learn switch or the loop's notes.
	void notifyEvent (uint32_t index, uint32_t size, uint32_t format, const void* buffer)
	{
		if (!canLearn || index != static_cast<uint32_t> (kPortNotify) || format != urids.atomEventTransfer ||
		    size < sizeof (LV2_Atom))
			return;
		const auto* atom = static_cast<const LV2_Atom*> (buffer);
		if (atom->size > size - sizeof (LV2_Atom) ||
		    (atom->type != urids.atomObject && atom->type != urids.atomBlank))
			return;
		const auto* object = reinterpret_cast<const LV2_Atom_Object*> (atom);
		if (object->body.otype != urids.patchSet)
			return;
		const LV2_Atom* property = nullptr;
		const LV2_Atom* value = nullptr;
		lv2_atom_object_get (object, urids.patchProperty, &property, urids.patchValue, &value, 0);
		if (!property || !value || property->type != urids.atomUrid || property->size < sizeof (LV2_URID))
			return;
		const LV2_URID key = reinterpret_cast<const LV2_Atom_URID*> (property)->body;
		if (key == urids.learning && value->type == urids.atomBool && value->size >= sizeof (int32_t))
			learning = reinterpret_cast<const LV2_Atom_Bool*> (value)->body != 0;
		else if (key == urids.loopNotes && value->type == urids.atomChunk)
		{
			const auto* notes = reinterpret_cast<const uint8_t*> (value + 1);
			notesText.clear ();
			for (uint32_t i = 0; i < value->size && i < 128; ++i)
			{
				if (!notesText.empty ())
					notesText += "  ";
				notesText += midiNoteText (notes[i]);
			}
		}
	}

	// A control port's value from the host: the parameter takes it, and the open window shows
	// it unless the user is dragging that control (the host echoes the values it was written,
	// late, and the drag's own values are newer).
	void portEvent (uint32_t index, float plain)
	{
		const int k = static_cast<int> (index) - kFirstParameterPort;
		if (k < 0 || k >= kNumControlPorts)
			return;
		const ControlPort port = controlPort (k);
		double normalised = 0.0;
		if (!normalisedFromPort (port, plain, &normalised) || editing[port.paramId])
			return;
		values[port.paramId] = normalised;
		if (view)
			view->setParameter (port.paramId, normalised);
	}

	double getParameter (int id) const override { return inRange (id) ? values[id] : 0.0; }

	bool setParameterAutomated (int id, double value) override
	{
		const int k = inRange (id) ? portOfParam (id) : -1;
		if (k < 0 || std::isnan (value))
			return false;
		values[id] = value;
		const float plain = portFromNormalised (controlPort (k), value);
		write (controller, static_cast<uint32_t> (kFirstParameterPort + k), sizeof (float), 0, &plain);
		return true;
	}

	void beginEdit (int id) override { gesture (id, true); }
	void endEdit (int id) override { gesture (id, false); }

	double getHiddenParameter (int id) const override { return hidden.getParamValue (id); }

	bool setHiddenParameter (int id, double value) override
	{
		if (!hidden.setParamValue (id, value))
			return false;
		if (view)
			view->setHiddenParameter (id, value);
		return true;
	}

	std::string loopNotesText () const override { return canLearn ? notesText : "UNAVAILABLE"; }
	bool learningLoopNote () const override { return learning; }
	std::string getHostName () const override { return {}; }

	// Of the window's messages to the processor only MIDI learn's has a way there; the plug-in
	// needs no tick from the window.
	void sendIntMessage (const std::string& id, int64_t value) override
	{
		if (id == "midilearn" && canLearn)
		{
			// The window shows the learn at once, as the VST 3 processor has it do.
			learning = value != 0;
			sendPatch (true, value != 0);
		}
	}
	void sendBinaryMessage (const std::string&, const void*, uint32_t) override {}
	void sendFloatMessage (const std::string&, float) override {}
	void sendStringMessage (const std::string&, const std::string&) override {}

	void attach (VampletView* openView) override { view = openView; }
	void detach () override { view = nullptr; }

	// The view size the window takes for a host-set size: stored without asking the host again.
	void storeViewSize (double value) { hidden.setParamValue (HiddenParameters::kViewSize, value); }

private:
	static bool inRange (int id) { return id >= 0 && id < kNumEngineParams; }

	// A patch:Set of the learn switch (set) or a patch:Get, to the plug-in's atom input.
	void sendPatch (bool set, bool on)
	{
		alignas (8) uint8_t buffer[128];
		lv2_atom_forge_set_buffer (&forge, buffer, sizeof (buffer));
		LV2_Atom_Forge_Frame object;
		auto* message = reinterpret_cast<const LV2_Atom*> (
		    lv2_atom_forge_object (&forge, &object, 0, set ? urids.patchSet : urids.patchGet));
		if (set)
		{
			lv2_atom_forge_key (&forge, urids.patchProperty);
			lv2_atom_forge_urid (&forge, urids.learning);
			lv2_atom_forge_key (&forge, urids.patchValue);
			lv2_atom_forge_bool (&forge, on);
		}
		lv2_atom_forge_pop (&forge, &object);
		write (controller, static_cast<uint32_t> (kPortControl), static_cast<uint32_t> (lv2_atom_total_size (message)),
		       urids.atomEventTransfer, message);
	}

	void gesture (int id, bool begin)
	{
		const int k = inRange (id) ? portOfParam (id) : -1;
		if (k < 0)
			return;
		editing[id] = begin;
		if (touch && touch->touch)
			touch->touch (touch->handle, static_cast<uint32_t> (kFirstParameterPort + k), begin);
	}

	LV2UI_Write_Function write;
	LV2UI_Controller controller;
	const LV2UI_Touch* touch;
	std::array<double, kNumEngineParams> values {};
	std::array<bool, kNumEngineParams> editing {};
	HiddenParameters hidden;
	VampletView* view = nullptr;

	AtomUrids urids;
	LV2_Atom_Forge forge {};
	bool canLearn = false;
	bool asked = false;
	bool learning = false;
	std::string notesText;
};

class Window : public VampletView,
               public VSTGUIEditorInterface
{
public:
	Window (std::unique_ptr<PortBackend> backend, const LV2UI_Resize* hostResize)
	: VampletView (std::make_unique<PluginWrapper> (std::unique_ptr<PluginBackend> (backend.get ())))
	, ports (backend.release ())
	, hostResize (hostResize)
	{
	}

	~Window () override { close (); }

	// Opens the window inside the host's parent; its X11 window ID, 0 when it did not open.
	uintptr_t open (void* parent)
	{
		if (!openView (parent, PlatformType::kX11EmbedWindowID, this, gRunLoop))
			return 0;
		VSTGUIEditorInterface::frame = viewFrame ();
		lastTick = IdleRunLoop::Clock::now ();
		auto* x11 = viewFrame () && viewFrame ()->getPlatformFrame ()
		                ? dynamic_cast<X11::IX11Frame*> (viewFrame ()->getPlatformFrame ())
		                : nullptr;
		return x11 ? x11->getX11WindowID () : 0;
	}

	void close ()
	{
		closeView ();
		VSTGUIEditorInterface::frame = nullptr;
	}

	// The host's idle call: VSTGUI's events and timers, then the window's tick when it is due,
	// with the frame's idle, which redraws the views marked dirty (a label's new text).
	void service ()
	{
		ports->askLearnState ();
		if (gRunLoop)
			gRunLoop->service ();
		const auto now = IdleRunLoop::Clock::now ();
		if (now - lastTick >= kTick)
		{
			lastTick = now;
			idle ();
			if (CFrame* frame = viewFrame ())
				frame->idle ();
		}
	}

	// A size the host gives: the nearest of the zooms by width.
	int hostSetSize (int width, int height)
	{
		if (!viewFrame () || width <= 0)
			return 1;
		int best = 0;
		for (int i = 1; i < 4; ++i)
			if (std::abs (kWidth * kZooms[i] - width) < std::abs (kWidth * kZooms[best] - width))
				best = i;
		ports->storeViewSize (kViewSizes[best]);
		showViewSize (kViewSizes[best]);
		zoomToWidth (static_cast<int> (kWidth * kZooms[best]));
		return 0;
	}

	PortBackend& backend () { return *ports; }

	// The frame's tag-only edit calls are dropped: gestures go through the view's controls.
	void beginEdit (int32_t) override {}
	void endEdit (int32_t) override {}

	// The main view holds the window as its drop target; the host's handle owns the window, and
	// the view is gone before the window (closeView), so the count has nothing to do.
	void remember () override {}
	void forget () override {}

protected:
	// The window zooms itself (an LV2 host does not answer with a size of its own) and tells the
	// host its new size.
	bool requestWindowSize (int width, int height) override
	{
		if (hostResize && hostResize->ui_resize)
			hostResize->ui_resize (hostResize->handle, width, height);
		zoomToWidth (width);
		return true;
	}

private:
	static constexpr std::chrono::milliseconds kTick {100};
	// Owned by the façade, which the view owns.
	PortBackend* ports;
	const LV2UI_Resize* hostResize;
	IdleRunLoop::Clock::time_point lastTick {};
};

// The data of the host's feature with this URI; null when the host gave none.
const void* findFeature (const LV2_Feature* const* features, const char* uri)
{
	for (; features && *features; ++features)
		if (std::strcmp ((*features)->URI, uri) == 0)
			return (*features)->data;
	return nullptr;
}

LV2UI_Handle instantiate (const LV2UI_Descriptor*, const char* pluginUri, const char* bundlePath,
                          LV2UI_Write_Function writeFunction, LV2UI_Controller controller,
                          LV2UI_Widget* widget, const LV2_Feature* const* features)
{
	if (!pluginUri || std::strcmp (pluginUri, kPluginUri) != 0 || !writeFunction || !widget)
		return nullptr;
	// The window is only ever embedded: without the host's window there is nothing to draw in.
	void* parent = const_cast<void*> (findFeature (features, LV2_UI__parent));
	if (!parent)
		return nullptr;
	const auto* touch = static_cast<const LV2UI_Touch*> (findFeature (features, LV2_UI__touch));
	const auto* resize = static_cast<const LV2UI_Resize*> (findFeature (features, LV2_UI__resize));
	const auto* map = static_cast<const LV2_URID_Map*> (findFeature (features, LV2_URID__map));
	if (map && !map->map)
		map = nullptr;
	if (touch && !touch->touch)
		touch = nullptr;
	if (resize && !resize->ui_resize)
		resize = nullptr;

	windowOpened (bundlePath);
	auto window = std::make_unique<Window> (std::make_unique<PortBackend> (writeFunction, controller, touch, map), resize);
	const uintptr_t id = window->open (parent);
	if (!id)
	{
		window.reset ();
		windowClosed ();
		return nullptr;
	}
	*widget = reinterpret_cast<LV2UI_Widget> (id);
	return window.release ();
}

void cleanup (LV2UI_Handle handle)
{
	if (!handle)
		return;
	delete static_cast<Window*> (handle);
	windowClosed ();
}

void portEvent (LV2UI_Handle handle, uint32_t index, uint32_t size, uint32_t format, const void* buffer)
{
	if (!handle || !buffer)
		return;
	if (format != 0)
	{
		static_cast<Window*> (handle)->backend ().notifyEvent (index, size, format, buffer);
		return;
	}
	if (size != sizeof (float))
		return;
	float value;
	std::memcpy (&value, buffer, sizeof (value));
	static_cast<Window*> (handle)->backend ().portEvent (index, value);
}

int idle (LV2UI_Handle handle)
{
	if (!handle)
		return 1;
	static_cast<Window*> (handle)->service ();
	return 0;
}

int uiResize (LV2UI_Feature_Handle handle, int width, int height)
{
	return handle ? static_cast<Window*> (handle)->hostSetSize (width, height) : 1;
}

const void* extensionData (const char* uri)
{
	static const LV2UI_Idle_Interface idleInterface {idle};
	static const LV2UI_Resize resizeInterface {nullptr, uiResize};
	if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
		return &idleInterface;
	if (std::strcmp (uri, LV2_UI__resize) == 0)
		return &resizeInterface;
	return nullptr;
}

const LV2UI_Descriptor kDescriptor {kUiUri, instantiate, cleanup, portEvent, extensionData};

} // namespace

} // namespace vamplet::lv2

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
	return index == 0 ? &vamplet::lv2::kDescriptor : nullptr;
}
