// SPDX-License-Identifier: GPL-3.0-or-later
// The built bundle in our host with its editor open in a real X window, one run loop for the
// whole program, and input sent to the X server through XTest, so every event reaches the
// editor the way a user's mouse does: through the server, VSTGUI's connection and the run loop.
#pragma once

#include "host/editorwindow.h"
#include "host/player.h"
#include "host/plugininstance.h"
#include "host/runloop.h"

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vamplet::test {

using namespace std::chrono_literals;

// The run loop every window of the program uses.
host::RunLoop& runLoop ();
// The editor's tick: the interval its timer has in the run loop.
constexpr Steinberg::Linux::TimerInterval kTickMs = 100;

// The program's HOME: a fresh folder of its own, so the settings file the tests write meets
// no other test program.
const std::string& home ();
std::string settingsFile ();
// Writes the settings file with the view size stored as default ("" removes the file).
void writeSettings (const std::string& text);

// One plug-in instance, set up and playable, with its editor open at (x, y) on the screen.
// Like VST 3 hosts, it holds a stepped parameter (step count above 0) at a step: each value
// the controller performs is taken to its step, discrete = min(steps, floor(v * (steps + 1))),
// normalised back as discrete / steps, and a step that differs from the value is sent back
// to the controller at once, while the edit goes on.
class EditorHost
{
public:
	explicit EditorHost (int x = 0, int y = 0);
	~EditorHost ();

	host::PluginInstance& instance () { return *instance_; }
	host::EditorWindow& window () { return *window_; }
	host::Player& player () { return *player_; }
	// Every beginEdit, performEdit and endEdit the controller sent to the host, in order.
	std::vector<host::EditEvent> edits;
	// The performed values of one parameter, in order.
	std::vector<double> performed (Steinberg::Vst::ParamID id) const;

	// Closes the editor (the host's window goes); open() opens a new one.
	void close ();
	void open ();

	// Mouse input at window coordinates, through the X server. Each call waits until the
	// editor has read the event.
	void click (int x, int y);
	// The two halves of a click: the pointer to (x, y), then press and release where it is.
	void hover (int x, int y);
	void clickHere ();
	void doubleClick (int x, int y);
	void drag (int x, int y, int dx, int dy);
	// A mouse button (1 left, 3 right) pressed or released where the pointer is.
	void press (int button = 1);
	void release (int button = 1);
	// A key pressed and released, by its X keysym.
	void key (uint32_t keysym);

private:
	void holdAtStep (Steinberg::Vst::ParamID id, double value);

	std::unique_ptr<host::PluginInstance> instance_;
	std::unique_ptr<host::EditorWindow> window_;
	Steinberg::IPtr<host::Player> player_;
	std::map<Steinberg::Vst::ParamID, int> stepCounts_;
	int x_, y_;
};

// The host writing one parameter's value to the controller at a fixed interval, as automation
// playback does, for as long as it lives.
class Automation
{
public:
	Automation (EditorHost& host, Steinberg::Vst::ParamID id, double value,
	            std::chrono::milliseconds interval);
	~Automation ();

private:
	class Timer;
	Steinberg::IPtr<Timer> timer_;
};

// Runs the loop for a while, or until the condition holds (false on timeout).
void pump (std::chrono::milliseconds duration);
bool pumpUntil (const std::function<bool ()>& done, std::chrono::milliseconds timeout = 5s);

// Pixel helpers on RGB24 images.
uint32_t pixel (cairo_surface_t* image, int x, int y);
// Pixels of a rectangle that differ by more than 32 in a channel between two images.
int changedPixels (cairo_surface_t* a, cairo_surface_t* b, int x, int y, int w, int h);
// Mean absolute difference per channel between the same rectangle of two images.
double difference (cairo_surface_t* a, cairo_surface_t* b, int x, int y, int w, int h);
// Number of distinct colours in a rectangle (a blank or single-colour window has 1).
int colourCount (cairo_surface_t* image, int x, int y, int w, int h);
// Image scaled to a new size (bilinear).
host::Image scaled (cairo_surface_t* image, int width, int height);
host::Image loadPng (const std::string& path);

} // namespace vamplet::test
