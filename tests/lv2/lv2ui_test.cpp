// SPDX-License-Identifier: GPL-3.0-or-later
// The LV2 window (Vamplet_ui.so) in a small host stand-in on a real X server: the module loaded
// with dlopen, the host's parent window, urid:map, ui:resize and ui:touch given as features, the
// host's idle calls made in a loop, and mouse input sent through the server with XTest.
#include "lv2/ports.h"

#include <cairo.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/patch/patch.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace vamplet;
using namespace vamplet::lv2;

using Image = std::unique_ptr<cairo_surface_t, decltype (&cairo_surface_destroy)>;

// A HOME of the program's own under the suite's, set before the module reads its settings file.
const std::string& home ()
{
	static const std::string dir = [] {
		const char* base = std::getenv ("HOME");
		std::string pattern = std::string (base && *base ? base : "/tmp") + "/lv2ui-tests-XXXXXX";
		std::string made = mkdtemp (pattern.data ()) ? pattern : std::string ();
		setenv ("HOME", made.c_str (), 1);
		return made;
	}();
	return dir;
}

void writeSettings (const std::string& text)
{
	const std::filesystem::path file = home () + "/.tonegrove/Vamplet/Vamplet.conf";
	if (text.empty ())
	{
		std::filesystem::remove (file);
		return;
	}
	std::filesystem::create_directories (file.parent_path ());
	std::ofstream (file) << text;
}

uint32_t portIndex (int paramId)
{
	return static_cast<uint32_t> (kFirstParameterPort + portOfParam (paramId));
}

class UiHost
{
public:
	UiHost ()
	{
		module = dlopen (VAMPLET_LV2_UI_BINARY, RTLD_NOW | RTLD_LOCAL);
		if (!module)
			return;
		auto entry = reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (module, "lv2ui_descriptor"));
		descriptor = entry ? entry (0) : nullptr;

		const xcb_screen_t* screen = xcb_setup_roots_iterator (xcb_get_setup (xcb)).data;
		parent = xcb_generate_id (xcb);
		xcb_create_window (xcb, XCB_COPY_FROM_PARENT, parent, screen->root, 0, 0, 1000, 500, 0,
		                   XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
		xcb_map_window (xcb, parent);
		roundTrip ();

		map = {this, [] (LV2_URID_Map_Handle h, const char* uri) -> LV2_URID {
			       auto& uris = static_cast<UiHost*> (h)->uris;
			       return uris.emplace (uri, static_cast<LV2_URID> (uris.size () + 1)).first->second;
		       }};
		resize = {this, [] (LV2UI_Feature_Handle h, int width, int height) {
			          static_cast<UiHost*> (h)->resizes.emplace_back (width, height);
			          return 0;
		          }};
		touch = {this, [] (LV2UI_Feature_Handle h, uint32_t port, bool grabbed) {
			         static_cast<UiHost*> (h)->touches.emplace_back (port, grabbed);
		         }};
	}

	~UiHost ()
	{
		close ();
		xcb_destroy_window (xcb, parent);
		xcb_disconnect (xcb);
		// The module stays loaded (it is linked so): this only drops the reference.
		if (module)
			dlclose (module);
	}

