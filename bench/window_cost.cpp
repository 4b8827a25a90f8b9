// SPDX-License-Identifier: GPL-3.0-or-later
// What an open plug-in window costs its host: the resident memory it adds, the time from
// attaching the view to the first frame the X server shows, the processor time the host spends
// while the window sits idle, and what a second window of the same plug-in adds. One bundle per
// run, so each measures a fresh process; bench/window_cost.sh runs it for Vamplet and a
// third-party window side by side.
//
//   window_cost BUNDLE [IDLE_SECONDS]     (needs $DISPLAY)
#include "host/editorwindow.h"
#include "host/plugininstance.h"
#include "host/runloop.h"

#include <cairo.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <sys/resource.h>

using namespace vamplet::host;
using Clock = std::chrono::steady_clock;

namespace {

// Resident and peak resident memory of this process, in MiB.
double statusMiB (const char* field)
{
	std::ifstream status ("/proc/self/status");
	std::string line;
	const size_t n = std::strlen (field);
	while (std::getline (status, line))
		if (line.compare (0, n, field) == 0)
			return std::atof (line.c_str () + n) / 1024.0;
	return 0.0;
}

double cpuSeconds ()
{
	rusage u {};
	getrusage (RUSAGE_SELF, &u);
	return static_cast<double> (u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
	       static_cast<double> (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The window shows something other than one flat colour: the plug-in has drawn.
bool drawn (const EditorWindow& window)
{
	Image image = window.capture ();
	if (!image)
		return false;
	cairo_surface_flush (image.get ());
	const unsigned char* data = cairo_image_surface_get_data (image.get ());
	const int stride = cairo_image_surface_get_stride (image.get ());
	const int w = cairo_image_surface_get_width (image.get ());
	const int h = cairo_image_surface_get_height (image.get ());
	if (!data || w <= 0 || h <= 0)
		return false;
	const uint32_t first = *reinterpret_cast<const uint32_t*> (data) & 0xffffff;
	for (int y = 0; y < h; ++y)
		for (int x = 0; x < w; ++x)
			if ((reinterpret_cast<const uint32_t*> (data + y * stride)[x] & 0xffffff) != first)
				return true;
	return false;
}

struct Opened
{
	std::unique_ptr<PluginInstance> instance;
	std::unique_ptr<EditorWindow> window;
};

bool openOne (const std::string& bundle, RunLoop& loop, Opened& o, double* firstFrameMs)
{
	std::string error;
	o.instance = PluginInstance::load (bundle, &error);
	if (!o.instance || !o.instance->setup (48000.0, 512, false, &error))
	{
		std::fprintf (stderr, "window_cost: %s\n", error.c_str ());
		return false;
	}
	const auto start = Clock::now ();
	o.window = EditorWindow::open (o.instance->controller (), loop, &error, "window_cost");
	if (!o.window)
	{
		std::fprintf (stderr, "window_cost: %s\n", error.c_str ());
		return false;
	}
	if (!loop.runUntil ([&] { return drawn (*o.window); }, std::chrono::seconds (20)))
	{
		std::fprintf (stderr, "window_cost: the window never drew\n");
		return false;
	}
	if (firstFrameMs)
		*firstFrameMs = std::chrono::duration<double, std::milli> (Clock::now () - start).count ();
	return true;
}

} // namespace

int main (int argc, char** argv)
{
	if (argc < 2)
	{
		std::fprintf (stderr, "usage: window_cost BUNDLE [IDLE_SECONDS]\n");
		return 2;
	}
	const std::string bundle = argv[1];
	const double idleSeconds = argc > 2 ? std::atof (argv[2]) : 5.0;
	auto loop = Steinberg::owned (new RunLoop);

	// The plug-in loaded and set up, no window yet: the baseline.
	{
		std::string error;
		auto warmup = PluginInstance::load (bundle, &error);
		if (!warmup)
		{
			std::fprintf (stderr, "window_cost: %s\n", error.c_str ());
			return 1;
		}
	}
	Opened first;
	const double before = statusMiB ("VmRSS:");
	double firstFrameMs = 0.0;
	if (!openOne (bundle, *loop, first, &firstFrameMs))
		return 1;
	loop->runFor (std::chrono::milliseconds (500));
	const double withOne = statusMiB ("VmRSS:");

	// Idle: nothing changes; the host runs its loop as it would.
	const double cpu0 = cpuSeconds ();
	const auto t0 = Clock::now ();
	loop->runFor (std::chrono::milliseconds (static_cast<int> (idleSeconds * 1000)));
	const double idleCpu = (cpuSeconds () - cpu0) /
	                       std::chrono::duration<double> (Clock::now () - t0).count () * 100.0;

	Opened second;
	if (!openOne (bundle, *loop, second, nullptr))
		return 1;
	loop->runFor (std::chrono::milliseconds (500));
	const double withTwo = statusMiB ("VmRSS:");

	std::printf ("first frame %.0f ms | first window +%.1f MiB resident | second window +%.1f MiB | "
	             "peak %.1f MiB | idle %.2f %% of a core\n",
	             firstFrameMs, withOne - before, withTwo - withOne, statusMiB ("VmHWM:"), idleCpu);
	return 0;
}
