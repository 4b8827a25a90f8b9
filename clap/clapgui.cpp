// SPDX-License-Identifier: GPL-3.0-or-later
#include "clap/clapgui.h"

#include "clap/clapeditorbackend.h"
#include "clap/clapplugin.h"
#include "editor/vampletview.h"
#include "plugin/hiddenparameters.h"

#include "vstgui/lib/cframe.h"
#include "vstgui/lib/cvstguitimer.h"
#include "vstgui/lib/platform/linux/linuxfactory.h"
#include "vstgui/lib/platform/platform_x11.h"
#include "vstgui/lib/platform/platformfactory.h"
#include "vstgui/lib/vstguiinit.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace vamplet::clapshell {

using namespace VSTGUI;

//------------------------------------------------------------------------
// The toolkit
//------------------------------------------------------------------------

namespace {

bool toolkitUp = false;

bool isFolder (const std::string& path)
{
	struct stat st;
	return !path.empty () && stat (path.c_str (), &st) == 0 && S_ISDIR (st.st_mode);
}

// The resource folder beside the module (with a trailing slash), whether or not it exists.
std::string resourceFolder ()
{
	Dl_info info {};
	if (!dladdr (reinterpret_cast<void*> (&resourceFolder), &info) || !info.dli_fname || !*info.dli_fname)
		return {};
	std::string folder = std::string (info.dli_fname) + "-resources/";
	if (isFolder (folder))
		return folder;
	// A module reached through a link finds its folder beside the file the link names.
	if (char* real = realpath (info.dli_fname, nullptr))
	{
		std::string beside = std::string (real) + "-resources/";
		std::free (real);
		if (isFolder (beside))
			return beside;
	}
	return folder;
}

} // namespace

bool setUpToolkit ()
{
	if (toolkitUp)
		return true;
	const std::string folder = resourceFolder ();
	if (!isFolder (folder))
		return false;
	// Given the module handle, VSTGUI would guess a VST 3 bundle's Contents/Resources three
	// folders above the module file (for a file two folders below the root the guess ends in an
	// exception). The CLAP build's folder is set here instead, so the toolkit gets no handle.
	VSTGUI::init (nullptr);
	if (auto* factory = getPlatformFactory ().asLinuxFactory ())
		factory->setResourcePath (folder);
	// The toolkit draws text with pango on GLib, whose type registrations cannot be taken back:
	// the text libraries the module brought in stay loaded (the module itself stays loaded too).
	for (const char* library : {"libharfbuzz.so.0", "libpango-1.0.so.0", "libpangoft2-1.0.so.0",
	                            "libpangocairo-1.0.so.0", "libgobject-2.0.so.0", "libglib-2.0.so.0"})
		if (void* handle = dlopen (library, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE))
			dlclose (handle);
	toolkitUp = true;
	return true;
}

void tearDownToolkit ()
{
	if (!toolkitUp)
		return;
	VSTGUI::exit ();
	toolkitUp = false;
}

//------------------------------------------------------------------------
// VSTGUI's X11 run loop over the host's timers and file descriptors
//------------------------------------------------------------------------