	bool open (bool withParent = true)
	{
		const LV2_Feature parentFeature {LV2_UI__parent, reinterpret_cast<void*> (uintptr_t (parent))};
		const LV2_Feature mapFeature {LV2_URID__map, &map};
		const LV2_Feature resizeFeature {LV2_UI__resize, &resize};
		const LV2_Feature touchFeature {LV2_UI__touch, &touch};
		const LV2_Feature* withAll[] = {&mapFeature, &resizeFeature, &touchFeature, &parentFeature, nullptr};
		const LV2_Feature* noParent[] = {&mapFeature, &resizeFeature, &touchFeature, nullptr};
		ui = descriptor->instantiate (descriptor, kPluginUri, VAMPLET_LV2_BUNDLE "/", &UiHost::write, this,
		                              &widget, withParent ? withAll : noParent);
		if (!ui)
			return false;
		idle = static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));
		return idle != nullptr;
	}

	void close ()
	{
		if (ui)
			descriptor->cleanup (ui);
		ui = nullptr;
	}

	// The host's idle calls for a while, every 10 ms as hosts make them; each must answer 0
	// (the window stays open).
	void pump (std::chrono::milliseconds duration)
	{
		const auto end = std::chrono::steady_clock::now () + duration;
		while (std::chrono::steady_clock::now () < end)
		{
			EXPECT_EQ (idle->idle (ui), 0);
			std::this_thread::sleep_for (10ms);
		}
	}

	void portEvent (uint32_t port, float value) { descriptor->port_event (ui, port, sizeof (float), 0, &value); }

	// A click at window coordinates (the parent sits at the screen's corner), through the server.
	void click (int x, int y)
	{
		fake (XCB_MOTION_NOTIFY, 0, x, y);
		fake (XCB_BUTTON_PRESS, 1);
		fake (XCB_BUTTON_RELEASE, 1);
		roundTrip ();
		pump (150ms);
	}

	xcb_window_t window () const { return static_cast<xcb_window_t> (reinterpret_cast<uintptr_t> (widget)); }

	// The window's size as the server has it; 0 x 0 when it has none.
	std::pair<int, int> size ()
	{
		auto* reply = xcb_get_geometry_reply (xcb, xcb_get_geometry (xcb, window ()), nullptr);
		std::pair<int, int> wh {reply ? reply->width : 0, reply ? reply->height : 0};
		free (reply);
		return wh;
	}

	// The host window's children: the UI's window while it is open.
	int children ()
	{
		auto* reply = xcb_query_tree_reply (xcb, xcb_query_tree (xcb, parent), nullptr);
		const int n = reply ? xcb_query_tree_children_length (reply) : -1;
		free (reply);
		return n;
	}

	// The window's pixels as RGB24 (24- or 32-bit server visuals).
	Image capture ()
	{
		Image none (nullptr, cairo_surface_destroy);
		const auto [w, h] = size ();
		auto* reply = xcb_get_image_reply (
		    xcb, xcb_get_image (xcb, XCB_IMAGE_FORMAT_Z_PIXMAP, window (), 0, 0, uint16_t (w), uint16_t (h), ~0u),
		    nullptr);
		if (!reply || xcb_get_image_data_length (reply) < w * h * 4)
		{
			free (reply);
			return none;
		}
		Image image (cairo_image_surface_create (CAIRO_FORMAT_RGB24, w, h), cairo_surface_destroy);
		const int stride = cairo_image_surface_get_stride (image.get ());
		cairo_surface_flush (image.get ());
		for (int row = 0; row < h; ++row)
			std::memcpy (cairo_image_surface_get_data (image.get ()) + row * stride,
			             xcb_get_image_data (reply) + row * w * 4, size_t (w) * 4);
		cairo_surface_mark_dirty (image.get ());
		free (reply);
		return image;
	}

	// Mean absolute difference per channel over a rectangle of two same-sized RGB24 images.
	static double difference (cairo_surface_t* a, cairo_surface_t* b, int x, int y, int w, int h)
	{
		const int sa = cairo_image_surface_get_stride (a), sb = cairo_image_surface_get_stride (b);
		const uint8_t* pa = cairo_image_surface_get_data (a);
		const uint8_t* pb = cairo_image_surface_get_data (b);
		double sum = 0;
		for (int row = y; row < y + h; ++row)
			for (int col = x; col < x + w; ++col)
				for (int c = 0; c < 3; ++c)
					sum += std::abs (pa[row * sa + col * 4 + c] - pb[row * sb + col * 4 + c]);
		return sum / (3.0 * w * h);
	}

	void* module = nullptr;
	const LV2UI_Descriptor* descriptor = nullptr;
	LV2UI_Handle ui = nullptr;
	LV2UI_Widget widget = nullptr;
	const LV2UI_Idle_Interface* idle = nullptr;

	std::vector<std::pair<uint32_t, float>> writes;
	std::vector<std::pair<uint32_t, bool>> touches;
	std::vector<std::pair<int, int>> resizes;
	// The atoms written to the plug-in's atom input, whole.
	std::vector<std::vector<uint8_t>> atoms;

	LV2_URID urid (const char* uri) { return map.map (map.handle, uri); }

	// The plug-in's patch:Set of one learn property, as its notify port carries it.
	void notify (const char* property, bool learning, const std::vector<uint8_t>& notes = {})
	{
		alignas (8) uint8_t buffer[512];
		LV2_Atom_Forge forge;
		lv2_atom_forge_init (&forge, &map);
		lv2_atom_forge_set_buffer (&forge, buffer, sizeof (buffer));
		LV2_Atom_Forge_Frame frame;
		auto* atom = reinterpret_cast<LV2_Atom*> (lv2_atom_forge_object (&forge, &frame, 0, urid (LV2_PATCH__Set)));
		lv2_atom_forge_key (&forge, urid (LV2_PATCH__property));
		lv2_atom_forge_urid (&forge, urid (property));
		lv2_atom_forge_key (&forge, urid (LV2_PATCH__value));
		if (std::strcmp (property, kLearningUri) == 0)
			lv2_atom_forge_bool (&forge, learning);
		else
		{
			lv2_atom_forge_atom (&forge, uint32_t (notes.size ()), urid (LV2_ATOM__Chunk));
			lv2_atom_forge_write (&forge, notes.data (), uint32_t (notes.size ()));
		}
		lv2_atom_forge_pop (&forge, &frame);
		descriptor->port_event (ui, kPortNotify, lv2_atom_total_size (atom), urid (LV2_ATOM__eventTransfer), atom);
	}

	// The patch message of one written atom: its type (patch:Get or patch:Set) and, for a
	// patch:Set of the learn switch, its value (-1 otherwise).
	std::pair<LV2_URID, int> patch (const std::vector<uint8_t>& bytes)
	{
		const auto* object = reinterpret_cast<const LV2_Atom_Object*> (bytes.data ());
		if (bytes.size () < sizeof (LV2_Atom_Object) || object->atom.type != urid (LV2_ATOM__Object))
			return {0, -1};
		const LV2_Atom* property = nullptr;
		const LV2_Atom* value = nullptr;
		lv2_atom_object_get (object, urid (LV2_PATCH__property), &property, urid (LV2_PATCH__value), &value, 0);
		const bool learn = property && value && reinterpret_cast<const LV2_Atom_URID*> (property)->body == urid (kLearningUri) &&
		                   value->type == urid (LV2_ATOM__Bool);
		return {object->body.otype, learn ? reinterpret_cast<const LV2_Atom_Bool*> (value)->body : -1};
	}

