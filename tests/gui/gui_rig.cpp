// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui_rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <xcb/xtest.h>

namespace vamplet::test {

using namespace Steinberg;

namespace {

// The XTest connection: requests on it are handled by the server in order, and a round trip
// after them means the server has delivered the events to the editor's connection.
struct Pointer
{
	// A single connection for the whole program, since pointer() keeps one static Pointer;
	// GuiEnvironment::SetUp fails the run if it carries an error before any test sends input.
	xcb_connection_t* xcb = xcb_connect (nullptr, nullptr);
	xcb_window_t root = xcb_setup_roots_iterator (xcb_get_setup (xcb)).data->root;

	void send (uint8_t type, uint8_t detail, int x = 0, int y = 0)
	{
		// Only a motion event names the root window, so its x and y are absolute screen
		// coordinates; presses and releases land wherever the pointer already is. The server
		// stamps each event with its own time.
		xcb_test_fake_input (xcb, type, detail, XCB_CURRENT_TIME,
		                     type == XCB_MOTION_NOTIFY ? root : XCB_NONE, static_cast<int16_t> (x),
		                     static_cast<int16_t> (y), 0);
	}
	void move (int x, int y) { send (XCB_MOTION_NOTIFY, 0, x, y); }
	void press (int button = 1) { send (XCB_BUTTON_PRESS, static_cast<uint8_t> (button)); }
	void release (int button = 1) { send (XCB_BUTTON_RELEASE, static_cast<uint8_t> (button)); }
	void key (uint32_t keysym)
	{
		// When no key has the keysym, the expectation fails but a press and release are still
		// sent.
		const uint8_t code = keycode (keysym);
		EXPECT_NE (code, 0) << "no key of the server's keyboard has keysym " << keysym;
		send (XCB_KEY_PRESS, code);
		send (XCB_KEY_RELEASE, code);
	}
	// The first key whose keysyms include this one; 0 when none does.
	uint8_t keycode (uint32_t keysym)
	{
		const xcb_setup_t* setup = xcb_get_setup (xcb);
		// Every keycode from the server's minimum to its maximum is fetched in one request; with a
		// minimum of 8 and a maximum of 255, count is 248.
		const int first = setup->min_keycode, count = setup->max_keycode - setup->min_keycode + 1;
		auto* reply = xcb_get_keyboard_mapping_reply (
		    xcb,
		    xcb_get_keyboard_mapping (xcb, static_cast<xcb_keycode_t> (first),
		                              static_cast<uint8_t> (count)),
		    nullptr);
		if (!reply)
			return 0;
		const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms (reply);
		const int perKey = reply->keysyms_per_keycode;
		uint8_t found = 0;
		// The reply is one flat array with perKey keysyms per keycode, so entry i belongs to
		// keycode first + i / perKey: with first 8 and 7 per key, entry 23 is keycode 11. The loop
		// stops at the first match.
		for (int i = 0; i < count * perKey && !found; ++i)
			if (syms[i] == keysym)
				found = static_cast<uint8_t> (first + i / perKey);
		free (reply);
		return found;
	}
	void sync ()
	{
		// The reply to this request comes only after the server has handled every earlier request
		// on this connection, including the fake input.
		free (xcb_get_input_focus_reply (xcb, xcb_get_input_focus (xcb), nullptr));
		// The editor reads its connection when the run loop sees it readable.
		pump (40ms);
	}
};

Pointer& pointer ()
{
	// Function-local static: created on first use, shared by every test and the environment.
	static Pointer p;
	return p;
}

// Everything the program opens with its own HOME, set before any plug-in is loaded.
class GuiEnvironment : public testing::Environment
{
public:
	void SetUp () override
	{
		ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "the GUI tests need an X server";
		ASSERT_EQ (xcb_connection_has_error (pointer ().xcb), 0);
		// Called here so the temporary folder exists and HOME points at it before any test loads a
		// plug-in.
		home ();
	}
	void TearDown () override
	{
		std::error_code ec;
		// The error_code overload keeps a failed removal from throwing during teardown.
		std::filesystem::remove_all (home (), ec);
	}
};

// Registered during static initialisation; gtest takes ownership of the environment and runs SetUp
// before the first test.
const auto* const gEnvironment = testing::AddGlobalTestEnvironment (new GuiEnvironment);

} // namespace

host::RunLoop& runLoop ()
{
	// Lives until program exit, so timers and windows of every test share it.
	static auto loop = owned (new host::RunLoop);
	return *loop;
}

const std::string& home ()
{
	static const std::string dir = [] {
		const char* base = std::getenv ("HOME");
		// Falls back to /tmp when HOME is unset or empty; mkdtemp replaces the XXXXXX in place. If
		// mkdtemp fails, the stored folder is empty.
		std::string pattern = std::string (base && *base ? base : "/tmp") + "/gui-tests-XXXXXX";
		std::string made = mkdtemp (pattern.data ()) ? pattern : std::string ();
		// Overwrite flag 1, so everything loaded later reads its settings under the new folder.
		setenv ("HOME", made.c_str (), 1);
		return made;
	}();
	return dir;
}

std::string settingsFile ()
{
	return home () + "/.tonegrove/Vamplet/Vamplet.conf";
}

void writeSettings (const std::string& text)
{
	if (text.empty ())
	{
		std::filesystem::remove (settingsFile ());
		return;
	}
	std::filesystem::create_directories (std::filesystem::path (settingsFile ()).parent_path ());
	// The temporary stream is flushed and closed at the end of this statement, so the file is
	// complete before the caller goes on.
	std::ofstream (settingsFile ()) << text;
}

void pump (std::chrono::milliseconds duration)
{
	runLoop ().runFor (duration);
}

bool pumpUntil (const std::function<bool ()>& done, std::chrono::milliseconds timeout)
{
	return runLoop ().runUntil (done, timeout);
}

EditorHost::EditorHost (int x, int y) : x_ (x), y_ (y)
{
	std::string error;
	instance_ = host::PluginInstance::load (VAMPLET_BUNDLE_PATH, &error);
	// A failed load or set-up is recorded, but only a missing instance ends construction early;
	// then player_ and window_ stay empty.
	if (!instance_ || !instance_->setup (48000.0, 512, false, &error))
		ADD_FAILURE () << error;
	if (!instance_)
		return;
	for (const host::ParameterInfo& info : instance_->parameterInfos ())
		stepCounts_[info.id] = info.stepCount;
	// The observer keeps every event in arrival order, and only Perform events are snapped to a
	// step.
	instance_->setEditObserver ([this] (const host::EditEvent& e) {
		edits.push_back (e);
		if (e.kind == host::EditEvent::Perform)
			holdAtStep (e.id, e.value);
	});
	// The player runs on the same run loop as the editor, so pump() drives both.
	player_ = owned (new host::Player (*instance_, runLoop ()));
	open ();
}

EditorHost::~EditorHost ()
{
	// A playing player's timer stays in the program's run loop: it must not fire on this
	// instance once it is gone.
	if (player_)
		player_->stop ();
	// The window was opened on this instance's controller, so it goes before the instance.
	window_.reset ();
	instance_.reset ();
}

void EditorHost::holdAtStep (Vst::ParamID id, double value)
{
	// Parameters without a known id or with a step count below 1 are left as performed.
	const auto found = stepCounts_.find (id);
	if (found == stepCounts_.end () || found->second < 1)
		return;
	const int steps = found->second;
	// With 4 steps and a value of 0.6, floor(0.6 * 5) = 3, so the step is 0.75 and is sent back; a
	// value of 1.0 gives floor(5) = 5, clamped to 4, so 1.0 stays and nothing is sent.
	const double step = std::min<double> (steps, std::floor (value * (steps + 1))) / steps;
	if (step != value)
		instance_->controller ()->setParamNormalized (id, step);
}

void EditorHost::open ()
{
	std::string error;
	window_ = host::EditorWindow::open (instance_->controller (), runLoop (), &error, "Vamplet", x_, y_);
	ASSERT_TRUE (window_) << error;
	EXPECT_TRUE (window_->waitUntilDrawn ()) << "the editor did not finish drawing";
	// The pointer starts outside, as a user's hand comes from elsewhere into the window.
	pointer ().move (1200, 1000);
	pointer ().sync ();
}

void EditorHost::close ()
{
	window_.reset ();
}

std::vector<double> EditorHost::performed (Vst::ParamID id) const
{
	std::vector<double> values;
	for (const host::EditEvent& e : edits)
		if (e.kind == host::EditEvent::Perform && e.id == id)
			values.push_back (e.value);
	return values;
}

void EditorHost::click (int x, int y)
{
	hover (x, y);
	clickHere ();
}

void EditorHost::hover (int x, int y)
{
	int wx, wy;
	// The window's origin on the root window turns window coordinates into the screen coordinates
	// that the motion event needs.
	window_->rootPosition (wx, wy);
	pointer ().move (wx + x, wy + y);
	pointer ().sync ();
}

void EditorHost::clickHere ()
{
	pointer ().press ();
	pointer ().sync ();
	pointer ().release ();
	pointer ().sync ();
}

void EditorHost::doubleClick (int x, int y)
{
	int wx, wy;
	window_->rootPosition (wx, wy);
	pointer ().move (wx + x, wy + y);
	pointer ().sync ();
	// All four in one go: the editor counts a double-click only within 250 ms of server time.
	pointer ().press ();
	pointer ().release ();
	pointer ().press ();
	pointer ().release ();
	pointer ().sync ();
}

void EditorHost::drag (int x, int y, int dx, int dy)
{
	int wx, wy;
	window_->rootPosition (wx, wy);
	pointer ().move (wx + x, wy + y);
	pointer ().sync ();
	pointer ().press ();
	pointer ().sync ();
	// In steps of at most 8 pixels, as a hand moves.
	const int steps = std::max ({1, std::abs (dx) / 8, std::abs (dy) / 8});
	for (int i = 1; i <= steps; ++i)
	{
		pointer ().move (wx + x + dx * i / steps, wy + y + dy * i / steps);
		pointer ().sync ();
	}
	pointer ().release ();
	pointer ().sync ();
}

void EditorHost::press (int button)
{
	pointer ().press (button);
	pointer ().sync ();
}

void EditorHost::release (int button)
{
	pointer ().release (button);
	pointer ().sync ();
}

void EditorHost::key (uint32_t keysym)
{
	pointer ().key (keysym);
	pointer ().sync ();
}

// Reference counting comes from FObject, and the interface map answers ITimerHandler, so the run
// loop can hold and call the timer.
class Automation::Timer : public Linux::ITimerHandler,
                          public FObject
{
public:
	Timer (EditorHost& host, Vst::ParamID id, double value) : host (host), id (id), value (value) {}
	void PLUGIN_API onTimer () override
	{
		// Writes the same value on every tick, overriding whatever the editor changed in between.
		host.instance ().controller ()->setParamNormalized (id, value);
	}
	DELEGATE_REFCOUNT (FObject)
	DEFINE_INTERFACES
	DEF_INTERFACE (Linux::ITimerHandler)
	END_DEFINE_INTERFACES (FObject)

	EditorHost& host;
	Vst::ParamID id;
	double value;
};

Automation::Automation (EditorHost& host, Vst::ParamID id, double value,
                        std::chrono::milliseconds interval)
: timer_ (owned (new Timer (host, id, value)))
{
	// The first value is written at once rather than after the first interval.
	timer_->onTimer ();
	runLoop ().registerTimer (timer_, static_cast<Linux::TimerInterval> (interval.count ()));
}

Automation::~Automation ()
{
	// The timer holds the EditorHost by reference, so the Automation has to go before its host.
	runLoop ().unregisterTimer (timer_);
}

uint32_t pixel (cairo_surface_t* image, int x, int y)
{
	// Flushing first makes any pending drawing reach the memory read below.
	cairo_surface_flush (image);
	// Rows are found by stride, which may exceed width * 4; the mask drops the top byte, which
	// RGB24 does not use.
	const auto* row = cairo_image_surface_get_data (image) + y * cairo_image_surface_get_stride (image);
	return reinterpret_cast<const uint32_t*> (row)[x] & 0xffffff;
}

int changedPixels (cairo_surface_t* a, cairo_surface_t* b, int x, int y, int w, int h)
{
	int changed = 0;
	for (int j = y; j < y + h; ++j)
		for (int i = x; i < x + w; ++i)
		{
			const uint32_t p = pixel (a, i, j), q = pixel (b, i, j);
			// Channels are compared one at a time, and break counts a pixel once: 0x102030 against
			// 0x104030 differs by exactly 32 in green and is not counted, while a difference of 33
			// would be.
			for (int shift = 0; shift < 24; shift += 8)
				if (std::abs (static_cast<int> ((p >> shift) & 0xff) -
				              static_cast<int> ((q >> shift) & 0xff)) > 32)
				{
					++changed;
					break;
				}
		}
	return changed;
}

double difference (cairo_surface_t* a, cairo_surface_t* b, int x, int y, int w, int h)
{
	double sum = 0;
	for (int j = y; j < y + h; ++j)
		for (int i = x; i < x + w; ++i)
		{
			const uint32_t p = pixel (a, i, j), q = pixel (b, i, j);
			for (int shift = 0; shift < 24; shift += 8)
				sum += std::abs (static_cast<int> ((p >> shift) & 0xff) -
				                 static_cast<int> ((q >> shift) & 0xff));
		}
	// Three channels per pixel, so the result is the mean difference per channel in levels from 0
	// to 255.
	return sum / (3.0 * w * h);
}

int colourCount (cairo_surface_t* image, int x, int y, int w, int h)
{
	std::set<uint32_t> colours;
	for (int j = y; j < y + h; ++j)
		for (int i = x; i < x + w; ++i)
			colours.insert (pixel (image, i, j));
	return static_cast<int> (colours.size ());
}

host::Image scaled (cairo_surface_t* image, int width, int height)
{
	// The host::Image owns the new surface and destroys it with cairo_surface_destroy.
	host::Image out (cairo_image_surface_create (CAIRO_FORMAT_RGB24, width, height),
	                 cairo_surface_destroy);
	cairo_t* cr = cairo_create (out.get ());
	// Factors map the source size onto the target: a 500-pixel-wide source scaled to 1000 gets a
	// factor of 2.
	cairo_scale (cr, static_cast<double> (width) / cairo_image_surface_get_width (image),
	             static_cast<double> (height) / cairo_image_surface_get_height (image));
	cairo_set_source_surface (cr, image, 0, 0);
	cairo_pattern_set_filter (cairo_get_source (cr), CAIRO_FILTER_GOOD);
	cairo_paint (cr);
	cairo_destroy (cr);
	cairo_surface_flush (out.get ());
	return out;
}

host::Image loadPng (const std::string& path)
{
	// On failure cairo returns an error surface rather than null, so callers check
	// cairo_surface_status.
	return host::Image (cairo_image_surface_create_from_png (path.c_str ()), cairo_surface_destroy);
}

} // namespace vamplet::test