// VSTGUI keeps one X connection and one run loop for the whole module: the run loop the first
// window brings serves every later window too, until the last one closes. So the run loop is
// the module's, not an instance's: it registers each timer and the connection's descriptor with
// the host of one instance whose window is open, and when that window goes, moves what it
// registered there to another open window's host (or keeps it until the next window opens).
// The host calls the plug-in's timer and descriptor callbacks; each is handed to the handler
// VSTGUI registered for it. xcb reads every event that arrives while it waits for a reply into
// its own queue, where the descriptor no longer shows it: a timer lets the event handlers take
// what is queued first, at most every kQueuedEventsMs. Main thread only.
class ClapRunLoop : public X11::IRunLoop,
                    public AtomicReferenceCounted
{
public:
	struct Provider
	{
		const void* owner; // the window's instance
		const clap_host_t* host;
		const clap_host_timer_support_t* timers;
		const clap_host_posix_fd_support_t* fds;
	};

	static ClapRunLoop& module ()
	{
		static const SharedPointer<ClapRunLoop> loop = makeOwned<ClapRunLoop> ();
		return *loop;
	}

	// An instance's window opens: its host takes whatever waits for a host.
	void attach (const Provider& p)
	{
		providers.push_back (p);
		for (Registration& r : registrations)
			if (!r.owner)
				hostRegister (r);
	}

	// An instance's window has closed: what it registered moves to another open window's host.
	void detach (const void* owner)
	{
		const Provider* gone = provider (owner);
		if (!gone)
			return;
		const Provider leaving = *gone;
		providers.erase (providers.begin () + (gone - providers.data ()));
		for (Registration& r : registrations)
			if (r.owner == owner)
			{
				hostUnregister (leaving, r);
				r.owner = nullptr;
				hostRegister (r);
			}
	}

	bool registerEventHandler (int fd, X11::IEventHandler* handler) override
	{
		if (!handler)
			return false;
		Registration r {};
		r.fd = fd;
		r.eventHandler = handler;
		if (!hostRegister (r))
			return false;
		registrations.push_back (r);
		return true;
	}

	bool unregisterEventHandler (X11::IEventHandler* handler) override
	{
		return remove ([&] (const Registration& r) { return r.eventHandler && r.eventHandler == handler; });
	}

	bool registerTimer (uint64_t interval, X11::ITimerHandler* handler) override
	{
		if (!handler)
			return false;
		Registration r {};
		r.interval = static_cast<uint32_t> (std::min<uint64_t> (interval, UINT32_MAX));
		r.timerHandler = handler;
		if (!hostRegister (r))
			return false;
		registrations.push_back (r);
		return true;
	}

	bool unregisterTimer (X11::ITimerHandler* handler) override
	{
		return remove ([&] (const Registration& r) { return r.timerHandler && r.timerHandler == handler; });
	}

	void onTimer (const void* owner, clap_id id)
	{
		auto timer = [&] () -> X11::ITimerHandler* {
			for (const Registration& r : registrations)
				if (r.timerHandler && r.owner == owner && r.timerId == id)
					return r.timerHandler;
			return nullptr;
		};
		if (!timer ())
			return;
		// What runs here may unregister timers or close the window.
		SharedPointer<ClapRunLoop> keep (this);
		dispatchQueuedEvents ();
		if (X11::ITimerHandler* handler = timer ())
			handler->onTimer ();
	}

	void onFd (const void* owner, int fd)
	{
		SharedPointer<ClapRunLoop> keep (this);
		for (const Registration& r : registrations)
			if (r.eventHandler && r.owner == owner && r.fd == fd)
			{
				r.eventHandler->onEvent ();
				return;
			}
	}

	static constexpr std::chrono::milliseconds kQueuedEventsMs {100};

private:
	struct Registration
	{
		X11::IEventHandler* eventHandler; // a descriptor, or
		X11::ITimerHandler* timerHandler; // a timer
		int fd;
		uint32_t interval;
		const void* owner; // whose host has it; null while no window is open
		clap_id timerId;
	};

	const Provider* provider (const void* owner) const
	{
		for (const Provider& p : providers)
			if (p.owner == owner)
				return &p;
		return nullptr;
	}

	// With the first open window's host; false when there is none or it refuses.
	bool hostRegister (Registration& r)
	{
		for (const Provider& p : providers)
		{
			const bool done = r.timerHandler ? p.timers->register_timer (p.host, r.interval, &r.timerId)
			                                 : p.fds->register_fd (p.host, r.fd, CLAP_POSIX_FD_READ);
			if (done)
			{
				r.owner = p.owner;
				return true;
			}
		}
		return false;
	}

	static void hostUnregister (const Provider& p, const Registration& r)
	{
		if (r.timerHandler)
			p.timers->unregister_timer (p.host, r.timerId);
		else
			p.fds->unregister_fd (p.host, r.fd);
	}

	template <typename Match>
	bool remove (Match match)
	{
		auto it = std::find_if (registrations.begin (), registrations.end (), match);
		if (it == registrations.end ())
			return false;
		const Registration r = *it;
		registrations.erase (it);
		if (const Provider* p = r.owner ? provider (r.owner) : nullptr)
			hostUnregister (*p, r);
		return true;
	}

	void dispatchQueuedEvents ()
	{
		const auto now = std::chrono::steady_clock::now ();
		if (dispatchedQueued && now - lastQueuedDispatch < kQueuedEventsMs)
			return;
		dispatchedQueued = true;
		lastQueuedDispatch = now;
		// A handler may unregister itself or others: each is asked while still registered.
		std::vector<X11::IEventHandler*> handlers;
		for (const Registration& r : registrations)
			if (r.eventHandler)
				handlers.push_back (r.eventHandler);
		for (X11::IEventHandler* h : handlers)
			if (std::any_of (registrations.begin (), registrations.end (),
			                 [&] (const Registration& r) { return r.eventHandler == h; }))
				h->onEvent ();
	}

	std::vector<Provider> providers;
	std::vector<Registration> registrations;
	std::chrono::steady_clock::time_point lastQueuedDispatch {};
	bool dispatchedQueued = false;
};