private:
	static void write (LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol,
	                   const void* buffer)
	{
		auto* host = static_cast<UiHost*> (controller);
		if (protocol != 0)
		{
			ASSERT_EQ (protocol, host->urid (LV2_ATOM__eventTransfer));
			ASSERT_EQ (port, uint32_t (kPortControl));
			const auto* bytes = static_cast<const uint8_t*> (buffer);
			host->atoms.emplace_back (bytes, bytes + size);
			return;
		}
		ASSERT_EQ (size, sizeof (float));
		float value;
		std::memcpy (&value, buffer, sizeof (value));
		host->writes.emplace_back (port, value);
	}

	void fake (uint8_t type, uint8_t detail, int x = 0, int y = 0)
	{
		const xcb_window_t root = xcb_setup_roots_iterator (xcb_get_setup (xcb)).data->root;
		xcb_test_fake_input (xcb, type, detail, XCB_CURRENT_TIME, type == XCB_MOTION_NOTIFY ? root : XCB_NONE,
		                     int16_t (x), int16_t (y), 0);
	}

	void roundTrip () { free (xcb_get_input_focus_reply (xcb, xcb_get_input_focus (xcb), nullptr)); }

	xcb_connection_t* xcb = xcb_connect (nullptr, nullptr);
	xcb_window_t parent = 0;
	std::map<std::string, LV2_URID> uris;
	LV2_URID_Map map {};
	LV2UI_Resize resize {};
	LV2UI_Touch touch {};
};

class Lv2Ui : public testing::Test
{
protected:
	void SetUp () override
	{
		ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "the window tests need an X server";
		writeSettings ("");
		ASSERT_TRUE (host.descriptor) << dlerror ();
		ASSERT_STREQ (host.descriptor->URI, kUiUri);
	}

	UiHost host;
};

TEST_F (Lv2Ui, RefusesToOpenWithoutTheHostsWindow)
{
	EXPECT_FALSE (host.open (false));
	EXPECT_EQ (host.ui, nullptr);
	EXPECT_EQ (host.children (), 0);
}

// Opened, the window asks for its size and draws what the VST 3 window draws (the committed
// snapshot); closed, it leaves the host's window empty.
TEST_F (Lv2Ui, DrawsTheWindowAndClosesCleanly)
{
	ASSERT_TRUE (host.open ());
	ASSERT_FALSE (host.resizes.empty ());
	EXPECT_EQ (host.resizes.back (), std::make_pair (500, 250));
	host.pump (1500ms);
	EXPECT_EQ (host.size (), std::make_pair (500, 250));
	EXPECT_EQ (host.children (), 1);

	Image live = host.capture ();
	ASSERT_TRUE (live) << "the server gave no picture";
	Image snapshot (cairo_image_surface_create_from_png (VAMPLET_SNAPSHOT_100), cairo_surface_destroy);
	ASSERT_EQ (cairo_surface_status (snapshot.get ()), CAIRO_STATUS_SUCCESS);
	ASSERT_EQ (cairo_image_surface_get_width (snapshot.get ()), 500);
	ASSERT_EQ (cairo_image_surface_get_height (snapshot.get ()), 250);
	const double mean = UiHost::difference (live.get (), snapshot.get (), 0, 0, 500, 250);
	if (mean > 0.5)
	{
		cairo_surface_write_to_png (live.get (), VAMPLET_SCREENSHOT_DIR "/lv2ui-live.png");
		ADD_FAILURE () << "the window differs from its snapshot by " << mean
		               << " levels per channel; it is in " VAMPLET_SCREENSHOT_DIR "/lv2ui-live.png";
	}

	host.close ();
	EXPECT_EQ (host.children (), 0);
}

