// SPDX-License-Identifier: GPL-3.0-or-later
// The CLAP build's window: the format-neutral VampletView embedded in the host's X11 window,
// with VSTGUI's X11 connection and timers on the host's timer and file-descriptor support.
// Embedded X11 windows only; without the host's timer or descriptor support, or without the
// resource folder beside the module, no window is made.
#pragma once

#include <clap/clap.h>

#include <cstdint>
#include <memory>

namespace vamplet {
class VampletView;
}

namespace vamplet::clapshell {

class ClapPlugin;
class ClapView;

// The module's window toolkit: VSTGUI set up once for the module, with its resources in the
// folder Vamplet.clap-resources beside the module file. False when the folder is missing.
// Main thread.
bool setUpToolkit ();
// At the entry's deinit: the toolkit goes if it was set up.
void tearDownToolkit ();

class ClapGui
{
public:
	explicit ClapGui (ClapPlugin& plugin);
	~ClapGui ();

	// The open window, or null.
	VampletView* openWindow () const;
	// Closes and drops the window (gui.destroy, or the plug-in going first).
	void destroyWindow ();

	static const clap_plugin_gui_t guiExtension;
	static const clap_plugin_timer_support_t timerExtension;
	static const clap_plugin_posix_fd_support_t fdExtension;

private:
	bool create (const char* api, bool floating);
	bool setScale (double) { return false; }
	bool getSize (uint32_t* width, uint32_t* height) const;
	bool setSize (uint32_t width, uint32_t height);
	bool setParent (const clap_window_t* window);

	ClapPlugin& plugin;
	const clap_host_gui_t* hostGui = nullptr;
	const clap_host_timer_support_t* hostTimers = nullptr;
	const clap_host_posix_fd_support_t* hostFds = nullptr;
	std::unique_ptr<ClapView> view;
	// Whether this window's host serves the module's run loop (from set_parent until destroy).
	bool attached = false;
};

} // namespace vamplet::clapshell