//------------------------------------------------------------------------
// The window as a CLAP view
//------------------------------------------------------------------------

class ClapView : public VampletView,
                 public VSTGUIEditorInterface
{
public:
	ClapView (ClapPlugin& plugin, const clap_host_gui_t* hostGui)
	: VampletView (std::make_unique<PluginWrapper> (makeEditorBackend (plugin)))
	, host (plugin.clapHost ())
	, hostGui (hostGui)
	{
	}
	~ClapView () override { close (); }

	bool open (unsigned long window, SharedPointer<ClapRunLoop> loop)
	{
		if (viewFrame ())
			return false;
		if (!openView (reinterpret_cast<void*> (window), PlatformType::kX11EmbedWindowID, this, std::move (loop)))
			return false;
		VSTGUIEditorInterface::frame = viewFrame ();
		// The window's 100 ms tick, on the host's timers through the run loop; after it the
		// frame redraws the views marked dirty (text set on labels and read-outs).
		timer = makeOwned<CVSTGUITimer> (
		    [this] (CVSTGUITimer*) {
			    idle ();
			    if (CFrame* f = viewFrame ())
				    f->idle ();
		    },
		    100, true);
		return true;
	}

	void close ()
	{
		if (timer)
		{
			timer->stop ();
			timer = nullptr;
		}
		closeView ();
		VSTGUIEditorInterface::frame = nullptr;
	}

	// The main view holds the window as its drop target only while the frame is open, and the
	// plug-in owns the window: nothing to count.
	void remember () override {}
	void forget () override {}

	// The frame's tag-only edit calls are dropped: gestures go through the view's controls.
	void beginEdit (int32_t) override {}
	void endEdit (int32_t) override {}

protected:
	bool requestWindowSize (int width, int height) override
	{
		if (!hostGui || !hostGui->request_resize || width <= 0 || height <= 0)
			return false;
		if (!hostGui->request_resize (host, static_cast<uint32_t> (width), static_cast<uint32_t> (height)))
			return false;
		// A host need not call set_size for a size it granted: the view zooms now (a set_size
		// that comes anyway finds it at that width already).
		zoomToWidth (width);
		return true;
	}

private:
	const clap_host_t* host;
	const clap_host_gui_t* hostGui;
	SharedPointer<CVSTGUITimer> timer;
};

//------------------------------------------------------------------------
// The gui extension
//------------------------------------------------------------------------

namespace {

bool supported (const char* api, bool floating)
{
	return !floating && api && std::strcmp (api, CLAP_WINDOW_API_X11) == 0;
}

ClapGui& guiOf (const clap_plugin_t* p)
{
	return ClapPlugin::self (p).window ();
}

} // namespace

ClapGui::ClapGui (ClapPlugin& plugin) : plugin (plugin) {}

ClapGui::~ClapGui ()
{
	destroyWindow ();
}

VampletView* ClapGui::openWindow () const
{
	return view && view->viewFrame () ? view.get () : nullptr;
}

bool ClapGui::create (const char* api, bool floating)
{
	if (view || !supported (api, floating))
		return false;
	const clap_host_t* host = plugin.clapHost ();
	auto hostExtension = [host] (const char* id) {
		return host && host->get_extension ? host->get_extension (host, id) : nullptr;
	};
	hostTimers = static_cast<const clap_host_timer_support_t*> (hostExtension (CLAP_EXT_TIMER_SUPPORT));
	hostFds = static_cast<const clap_host_posix_fd_support_t*> (hostExtension (CLAP_EXT_POSIX_FD_SUPPORT));
	hostGui = static_cast<const clap_host_gui_t*> (hostExtension (CLAP_EXT_GUI));
	// VSTGUI's X11 frame lives on the host's timers and its descriptor watch: without both it
	// would neither draw nor take input.
	if (!hostTimers || !hostTimers->register_timer || !hostTimers->unregister_timer || !hostFds ||
	    !hostFds->register_fd || !hostFds->unregister_fd)
		return false;
	if (!setUpToolkit ())
		return false;
	view = std::make_unique<ClapView> (plugin, hostGui);
	return true;
}

void ClapGui::destroyWindow ()
{
	if (!view)
		return;
	view->close ();
	view.reset ();
	if (attached)
	{
		ClapRunLoop::module ().detach (this);
		attached = false;
	}
}

