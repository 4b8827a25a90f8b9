// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/editorwindow.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace Steinberg;

namespace vamplet::host {

namespace {

// One reply of a cookie, freed when it goes out of scope.
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype (&std::free)>;

template <typename Reply>
ReplyPtr<Reply> owned (Reply* reply)
{
	return ReplyPtr<Reply> (reply, &std::free);
}

xcb_atom_t internAtom (xcb_connection_t* xcb, const char* name)
{
	auto reply =
	    owned (xcb_intern_atom_reply (xcb, xcb_intern_atom (xcb, 0, std::strlen (name), name), nullptr));
	return reply ? reply->atom : static_cast<xcb_atom_t> (XCB_ATOM_NONE);
}

// The server has handled every request sent so far on this connection.
void roundTrip (xcb_connection_t* xcb)
{
	owned (xcb_get_input_focus_reply (xcb, xcb_get_input_focus (xcb), nullptr));
}

// WM_NORMAL_HINTS with the minimum and maximum both at the given size: the editor decides its
// size, the window manager does not offer the user a resize handle.
void setFixedSize (xcb_connection_t* xcb, xcb_window_t window, int width, int height)
{
	enum
	{
		kPMinSize = 1 << 4,
		kPMaxSize = 1 << 5
	};
	uint32_t hints[18] = {};
	hints[0] = kPMinSize | kPMaxSize;
	hints[5] = hints[7] = static_cast<uint32_t> (width);
	hints[6] = hints[8] = static_cast<uint32_t> (height);
	xcb_change_property (xcb, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
	                     XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
}

void fail (std::string* error, const std::string& message)
{
	if (error)
		*error = message;
}

} // namespace

// The IPlugFrame handed to the view: resizeView goes to the window, and the host's run loop is
// found through it. The view may hold it past the window's end; it then refuses to resize.
class EditorWindow::PlugFrame : public IPlugFrame,
                                public FObject
{
public:
	explicit PlugFrame (EditorWindow& window) : window (&window), runLoop (&window.runLoop_) {}

	tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* newSize) override
	{
		return window ? window->resizeFromView (view, newSize) : kResultFalse;
	}

	tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
	{
		if (FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
		{
			runLoop->addRef ();
			*obj = static_cast<Linux::IRunLoop*> (runLoop.get ());
			return kResultOk;
		}
		QUERY_INTERFACE (iid, obj, IPlugFrame::iid, IPlugFrame)
		return FObject::queryInterface (iid, obj);
	}
	DELEGATE_REFCOUNT (FObject)

	EditorWindow* window;
	IPtr<RunLoop> runLoop;
};

// Reads the window's own X events when the run loop sees its connection readable.
class EditorWindow::XEvents : public Linux::IEventHandler,
                              public FObject
{
public:
	explicit XEvents (EditorWindow& window) : window (&window) {}
	void PLUGIN_API onFDIsSet (Linux::FileDescriptor) override
	{
		if (window)
			window->readEvents ();
	}
	DELEGATE_REFCOUNT (FObject)
	DEFINE_INTERFACES
	DEF_INTERFACE (Linux::IEventHandler)
	END_DEFINE_INTERFACES (FObject)

	EditorWindow* window;
};

EditorWindow::EditorWindow (RunLoop& runLoop) : runLoop_ (runLoop)
{
}

std::unique_ptr<EditorWindow> EditorWindow::open (Vst::IEditController* controller, RunLoop& runLoop,
                                                  std::string* error, const std::string& title, int x,
                                                  int y)
{
	std::unique_ptr<EditorWindow> window (new EditorWindow (runLoop));
	if (!window->create (controller, error, title, x, y))
		return nullptr; // the destructor undoes what create did
	return window;
}

bool EditorWindow::create (Vst::IEditController* controller, std::string* error,
                           const std::string& title, int x, int y)
{
	if (!controller)
	{
		fail (error, "the plug-in has no edit controller");
		return false;
	}
	int screenNumber = 0;
	xcb_ = xcb_connect (nullptr, &screenNumber);
	if (xcb_connection_has_error (xcb_))
	{
		const char* display = std::getenv ("DISPLAY");
		fail (error, std::string ("cannot open display '") + (display ? display : "") + "'");
		return false;
	}
	view_ = controller->createView (Vst::ViewType::kEditor);
	if (!view_)
	{
		fail (error, "the plug-in has no editor");
		return false;
	}
	if (view_->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) != kResultTrue)
	{
		fail (error, "the editor cannot be embedded in an X11 window");
		return false;
	}
	if (view_->getSize (&initialSize_) != kResultTrue || initialSize_.getWidth () <= 0 ||
	    initialSize_.getHeight () <= 0)
	{
		fail (error, "the editor reports no size");
		return false;
	}
	width_ = initialSize_.getWidth ();
	height_ = initialSize_.getHeight ();

