// SPDX-License-Identifier: GPL-3.0-or-later
// The CLAP build's window through the built Vamplet.clap, in a small host of this file's own:
// its timers and descriptor watch run VSTGUI's X11 connection, its window is the parent, and
// it records what the plug-in asks of it (resizes, flushes) and the events it sends. Input
// goes through the X server with XTest, as a user's mouse does.
#include "params/paramids.h"
#include "params/parameters.h"
#include "tests/support/alloc_counter.h"

#include <cairo.h>
#include <clap/clap.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <dlfcn.h>
#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

using namespace vamplet;
using Clock = std::chrono::steady_clock;

namespace {

// The program's HOME: a fresh folder inside the suite's, so the files the plug-in writes meet
// no other test program's.
const std::string& home ()
{
	static const std::string folder = [] {
		const char* suite = std::getenv ("HOME");
		std::string pattern = std::string (suite && *suite ? suite : "/tmp") + "/clapgui-XXXXXX";
		const char* made = mkdtemp (pattern.data ());
		return std::string (made ? made : "");
	}();
	return folder;
}

// A module file's entry, entered; null when it cannot be loaded.
const clap_plugin_entry_t* enter (const std::string& path)
{
	void* module = dlopen (path.c_str (), RTLD_NOW | RTLD_LOCAL);
	if (!module)
		return nullptr;
	auto* found = static_cast<const clap_plugin_entry_t*> (dlsym (module, "clap_entry"));
	return found && found->init (path.c_str ()) ? found : nullptr;
}

// The built module, entered once for the program (in the program's HOME) and left at its end.
const clap_plugin_entry_t* entry ()
{
	static const clap_plugin_entry_t* e = [] () -> const clap_plugin_entry_t* {
		if (home ().empty () || setenv ("HOME", home ().c_str (), 1) != 0)
			return nullptr;
		const clap_plugin_entry_t* found = enter (VAMPLET_CLAP_BUNDLE);
		if (found)
			std::atexit ([] { entry ()->deinit (); });
		return found;
	}();
	return e;
}

// Events a list can hold without allocating while the plug-in processes.
struct EventList
{
	EventList () { storage.reserve (64 * 1024); }
	std::vector<uint8_t> storage;
	std::vector<size_t> offsets = std::vector<size_t> (256);
	size_t count = 0;

	const clap_event_header_t* at (size_t i) const
	{
		return reinterpret_cast<const clap_event_header_t*> (storage.data () + offsets[i]);
	}
	// Each event starts on 8 bytes, as its doubles need (a gesture event is 20 bytes long).
	bool push (const clap_event_header_t* h)
	{
		const size_t padded = (static_cast<size_t> (h->size) + 7u) & ~size_t (7u);
		if (count == offsets.size () || storage.size () + padded > storage.capacity ())
			return false;
		offsets[count++] = storage.size ();
		const auto* bytes = reinterpret_cast<const uint8_t*> (h);
		storage.insert (storage.end (), bytes, bytes + h->size);
		storage.resize (storage.size () + (padded - h->size), 0);
		return true;
	}
	void clear ()
	{
		storage.clear ();
		count = 0;
	}

	clap_input_events_t in {this, [] (const clap_input_events_t* l) {
		                        return static_cast<uint32_t> (static_cast<EventList*> (l->ctx)->count);
	                        },
	                        [] (const clap_input_events_t* l, uint32_t i) {
		                        return static_cast<EventList*> (l->ctx)->at (i);
	                        }};
	clap_output_events_t out {this, [] (const clap_output_events_t* l, const clap_event_header_t* h) {
		                          return static_cast<EventList*> (l->ctx)->push (h);
	                          }};
};

// One event as the host saw it: type, parameter and (for values) the CLAP value.
struct Seen
{
	uint16_t type;
	clap_id id;
	double value;
	bool operator== (const Seen& o) const { return type == o.type && id == o.id && value == o.value; }
};

std::ostream& operator<< (std::ostream& os, const Seen& s)
{
	return os << "{type " << s.type << ", id " << s.id << ", value " << s.value << "}";
}

class Host
{
public:
	struct Options
	{
		bool timers = true;
		bool fds = true;
		int16_t x = 0; // where the host's window is on the screen
	};

