// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/player.h"

#include "host/render/testsignal.h"

#include <algorithm>
#include <cmath>

namespace vamplet::host {

namespace {
// Timer period; blocks of 512 frames at 48 kHz fall due every 10.7 ms.
constexpr int kPeriodMs = 5;
// A stalled loop catches up by at most this many blocks per timer call, then drops the rest.
constexpr int kMaxCatchUpBlocks = 16;
} // namespace

Player::Player (PluginInstance& instance, RunLoop& runLoop) : instance_ (instance), runLoop_ (runLoop)
{
	const Transport& t = instance_.transport ();
	// Bar length in quarter notes times seconds per quarter: 4/4 at 120 BPM gives 4 * 60 / 120 = 2
	// s.
	const double barSeconds = t.barLength () * 60.0 / t.tempo;
	// Four bars in frames, e.g. 4 * 2 s * 48000 = 384000, which is the loop length of the beat.
	const long frames = std::lround (4 * barSeconds * instance_.sampleRate ());
	beat_ =
	    render::generateBeat (instance_.sampleRate (), t.tempo, t.timeSigNumerator, t.timeSigDenominator,
	                          frames, std::clamp (instance_.inputChannels (), 1, 2));
}

Player::~Player ()
{
	stop ();
}

void Player::start ()
{
	// Registering only when not already running avoids a second timer; a repeated start just
	// restarts the clock.
	if (!running_)
		runLoop_.registerTimer (this, kPeriodMs);
	running_ = true;
	started_ = RunLoop::Clock::now ();
	// The clock is anchored to the frames already processed, so time before start or during a stop
	// is not made up afterwards.
	startFrames_ = processed_;
}

void Player::stop ()
{
	if (running_)
		runLoop_.unregisterTimer (this);
	running_ = false;
}

bool Player::processBlock ()
{
	const int frames = instance_.maxBlock ();
	const long long beatLength = static_cast<long long> (beat_[0].size ());
	for (int c = 0; c < instance_.inputChannels (); ++c)
	{
		float* in = instance_.input32 (0, c);
		// Input channels beyond the beat's channel count reuse its last channel, and the modulo
		// loops the beat from its start.
		const std::vector<float>& source = beat_[std::min<std::size_t> (c, beat_.size () - 1)];
		for (int i = 0; i < frames; ++i)
			in[i] = source[static_cast<std::size_t> ((processed_ + i) % beatLength)];
	}
	if (!instance_.processBlock (frames))
		return false;
	processed_ += frames;
	float peak = 0.0f;
	for (int c = 0; c < instance_.outputChannels (); ++c)
	{
		const float* out = instance_.output32 (0, c);
		for (int i = 0; i < frames; ++i)
			peak = std::max (peak, std::fabs (out[i]));
	}
	lastPeak_ = peak;
	return true;
}

void PLUGIN_API Player::onTimer ()
{
	const double seconds = std::chrono::duration<double> (RunLoop::Clock::now () - started_).count ();
	// Example: 48 kHz, 512-frame blocks, 0.03 s after start gives due 1440; the loop processes the
	// blocks at 0 and 512, then stops because 1024 + 512 > 1440.
	const long long due = startFrames_ + static_cast<long long> (seconds * instance_.sampleRate ());
	int blocks = 0;
	while (processed_ + instance_.maxBlock () <= due && blocks++ < kMaxCatchUpBlocks)
		if (!processBlock ())
			break;
	// Still behind after the catch-up limit or a refused block: the backlog is dropped rather than
	// processed later.
	if (processed_ + instance_.maxBlock () <= due)
	{
		// Too far behind (a debugger, a loaded machine): continue from now.
		started_ = RunLoop::Clock::now ();
		startFrames_ = processed_;
	}
}

} // namespace vamplet::host