	xcb_screen_iterator_t screens = xcb_setup_roots_iterator (xcb_get_setup (xcb_));
	for (int i = 0; i < screenNumber && screens.rem; ++i)
		xcb_screen_next (&screens);
	const xcb_screen_t* screen = screens.data;
	window_ = xcb_generate_id (xcb_);
	// Substructure events tell the window of the plug-in's child window, which it embeds.
	const uint32_t values[] = {screen->black_pixel,
	                           XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
	xcb_create_window (xcb_, XCB_COPY_FROM_PARENT, window_, screen->root, static_cast<int16_t> (x),
	                   static_cast<int16_t> (y), static_cast<uint16_t> (width_),
	                   static_cast<uint16_t> (height_), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
	                   screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
	xcb_change_property (xcb_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
	                     title.size (), title.data ());
	xcb_change_property (xcb_, XCB_PROP_MODE_REPLACE, window_, internAtom (xcb_, "_NET_WM_NAME"),
	                     internAtom (xcb_, "UTF8_STRING"), 8, title.size (), title.data ());
	deleteAtom_ = internAtom (xcb_, "WM_DELETE_WINDOW");
	xembedAtom_ = internAtom (xcb_, "_XEMBED");
	xembedInfoAtom_ = internAtom (xcb_, "_XEMBED_INFO");
	xcb_change_property (xcb_, XCB_PROP_MODE_REPLACE, window_, internAtom (xcb_, "WM_PROTOCOLS"),
	                     XCB_ATOM_ATOM, 32, 1, &deleteAtom_);
	setFixedSize (xcb_, window_, width_, height_);
	xcb_map_window (xcb_, window_);
	// The plug-in's own connection creates a child of this window: the server must know it.
	roundTrip (xcb_);

	events_ = Steinberg::owned (new XEvents (*this));
	runLoop_.registerEventHandler (events_, xcb_get_file_descriptor (xcb_));

	frame_ = Steinberg::owned (new PlugFrame (*this));
	view_->setFrame (frame_);
	if (view_->attached (reinterpret_cast<void*> (static_cast<uintptr_t> (window_)),
	                     kPlatformTypeX11EmbedWindowID) != kResultTrue)
	{
		fail (error, "the editor did not open in the window");
		return false;
	}
	attached_ = true;
	// Replies read on this connection may have queued the child's creation without the
	// descriptor showing it; the same may hold for the plug-in's connection.
	readEvents ();
	runLoop_.callEventHandlers ();
	// A view may settle on another size while opening without asking through resizeView.
	ViewRect size;
	if (view_->getSize (&size) == kResultTrue && size.getWidth () > 0 && size.getHeight () > 0)
		setWindowSize (size.getWidth (), size.getHeight ());
	return true;
}

EditorWindow::~EditorWindow ()
{
	if (view_)
	{
		if (attached_)
			view_->removed ();
		view_->setFrame (nullptr);
		view_->release ();
	}
	if (frame_)
		frame_->window = nullptr;
	if (events_)
	{
		runLoop_.unregisterEventHandler (events_);
		events_->window = nullptr;
	}
	if (xcb_)
	{
		if (window_)
			xcb_destroy_window (xcb_, window_);
		xcb_flush (xcb_);
		xcb_disconnect (xcb_);
	}
}

void EditorWindow::setWindowSize (int width, int height)
{
	width_ = width;
	height_ = height;
	setFixedSize (xcb_, window_, width, height);
	const uint32_t size[] = {static_cast<uint32_t> (width), static_cast<uint32_t> (height)};
	xcb_configure_window (xcb_, window_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
	xcb_flush (xcb_);
}

tresult EditorWindow::resizeFromView (IPlugView* view, ViewRect* newSize)
{
	if (!newSize || !view || view != view_ || newSize->getWidth () <= 0 || newSize->getHeight () <= 0)
		return kInvalidArgument;
	++resizeRequests_;
	setWindowSize (newSize->getWidth (), newSize->getHeight ());
	lastOnSize_ = view_->onSize (newSize);
	if (lastOnSize_ != kResultTrue)
	{
		// The view kept its size: so does the window.
		ViewRect kept;
		if (view_->getSize (&kept) == kResultTrue && kept.getWidth () > 0 && kept.getHeight () > 0)
			setWindowSize (kept.getWidth (), kept.getHeight ());
	}
	else if (viewResized_)
	{
		viewResized_ (width_, height_);
	}
	return lastOnSize_;
}

bool EditorWindow::resize (int width, int height)
{
	if (width <= 0 || height <= 0)
		return false;
	setWindowSize (width, height);
	ViewRect wanted (0, 0, width, height);
	const tresult result = view_->onSize (&wanted);
	runLoop_.callEventHandlers ();
	if (result == kResultTrue)
		return true;
	ViewRect kept;
	if (view_->getSize (&kept) != kResultTrue)
		return false;
	if (kept.getWidth () == width && kept.getHeight () == height)
		return true;
	setWindowSize (kept.getWidth (), kept.getHeight ());
	return false;
}

void EditorWindow::readEvents ()
{
	while (auto event = owned (xcb_poll_for_event (xcb_)))
	{
		switch (event->response_type & 0x7f)
		{
			case XCB_CREATE_NOTIFY:
			{
				const auto* created = reinterpret_cast<const xcb_create_notify_event_t*> (event.get ());
				if (created->parent == window_)
					embed (created->window);
				break;
			}
			case XCB_REPARENT_NOTIFY:
			{
				const auto* moved = reinterpret_cast<const xcb_reparent_notify_event_t*> (event.get ());
				if (moved->parent == window_)
					embed (moved->window);
				break;
			}
			case XCB_PROPERTY_NOTIFY:
			{
				const auto* changed =
				    reinterpret_cast<const xcb_property_notify_event_t*> (event.get ());
				if (changed->atom == xembedInfoAtom_ && changed->window != window_ &&
				    changed->state == XCB_PROPERTY_NEW_VALUE)
					embed (changed->window);
				break;
			}
			case XCB_CLIENT_MESSAGE:
			{
				const auto* message = reinterpret_cast<const xcb_client_message_event_t*> (event.get ());
				if (message->data.data32[0] == deleteAtom_ && closeRequested_)
					closeRequested_ ();
				break;
			}
			default:
				break;
		}
	}
}

// The embedder's side of the XEmbed protocol, which the plug-in's toolkit may wait for before
// it shows its window: tell the child it is embedded, and map it when its _XEMBED_INFO asks
// to be mapped. A child without _XEMBED_INFO shows itself.
void EditorWindow::embed (xcb_window_t child)
{
	auto info = owned (xcb_get_property_reply (
	    xcb_, xcb_get_property (xcb_, 0, child, xembedInfoAtom_, XCB_GET_PROPERTY_TYPE_ANY, 0, 2),
	    nullptr));
	if (!info || xcb_get_property_value_length (info.get ()) < 8)
	{
		// Not (yet) an XEmbed client: embed it if it becomes one.
		const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
		xcb_change_window_attributes (xcb_, child, XCB_CW_EVENT_MASK, &mask);
		xcb_flush (xcb_);
		return;
	}
	const auto* words = static_cast<const uint32_t*> (xcb_get_property_value (info.get ()));
	enum
	{
		kEmbeddedNotify = 0,
		kMapped = 1 << 0,
		kProtocolVersion = 0
	};
	xcb_client_message_event_t message = {};
	message.response_type = XCB_CLIENT_MESSAGE;
	message.format = 32;
	message.window = child;
	message.type = xembedAtom_;
	message.data.data32[0] = XCB_CURRENT_TIME;
	message.data.data32[1] = kEmbeddedNotify;
	message.data.data32[3] = window_;
	message.data.data32[4] = std::min<uint32_t> (words[0], kProtocolVersion);
	xcb_send_event (xcb_, 0, child, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*> (&message));
	if (words[1] & kMapped)
		xcb_map_window (xcb_, child);
	xcb_flush (xcb_);
}

bool EditorWindow::childShown () const
{
	auto tree = owned (xcb_query_tree_reply (xcb_, xcb_query_tree (xcb_, window_), nullptr));
	if (!tree)
		return false;
	const xcb_window_t* children = xcb_query_tree_children (tree.get ());
	for (int i = 0; i < xcb_query_tree_children_length (tree.get ()); ++i)
	{
		auto attributes = owned (xcb_get_window_attributes_reply (
		    xcb_, xcb_get_window_attributes (xcb_, children[i]), nullptr));
		if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
			return true;
	}
	return false;
}

bool EditorWindow::waitUntilDrawn (std::chrono::milliseconds timeout)
{
	const auto end = RunLoop::Clock::now () + timeout;
	const auto left = [&] {
		return std::chrono::duration_cast<std::chrono::milliseconds> (end - RunLoop::Clock::now ());
	};
	if (!runLoop_.runUntil (
	        [&] {
		        readEvents (); // what this connection's own replies may have queued
		        return childShown ();
	        },
	        left ()))
		return false;
	// The plug-in draws from its own connection, on expose events and its own timers: wait
	// until what the server shows stops changing.
	Image before = capture ();
	while (left ().count () > 0)
	{
		runLoop_.runFor (std::chrono::milliseconds (150));
		Image after = capture ();
		if (!before || !after)
			return false;
		const int bytes = cairo_image_surface_get_stride (after.get ()) *
		                  cairo_image_surface_get_height (after.get ());
		if (cairo_image_surface_get_width (before.get ()) ==
		        cairo_image_surface_get_width (after.get ()) &&
		    cairo_image_surface_get_height (before.get ()) ==
		        cairo_image_surface_get_height (after.get ()) &&
		    std::memcmp (cairo_image_surface_get_data (before.get ()),
		                 cairo_image_surface_get_data (after.get ()), bytes) == 0)
			return true;
		before = std::move (after);
	}
	return false;
}

Image EditorWindow::capture () const
{
	Image none (nullptr, cairo_surface_destroy);
	roundTrip (xcb_);
	auto reply = owned (xcb_get_image_reply (
	    xcb_, xcb_get_image (xcb_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, 0, 0, width_, height_, ~0u),
	    nullptr));
	// A 24- or 32-bit Z pixmap comes as 32-bit words per pixel, in the byte order of cairo's
	// RGB24 on this machine; other depths are not handled.
	if (!reply || (reply->depth != 24 && reply->depth != 32) ||
	    xcb_get_image_data_length (reply.get ()) < width_ * height_ * 4)
		return none;
	Image image (cairo_image_surface_create (CAIRO_FORMAT_RGB24, width_, height_),
	             cairo_surface_destroy);
	if (cairo_surface_status (image.get ()) != CAIRO_STATUS_SUCCESS)
		return none;
	const uint8_t* source = xcb_get_image_data (reply.get ());
	const int stride = cairo_image_surface_get_stride (image.get ());
	cairo_surface_flush (image.get ());
	uint8_t* target = cairo_image_surface_get_data (image.get ());
	for (int row = 0; row < height_; ++row)
		std::memcpy (target + row * stride, source + row * width_ * 4, width_ * 4);
	cairo_surface_mark_dirty (image.get ());
	return image;
}

bool EditorWindow::writePng (const std::string& path, std::string* error) const
{
	Image image = capture ();
	if (!image)
	{
		fail (error, "cannot read the window's pixels from the X server");
		return false;
	}
	const cairo_status_t status = cairo_surface_write_to_png (image.get (), path.c_str ());
	if (status != CAIRO_STATUS_SUCCESS)
	{
		fail (error, "cannot write '" + path + "': " + cairo_status_to_string (status));
		return false;
	}
	return true;
}

void EditorWindow::rootPosition (int& x, int& y) const
{
	x = y = 0;
	const xcb_window_t root = xcb_setup_roots_iterator (xcb_get_setup (xcb_)).data->root;
	auto reply = owned (xcb_translate_coordinates_reply (
	    xcb_, xcb_translate_coordinates (xcb_, window_, root, 0, 0), nullptr));
	if (reply)
	{
		x = reply->dst_x;
		y = reply->dst_y;
	}
}

} // namespace vamplet::host