bool ClapGui::getSize (uint32_t* width, uint32_t* height) const
{
	if (!view || !width || !height)
		return false;
	if (CFrame* frame = view->viewFrame ())
	{
		// Whole pixels as the window asks for them (375 x 187 at 75 %).
		*width = static_cast<uint32_t> (frame->getWidth ());
		*height = static_cast<uint32_t> (frame->getHeight ());
		return true;
	}
	// Not open yet: the size it will open at, from the view size.
	const double zoom =
	    VampletView::zoomForViewSize (plugin.hiddenParameters ().getParamValue (HiddenParameters::kViewSize));
	*width = static_cast<uint32_t> (VampletView::kWidth * zoom);
	*height = static_cast<uint32_t> (VampletView::kHeight * zoom);
	return true;
}

bool ClapGui::setSize (uint32_t width, uint32_t height)
{
	CFrame* frame = view ? view->viewFrame () : nullptr;
	if (!frame || width == 0 || width > 16 * VampletView::kWidth)
		return false;
	// The width zooms the whole window, as in the VST 3 view; another height at the width the
	// window has changes nothing and is refused, the size it has is accepted as it is.
	if (width == static_cast<uint32_t> (frame->getWidth ()))
		return height == static_cast<uint32_t> (frame->getHeight ());
	return view->zoomToWidth (static_cast<int> (width));
}

bool ClapGui::setParent (const clap_window_t* window)
{
	if (!view || !window || !window->api || std::strcmp (window->api, CLAP_WINDOW_API_X11) != 0 || !window->x11)
		return false;
	ClapRunLoop& loop = ClapRunLoop::module ();
	if (!attached)
	{
		loop.attach ({this, plugin.clapHost (), hostTimers, hostFds});
		attached = true;
	}
	return view->open (window->x11, SharedPointer<ClapRunLoop> (&loop));
}

const clap_plugin_gui_t ClapGui::guiExtension = {
    [] (const clap_plugin_t*, const char* api, bool floating) { return supported (api, floating); },
    [] (const clap_plugin_t*, const char** api, bool* floating) {
	    if (!api || !floating)
		    return false;
	    *api = CLAP_WINDOW_API_X11;
	    *floating = false;
	    return true;
    },
    [] (const clap_plugin_t* p, const char* api, bool floating) { return guiOf (p).create (api, floating); },
    [] (const clap_plugin_t* p) { guiOf (p).destroyWindow (); },
    // X11 has no scale to give: the host's size is in pixels.
    [] (const clap_plugin_t* p, double scale) { return guiOf (p).setScale (scale); },
    [] (const clap_plugin_t* p, uint32_t* w, uint32_t* h) { return guiOf (p).getSize (w, h); },
    // As the VST 3 view: the host does not resize the window; the window asks for its sizes.
    [] (const clap_plugin_t*) { return false; },
    [] (const clap_plugin_t*, clap_gui_resize_hints_t* hints) {
	    if (!hints)
		    return false;
	    *hints = clap_gui_resize_hints_t {};
	    hints->can_resize_horizontally = false;
	    hints->can_resize_vertically = false;
	    hints->preserve_aspect_ratio = true;
	    hints->aspect_ratio_width = VampletView::kWidth;
	    hints->aspect_ratio_height = VampletView::kHeight;
	    return true;
    },
    [] (const clap_plugin_t*, uint32_t*, uint32_t*) { return false; },
    [] (const clap_plugin_t* p, uint32_t w, uint32_t h) { return guiOf (p).setSize (w, h); },
    [] (const clap_plugin_t* p, const clap_window_t* window) { return guiOf (p).setParent (window); },
    // Embedded only: no window of its own to keep above another.
    [] (const clap_plugin_t*, const clap_window_t*) { return false; },
    [] (const clap_plugin_t*, const char*) {},
    // The host maps and unmaps its own window, which holds the view.
    [] (const clap_plugin_t* p) { return guiOf (p).openWindow () != nullptr; },
    [] (const clap_plugin_t* p) { return guiOf (p).openWindow () != nullptr; },
};

const clap_plugin_timer_support_t ClapGui::timerExtension = {
    [] (const clap_plugin_t* p, clap_id id) {
	    ClapGui& g = guiOf (p);
	    if (g.attached)
		    ClapRunLoop::module ().onTimer (&g, id);
    },
};

const clap_plugin_posix_fd_support_t ClapGui::fdExtension = {
    [] (const clap_plugin_t* p, int fd, clap_posix_fd_flags_t) {
	    ClapGui& g = guiOf (p);
	    if (g.attached)
		    ClapRunLoop::module ().onFd (&g, fd);
    },
};

} // namespace vamplet::clapshell