	Host () : Host (Options {}) {}
	explicit Host (Options o, const clap_plugin_entry_t* module = entry ()) : options (o)
	{
		host.clap_version = CLAP_VERSION;
		host.host_data = this;
		host.name = "clap gui test";
		host.vendor = "";
		host.url = "";
		host.version = "1";
		host.get_extension = [] (const clap_host_t* h, const char* id) { return self (h).extension (id); };
		host.request_restart = [] (const clap_host_t*) {};
		host.request_process = [] (const clap_host_t*) {};
		host.request_callback = [] (const clap_host_t*) {};

		xcb = xcb_connect (nullptr, nullptr);
		const xcb_screen_t* screen = xcb_setup_roots_iterator (xcb_get_setup (xcb)).data;
		root = screen->root;
		window = xcb_generate_id (xcb);
		const uint32_t values[] = {screen->black_pixel, 1};
		xcb_create_window (xcb, XCB_COPY_FROM_PARENT, window, root, options.x, 0, 500, 250, 0,
		                   XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
		                   XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
		xcb_map_window (xcb, window);
		xcb_flush (xcb);

		const clap_plugin_factory_t* factory =
		    module ? static_cast<const clap_plugin_factory_t*> (module->get_factory (CLAP_PLUGIN_FACTORY_ID))
		           : nullptr;
		if (!factory)
			return;
		plugin = factory->create_plugin (factory, &host, factory->get_plugin_descriptor (factory, 0)->id);
		if (!plugin || !plugin->init (plugin))
		{
			plugin = nullptr;
			return;
		}
		gui = static_cast<const clap_plugin_gui_t*> (plugin->get_extension (plugin, CLAP_EXT_GUI));
		params = static_cast<const clap_plugin_params_t*> (plugin->get_extension (plugin, CLAP_EXT_PARAMS));
		timerCallback =
		    static_cast<const clap_plugin_timer_support_t*> (plugin->get_extension (plugin, CLAP_EXT_TIMER_SUPPORT));
		fdCallback =
		    static_cast<const clap_plugin_posix_fd_support_t*> (plugin->get_extension (plugin, CLAP_EXT_POSIX_FD_SUPPORT));
	}

	~Host ()
	{
		if (plugin)
		{
			if (processing)
				plugin->stop_processing (plugin);
			if (active)
				plugin->deactivate (plugin);
			plugin->destroy (plugin);
		}
		xcb_destroy_window (xcb, window);
		xcb_disconnect (xcb);
	}

	// Opens the window embedded in the host's and runs the loop until it has drawn.
	bool open ()
	{
		if (!gui || !gui->create (plugin, CLAP_WINDOW_API_X11, false))
			return false;
		clap_window_t parent {CLAP_WINDOW_API_X11, {}};
		parent.x11 = window;
		if (!gui->set_parent (plugin, &parent) || !gui->show (plugin))
			return false;
		pump (std::chrono::milliseconds (300));
		return true;
	}

	void activate ()
	{
		active = plugin->activate (plugin, 48000.0, 1, 512);
		processing = active && plugin->start_processing (plugin);
	}

	// One block of silence with these input events; what the plug-in sent goes to `sent`.
	void process (const EventList& in)
	{
		float left[64] {}, right[64] {};
		float* channels[] = {left, right};
		clap_audio_buffer_t inBuf {channels, nullptr, 2, 0, 0};
		clap_audio_buffer_t outBuf {channels, nullptr, 2, 0, 0};
		clap_process_t p {};
		p.steady_time = -1;
		p.frames_count = 64;
		p.audio_inputs = &inBuf;
		p.audio_outputs = &outBuf;
		p.audio_inputs_count = 1;
		p.audio_outputs_count = 1;
		p.in_events = &in.in;
		p.out_events = &outEvents.out;
		audioThread = true;
		plugin->process (plugin, &p);
		audioThread = false;
	}

	// Runs the host's loop for a while: descriptors the plug-in watches, its timers when due,
	// and a flush when one was asked for.
	void pump (std::chrono::milliseconds span)
	{
		const auto end = Clock::now () + span;
		while (Clock::now () < end)
		{
			std::vector<pollfd> polled;
			for (const auto& f : fds)
				polled.push_back ({f.first, POLLIN, 0});
			poll (polled.data (), polled.size (), 5);
			for (const pollfd& p : polled)
				if (p.revents & POLLIN)
					fdCallback->on_fd (plugin, p.fd, CLAP_POSIX_FD_READ);
			const auto now = Clock::now ();
			for (auto& t : std::map<clap_id, Timer> (timers))
				if (timers.count (t.first) && now >= t.second.due)
				{
					timers[t.first].due = now + std::chrono::milliseconds (t.second.period);
					timerCallback->on_timer (plugin, t.first);
				}
			if (flushRequested)
			{
				flushRequested = false;
				EventList none;
				params->flush (plugin, &none.in, &outEvents.out);
			}
		}
	}

	// The parameter events the plug-in sent, in order, and forgets them.
	std::vector<Seen> takeSent ()
	{
		std::vector<Seen> seen;
		for (size_t i = 0; i < outEvents.count; ++i)
		{
			const clap_event_header_t* h = outEvents.at (i);
			if (h->type == CLAP_EVENT_PARAM_VALUE)
			{
				const auto* v = reinterpret_cast<const clap_event_param_value_t*> (h);
				seen.push_back ({h->type, v->param_id, v->value});
			}
			else if (h->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || h->type == CLAP_EVENT_PARAM_GESTURE_END)
				seen.push_back ({h->type, reinterpret_cast<const clap_event_param_gesture_t*> (h)->param_id, 0.0});
		}
		outEvents.clear ();
		return seen;
	}

	// A click at window coordinates, through the X server.
	void click (int x, int y)
	{
		xcb_test_fake_input (xcb, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, static_cast<int16_t> (options.x + x),
		                     static_cast<int16_t> (y), 0);
		xcb_test_fake_input (xcb, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
		xcb_test_fake_input (xcb, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
		xcb_flush (xcb);
		pump (std::chrono::milliseconds (250));
	}

	// The host's window takes another size, as a host does before it calls set_size.
	void resizeWindow (uint32_t w, uint32_t h)
	{
		const uint32_t size[] = {w, h};
		xcb_configure_window (xcb, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
		xcb_flush (xcb);
	}

	// The host window's pixels in a rectangle, as 32-bit words.
	std::vector<uint32_t> grab (int x, int y, int w, int h)
	{
		xcb_get_image_reply_t* reply = xcb_get_image_reply (
		    xcb, xcb_get_image (xcb, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<int16_t> (x), static_cast<int16_t> (y),
		                        static_cast<uint16_t> (w), static_cast<uint16_t> (h), ~0u),
		    nullptr);
		std::vector<uint32_t> pixels;
		if (reply && xcb_get_image_data_length (reply) >= w * h * 4)
		{
			const auto* data = reinterpret_cast<const uint32_t*> (xcb_get_image_data (reply));
			pixels.assign (data, data + w * h);
		}
		std::free (reply);
		for (uint32_t& p : pixels)
			p &= 0xFFFFFFu;
		return pixels;
	}

	// The plug-in's saved state.
	std::vector<char> state ()
	{
		std::vector<char> bytes;
		auto* ext = static_cast<const clap_plugin_state_t*> (plugin->get_extension (plugin, CLAP_EXT_STATE));
		clap_ostream_t out {&bytes, [] (const clap_ostream_t* o, const void* data, uint64_t size) -> int64_t {
			                    auto* b = static_cast<std::vector<char>*> (o->ctx);
			                    b->insert (b->end (), static_cast<const char*> (data), static_cast<const char*> (data) + size);
			                    return static_cast<int64_t> (size);
		                    }};
		if (!ext || !ext->save (plugin, &out))
			bytes.clear ();
		return bytes;
	}

	// A parameter's top CLAP value, as the plug-in publishes it.
	double maxValue (clap_id id)
	{
		for (uint32_t i = 0; i < params->count (plugin); ++i)
		{
			clap_param_info_t info {};
			if (params->get_info (plugin, i, &info) && info.id == id)
				return info.max_value;
		}
		return -1.0;
	}

	double value (clap_id id)
	{
		double v = -1.0;
		params->get_value (plugin, id, &v);
		return v;
	}

	Options options;
	clap_host_t host {};
	const clap_plugin_t* plugin = nullptr;
	const clap_plugin_gui_t* gui = nullptr;
	const clap_plugin_params_t* params = nullptr;
	const clap_plugin_timer_support_t* timerCallback = nullptr;
	const clap_plugin_posix_fd_support_t* fdCallback = nullptr;
	xcb_connection_t* xcb = nullptr;
	xcb_window_t root = 0, window = 0;
	bool active = false, processing = false, audioThread = false;

	struct Timer
	{
		uint32_t period;
		Clock::time_point due;
	};
	std::map<clap_id, Timer> timers;
	clap_id nextTimer = 1;
	std::map<int, clap_posix_fd_flags_t> fds;
	std::vector<std::pair<uint32_t, uint32_t>> resizeRequests;
	bool flushRequested = false;
	int flushRequests = 0;
	EventList outEvents;

private:
	static Host& self (const clap_host_t* h) { return *static_cast<Host*> (h->host_data); }

	const void* extension (const char* id)
	{
		if (!std::strcmp (id, CLAP_EXT_TIMER_SUPPORT))
			return options.timers ? &timerSupport : nullptr;
		if (!std::strcmp (id, CLAP_EXT_POSIX_FD_SUPPORT))
			return options.fds ? &fdSupport : nullptr;
		if (!std::strcmp (id, CLAP_EXT_GUI))
			return &hostGui;
		if (!std::strcmp (id, CLAP_EXT_PARAMS))
			return &hostParams;
		if (!std::strcmp (id, CLAP_EXT_THREAD_CHECK))
			return &threadCheck;
		return nullptr;
	}

	const clap_host_timer_support_t timerSupport {
	    [] (const clap_host_t* h, uint32_t period, clap_id* id) {
		    Host& s = self (h);
		    *id = s.nextTimer++;
		    s.timers[*id] = {period, Clock::now () + std::chrono::milliseconds (period)};
		    return true;
	    },
	    [] (const clap_host_t* h, clap_id id) { return self (h).timers.erase (id) == 1; },
	};
	const clap_host_posix_fd_support_t fdSupport {
	    [] (const clap_host_t* h, int fd, clap_posix_fd_flags_t flags) {
		    self (h).fds[fd] = flags;
		    return true;
	    },
	    [] (const clap_host_t* h, int fd, clap_posix_fd_flags_t flags) {
		    self (h).fds[fd] = flags;
		    return true;
	    },
	    [] (const clap_host_t* h, int fd) { return self (h).fds.erase (fd) == 1; },
	};
	const clap_host_gui_t hostGui {
	    [] (const clap_host_t*) {},
	    [] (const clap_host_t* h, uint32_t w, uint32_t hgt) {
		    // The host's window takes the size at once.
		    Host& s = self (h);
		    s.resizeRequests.push_back ({w, hgt});
		    const uint32_t size[] = {w, hgt};
		    xcb_configure_window (s.xcb, s.window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
		    xcb_flush (s.xcb);
		    return true;
	    },
	    [] (const clap_host_t*) { return false; },
	    [] (const clap_host_t*) { return false; },
	    [] (const clap_host_t*, bool) {},
	};
	const clap_host_params_t hostParams {
	    [] (const clap_host_t*, clap_param_rescan_flags) {},
	    [] (const clap_host_t*, clap_id, clap_param_clear_flags) {},
	    [] (const clap_host_t* h) {
		    self (h).flushRequested = true;
		    ++self (h).flushRequests;
	    },
	};
	const clap_host_thread_check_t threadCheck {
	    [] (const clap_host_t* h) { return !self (h).audioThread; },
	    [] (const clap_host_t* h) { return self (h).audioThread; },
	};
};

// The loop button's middle at 100 %.
constexpr int kLoopX = 77, kLoopY = 163;

// One block with the host switching the loop on.
void automateLoopOn (Host& host)
{
	EventList in;
	clap_event_param_value_t v {};
	v.header = {sizeof (v), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
	v.param_id = kParamLoop;
	v.note_id = v.port_index = v.channel = v.key = -1;
	v.value = 1.0;
	in.push (&v.header);
	host.process (in);
}

// How far a picture is from a PNG of the same size: pixels with a channel more than 32 levels
// apart, and the mean difference per channel. A size mismatch counts every pixel, 255 levels.
std::pair<size_t, double> distance (const std::vector<uint32_t>& pixels, int w, int h, const char* png)
{
	cairo_surface_t* image = cairo_image_surface_create_from_png (png);
	std::pair<size_t, double> result {static_cast<size_t> (w * h), 255.0};
	if (cairo_surface_status (image) == CAIRO_STATUS_SUCCESS && cairo_image_surface_get_width (image) == w &&
	    cairo_image_surface_get_height (image) == h && pixels.size () == static_cast<size_t> (w * h))
	{
		const unsigned char* data = cairo_image_surface_get_data (image);
		const int stride = cairo_image_surface_get_stride (image);
		size_t changed = 0;
		double sum = 0;
		for (int y = 0; y < h; ++y)
			for (int x = 0; x < w; ++x)
			{
				uint32_t q;
				std::memcpy (&q, data + y * stride + 4 * x, 4);
				const uint32_t p = pixels[static_cast<size_t> (y * w + x)];
				bool far = false;
				for (int shift = 0; shift < 24; shift += 8)
				{
					const int d = std::abs (static_cast<int> ((p >> shift) & 0xff) - static_cast<int> ((q >> shift) & 0xff));
					sum += d;
					far = far || d > 32;
				}
				changed += far;
			}
		result = {changed, sum / (3.0 * w * h)};
	}
	cairo_surface_destroy (image);
	return result;
}

size_t differing (const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
	size_t n = 0;
	for (size_t i = 0; i < a.size () && i < b.size (); ++i)
		n += a[i] != b[i];
	return n;
}

} // namespace

// Embedded X11 windows only, only with the host's timers and descriptor watch to run them, and
// only with the resource folder beside the plug-in file.
TEST (ClapGui, CreateRefusesWhatItCannotRun)
{
	Host host;
	ASSERT_TRUE (host.gui);
	struct Case
	{
		const char* api;
		bool floating;
		bool supported;
	};
	const Case cases[] = {{CLAP_WINDOW_API_X11, false, true}, {CLAP_WINDOW_API_X11, true, false},
	                      {CLAP_WINDOW_API_WAYLAND, false, false}, {CLAP_WINDOW_API_WIN32, false, false},
	                      {nullptr, false, false}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.api ? c.api : "no api");
		EXPECT_EQ (host.gui->is_api_supported (host.plugin, c.api, c.floating), c.supported);
		EXPECT_EQ (host.gui->create (host.plugin, c.api, c.floating), c.supported);
		host.gui->destroy (host.plugin);
	}
	const char* api = nullptr;
	bool floating = true;
	ASSERT_TRUE (host.gui->get_preferred_api (host.plugin, &api, &floating));
	EXPECT_STREQ (api, CLAP_WINDOW_API_X11);
	EXPECT_FALSE (floating);

	for (Host::Options o : {Host::Options {false, true}, Host::Options {true, false}})
	{
		Host lacking (o);
		EXPECT_FALSE (lacking.gui->create (lacking.plugin, CLAP_WINDOW_API_X11, false))
		    << "timers " << o.timers << ", descriptors " << o.fds;
	}

	// The plug-in file copied on its own, without the resource folder beside it.
	const std::string alone = home () + "/alone/Vamplet.clap";
	std::filesystem::create_directories (home () + "/alone");
	std::filesystem::copy_file (VAMPLET_CLAP_BUNDLE, alone, std::filesystem::copy_options::overwrite_existing);
	const clap_plugin_entry_t* copy = enter (alone);
	ASSERT_TRUE (copy);
	{
		Host withoutResources (Host::Options {}, copy);
		ASSERT_TRUE (withoutResources.gui);
		EXPECT_FALSE (withoutResources.gui->create (withoutResources.plugin, CLAP_WINDOW_API_X11, false));
	}
	copy->deinit ();
}

// The window opens in the host's window at the size it asked for, draws as the VST 3 window
// does, and leaves nothing registered with the host once destroyed.
TEST (ClapGui, OpensInTheHostWindowAndDraws)
{
	Host host;
	ASSERT_TRUE (host.open ());
	ASSERT_FALSE (host.resizeRequests.empty ());
	EXPECT_EQ (host.resizeRequests.back (), std::make_pair (500u, 250u));
	uint32_t w = 0, h = 0;
	ASSERT_TRUE (host.gui->get_size (host.plugin, &w, &h));
	EXPECT_EQ (w, 500u);
	EXPECT_EQ (h, 250u);
	EXPECT_FALSE (host.timers.empty ());
	EXPECT_FALSE (host.fds.empty ());

	// The VST 3 window's committed pictures at 100 and 200 %: the same artwork and fonts, from
	// the resource folder, within what text libraries of two machines draw apart.
	const struct
	{
		uint32_t width;
		const char* picture;
	} zooms[] = {{500, VAMPLET_SNAPSHOT_100}, {1000, VAMPLET_SNAPSHOT_200}};
	for (const auto& z : zooms)
	{
		SCOPED_TRACE (z.picture);
		const int w = static_cast<int> (z.width), hgt = w / 2;
		if (z.width != 500)
		{
			host.resizeWindow (z.width, z.width / 2);
			ASSERT_TRUE (host.gui->set_size (host.plugin, z.width, z.width / 2));
		}
		std::pair<size_t, double> d {};
		for (int i = 0; i < 20; ++i)
		{
			host.pump (std::chrono::milliseconds (100));
			d = distance (host.grab (0, 0, w, hgt), w, hgt, z.picture);
			if (d.first <= 1e-4 * w * hgt && d.second <= 0.5)
				break;
		}
		EXPECT_LE (d.first, 1e-4 * w * hgt) << "pixels far from the picture";
		EXPECT_LE (d.second, 0.5) << "mean difference";
	}

	host.gui->destroy (host.plugin);
	EXPECT_TRUE (host.timers.empty ());
	EXPECT_TRUE (host.fds.empty ());
}

// The settings panel's view size asks the host for the zoomed size at the next tick; the size
// lasts for the session (a window made again opens at it) and stays out of the saved state.
TEST (ClapGui, ViewSizeFromTheSettingsPanel)
{
	Host host;
	ASSERT_TRUE (host.open ());
	const std::vector<char> stateBefore = host.state ();
	ASSERT_FALSE (stateBefore.empty ());
	host.click (442, 216); // the settings button
	host.click (416, 114); // the view-size list
	// The open list: the header row, then "100%", "150%", "200%", "75%", 24 pixels each.
	host.click (416, 102 + 2 * 24 + 12);
	host.pump (std::chrono::milliseconds (200));
	ASSERT_FALSE (host.resizeRequests.empty ());
	EXPECT_EQ (host.resizeRequests.back (), std::make_pair (750u, 375u));
	uint32_t w = 0, h = 0;
	ASSERT_TRUE (host.gui->get_size (host.plugin, &w, &h));
	EXPECT_EQ (std::make_pair (w, h), std::make_pair (750u, 375u));
	EXPECT_EQ (host.state (), stateBefore);

	host.gui->destroy (host.plugin);
	ASSERT_TRUE (host.gui->create (host.plugin, CLAP_WINDOW_API_X11, false));
	ASSERT_TRUE (host.gui->get_size (host.plugin, &w, &h));
	EXPECT_EQ (std::make_pair (w, h), std::make_pair (750u, 375u));
}

// The host gives one of the four zoomed sizes: the window takes it, height following width.
// Another height at the width it has is refused, as the VST 3 view refuses it.
TEST (ClapGui, SetSizeZoomsTheWindow)
{
	Host host;
	ASSERT_TRUE (host.open ());
	bool canResize = host.gui->can_resize (host.plugin);
	EXPECT_FALSE (canResize);
	for (uint32_t width : {750u, 1000u, 375u, 500u})
	{
		SCOPED_TRACE (width);
		EXPECT_TRUE (host.gui->set_size (host.plugin, width, width / 2));
		host.pump (std::chrono::milliseconds (50));
		uint32_t w = 0, h = 0;
		ASSERT_TRUE (host.gui->get_size (host.plugin, &w, &h));
		EXPECT_EQ (w, width);
		EXPECT_EQ (h, width / 2);
		EXPECT_FALSE (host.gui->set_size (host.plugin, width, width / 2 + 40));
	}
	EXPECT_FALSE (host.gui->set_scale (host.plugin, 2.0));
}

// A click on the loop button reaches the host as one gesture with the switch's CLAP value, and
// the engine takes it: through a flush the plug-in asks for while stopped, through the next
// block while processing.
TEST (ClapGui, ClicksBecomeGestureAndValueEvents)
{
	Host host;
	ASSERT_TRUE (host.open ());
	host.takeSent ();
	const clap_id loop = kParamLoop;
	const double on = host.maxValue (loop);
	ASSERT_GT (on, 0.0);

	host.click (kLoopX, kLoopY);
	EXPECT_GT (host.flushRequests, 0);
	const std::vector<Seen> expectOn = {
	    {CLAP_EVENT_PARAM_GESTURE_BEGIN, loop, 0.0}, {CLAP_EVENT_PARAM_VALUE, loop, on}, {CLAP_EVENT_PARAM_GESTURE_END, loop, 0.0}};
	EXPECT_EQ (host.takeSent (), expectOn);
	EXPECT_EQ (host.value (loop), on);

	host.activate ();
	ASSERT_TRUE (host.processing);
	const int flushesBefore = host.flushRequests;
	host.click (kLoopX, kLoopY);
	EXPECT_EQ (host.flushRequests, flushesBefore) << "no flush is asked for while processing";
	EXPECT_TRUE (host.takeSent ().empty ()) << "the edit waits for the next block";
	EventList none;
	host.process (none);
	const std::vector<Seen> expectOff = {
	    {CLAP_EVENT_PARAM_GESTURE_BEGIN, loop, 0.0}, {CLAP_EVENT_PARAM_VALUE, loop, 0.0}, {CLAP_EVENT_PARAM_GESTURE_END, loop, 0.0}};
	EXPECT_EQ (host.takeSent (), expectOff);
	EXPECT_EQ (host.value (loop), 0.0);
}

// Host automation the audio thread took shows in the window at its next tick: the loop button
// lights up.
TEST (ClapGui, HostParameterEventsMoveTheWindowsControls)
{
	Host host;
	ASSERT_TRUE (host.open ());
	host.activate ();
	host.pump (std::chrono::milliseconds (200));
	const std::vector<uint32_t> before = host.grab (52, 146, 50, 34);
	automateLoopOn (host);
	host.pump (std::chrono::milliseconds (300));
	EXPECT_GT (differing (before, host.grab (52, 146, 50, 34)), 100u);
	EXPECT_TRUE (host.takeSent ().empty ()) << "the host's own change is not sent back";
}

// Two instances' windows share the module's X connection and timers: the second window lives on
// when the first, whose host they were registered with, closes.
TEST (ClapGui, ASecondWindowOutlivesTheFirst)
{
	Host second (Host::Options {true, true, 600});
	{
		Host first;
		ASSERT_TRUE (first.open ());
		ASSERT_TRUE (second.open ());
		first.gui->destroy (first.plugin);
		EXPECT_TRUE (first.timers.empty ());
		EXPECT_TRUE (first.fds.empty ());
	}
	EXPECT_FALSE (second.fds.empty ()) << "the X connection moved to the open window's host";
	second.activate ();
	second.pump (std::chrono::milliseconds (200));
	const std::vector<uint32_t> before = second.grab (52, 146, 50, 34);
	automateLoopOn (second);
	second.pump (std::chrono::milliseconds (300));
	EXPECT_GT (differing (before, second.grab (52, 146, 50, 34)), 100u);
}

// With the window open and its edits waiting, blocks with host events allocate nothing.
TEST (ClapGui, AudioThreadAllocatesNothingWithTheWindowOpen)
{
	Host host;
	ASSERT_TRUE (host.open ());
	host.activate ();
	EventList none;
	host.process (none);
	host.click (kLoopX, kLoopY); // an edit waiting in the ring for the next block

	EventList in;
	clap_event_param_value_t v {};
	v.header = {sizeof (v), 3, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
	v.param_id = kParamDryWet;
	v.note_id = v.port_index = v.channel = v.key = -1;
	v.value = 0.3;
	in.push (&v.header);
	alloc_counter::Counting counting;
	for (int i = 0; i < 8; ++i)
		host.process (in);
	EXPECT_EQ (counting.stop (), 0u);
	EXPECT_EQ (host.takeSent ().size (), 3u);
}

// MIDI learn from the settings panel: LEARN arms the engine at the next block, the note played
// then goes to the table file at the window's tick, and the panel's row shows first that it
// waits, then the note.
TEST (ClapGui, MidiLearnWritesTheNoteAndShowsIt)
{
	Host host; // enters the module, which sets the program's HOME
	const std::string table = home () + "/.tonegrove/Flurrix3/midiassign.tab";
	std::filesystem::create_directories (home () + "/.tonegrove/Flurrix3");
	std::filesystem::remove (table);
	ASSERT_TRUE (host.open ());
	host.activate ();
	host.click (442, 216); // the settings button
	const std::vector<uint32_t> idle = host.grab (376, 130, 122, 24);
	host.click (296, 236); // LEARN
	EventList none;
	host.process (none);
	host.pump (std::chrono::milliseconds (200));
	const std::vector<uint32_t> armed = host.grab (376, 130, 122, 24);
	EXPECT_GT (differing (idle, armed), 20u) << "the row shows that a learn waits";

	EventList notes;
	clap_event_note_t on {};
	on.header = {sizeof (on), 5, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_NOTE_ON, 0};
	on.note_id = -1;
	on.port_index = 0;
	on.channel = 0;
	on.key = 60;
	on.velocity = 1.0;
	notes.push (&on.header);
	host.process (notes);
	host.pump (std::chrono::milliseconds (300));

	std::ifstream in (table, std::ios::binary);
	const std::string bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char> ());
	ASSERT_EQ (bytes.size (), 512u);
	int32_t slot = -1;
	std::memcpy (&slot, bytes.data () + 4 * 60, 4);
	EXPECT_EQ (slot, 0) << "note 60 drives the loop";
	EXPECT_GT (differing (armed, host.grab (376, 130, 122, 24)), 20u) << "the row shows the note";
}
