// SPDX-License-Identifier: GPL-3.0-or-later
// Plays a set-up plug-in instance in real time from the host's run loop, as a host's audio
// engine would, but on the run loop's thread: every few milliseconds it processes the blocks
// that wall-clock time has made due, with the transport running and the render tool's
// generated beat (looped every four bars) as input. Edits the editor sends reach the
// processor in the next block, and the processor's messages to the controller arrive on the
// same thread, so the plug-in sees what a host gives it without a second thread.
#pragma once

#include "host/plugininstance.h"
#include "host/runloop.h"

#include <vector>

namespace vamplet::host {

class Player : public Steinberg::Linux::ITimerHandler,
               public Steinberg::FObject
{
public:
	// The instance must be set up (32-bit); the player processes blocks of its maximum size.
	Player (PluginInstance& instance, RunLoop& runLoop);
	~Player () override;

	// Registers the timer and restarts the clock; stop() unregisters it.
	void start ();
	void stop ();

	// Processes one block now, whatever the clock says; false when the plug-in refuses it.
	bool processBlock ();
	// Frames processed so far.
	long long processedFrames () const { return processed_; }
	// Largest absolute output sample of the last block, over all main output channels.
	float lastPeak () const { return lastPeak_; }

	void PLUGIN_API onTimer () override;

	DELEGATE_REFCOUNT (Steinberg::FObject)
	DEFINE_INTERFACES
	DEF_INTERFACE (Steinberg::Linux::ITimerHandler)
	END_DEFINE_INTERFACES (Steinberg::FObject)

private:
	PluginInstance& instance_;
	RunLoop& runLoop_;
	std::vector<std::vector<float>> beat_;
	long long processed_ = 0;
	long long startFrames_ = 0;
	RunLoop::Clock::time_point started_;
	bool running_ = false;
	float lastPeak_ = 0.0f;
};

} // namespace vamplet::host