// A click on the loop switch writes its port's value (1, on) inside a touch gesture; the host's
// value for the port moves the switch back (its pixels) and writes nothing.
TEST_F (Lv2Ui, EditsWriteThePortAndPortEventsMoveTheControl)
{
	ASSERT_TRUE (host.open ());
	host.pump (800ms);
	const uint32_t loop = portIndex (kParamLoop);
	Image off = host.capture ();

	host.click (77, 163);
	ASSERT_EQ (host.writes.size (), 1u);
	EXPECT_EQ (host.writes[0], std::make_pair (loop, 1.0f));
	const std::vector<std::pair<uint32_t, bool>> gesture {{loop, true}, {loop, false}};
	EXPECT_EQ (host.touches, gesture);
	Image on = host.capture ();
	ASSERT_TRUE (off && on);
	EXPECT_GT (UiHost::difference (off.get (), on.get (), 52, 146, 50, 34), 2.0) << "the switch did not light";

	host.portEvent (loop, 0.0f);
	host.pump (300ms);
	Image back = host.capture ();
	EXPECT_LT (UiHost::difference (off.get (), back.get (), 52, 146, 50, 34), 0.5) << "the switch did not follow";
	EXPECT_EQ (host.writes.size (), 1u) << "a host value was written back";

	// A value in the port's own units: the loop size's row 4 gives the read-out another text.
	Image before = host.capture ();
	host.portEvent (portIndex (kParamLoopSize), 4.0f);
	host.pump (300ms);
	Image after = host.capture ();
	EXPECT_GT (UiHost::difference (before.get (), after.get (), 24, 54, 113, 90), 1.0);
	EXPECT_EQ (host.writes.size (), 1u);
}

// MIDI learn through the atom ports: the window asks for the learn state once open, LEARN in the
// settings panel writes the plug-in's learn switch and shows the wait, and the notes the
// plug-in reports replace it in the learn row.
TEST_F (Lv2Ui, LearnsThroughTheAtomPorts)
{
	ASSERT_TRUE (host.open ());
	host.pump (500ms);
	ASSERT_EQ (host.atoms.size (), 1u);
	EXPECT_EQ (host.patch (host.atoms[0]).first, host.urid (LV2_PATCH__Get));

	host.click (442, 216); // the settings button
	constexpr int kRowX = 376, kRowY = 130, kRowW = 122, kRowH = 24;
	Image idle = host.capture ();
	host.click (296, 236); // LEARN
	ASSERT_EQ (host.atoms.size (), 2u);
	EXPECT_EQ (host.patch (host.atoms[1]), std::make_pair (host.urid (LV2_PATCH__Set), 1));
	Image waiting = host.capture ();
	EXPECT_GT (UiHost::difference (idle.get (), waiting.get (), kRowX, kRowY, kRowW, kRowH), 1.0)
	    << "the row does not show the wait";

	host.notify (kLearningUri, false);
	host.notify (kLoopNotesUri, false, {64});
	host.pump (300ms);
	Image learned = host.capture ();
	EXPECT_GT (UiHost::difference (waiting.get (), learned.get (), kRowX, kRowY, kRowW, kRowH), 1.0)
	    << "the row does not show the learned note";

	host.click (402, 236); // CANCEL
	ASSERT_EQ (host.atoms.size (), 3u);
	EXPECT_EQ (host.patch (host.atoms[2]), std::make_pair (host.urid (LV2_PATCH__Set), 0));
	EXPECT_TRUE (host.writes.empty ()) << "the panel wrote a parameter";
}

// The view size: from the settings file's default at opening (150 %), and a size the host sets
// through the window's ui:resize interface taken to the nearest zoom (200 %).
TEST_F (Lv2Ui, SizesFollowTheSettingsAndTheHost)
{
	writeSettings ("[Plugin]\nactive=1.000000\nsize=0.333333\n");
	ASSERT_TRUE (host.open ());
	ASSERT_FALSE (host.resizes.empty ());
	EXPECT_EQ (host.resizes.back (), std::make_pair (750, 375));
	host.pump (500ms);
	EXPECT_EQ (host.size (), std::make_pair (750, 375));

	const auto* resize = static_cast<const LV2UI_Resize*> (host.descriptor->extension_data (LV2_UI__resize));
	ASSERT_NE (resize, nullptr);
	EXPECT_EQ (resize->ui_resize (host.ui, 990, 480), 0);
	host.pump (500ms);
	EXPECT_EQ (host.size (), std::make_pair (1000, 500));
	writeSettings ("");
}

} // namespace
