// SPDX-License-Identifier: GPL-3.0-or-later
// VampletFX: the time base. Takes the host's transport values at every block, follows the
// transport starting, stopping and jumping, and keeps the loop length in step with the tempo.
// A beat is a quarter note; a bar is always four beats.
#include "engine/vampletfx.h"

#include <cmath>
#include <cstdlib>

namespace vamplet {

namespace {
// Double to a sample count without undefined conversions: NaN gives 0, the range is held
// well inside int64.
int64_t toSampleCount (double v)
{
	constexpr double kLimit = 4.0e18;
	if (!(v == v))
		return 0;
	if (v > kLimit)
		return static_cast<int64_t> (kLimit);
	if (v < -kLimit)
		return -static_cast<int64_t> (kLimit);
	return static_cast<int64_t> (v);
}

double finiteOr (double v, double fallback)
{
	return std::isfinite (v) ? v : fallback;
}

constexpr double kMaxBarSamples = 2147483647.0;
// Sample-count slack of the jump check: a host's cycle wrap may land this many samples either
// side of the exact cycle length, and a block may start this many samples off where the last
// one ended (hosts round their positions) without counting as a jump.
constexpr int64_t kCycleWrapTolerance = 2;
constexpr int64_t kJumpTolerance = 3;
} // namespace

bool VampletFX::processVstTimeInfo (int n)
{
	const bool playing = hostTime.playing;
	const bool hostCycle = hostTime.cycleActive;
	const int64_t samplePos = hostTime.samplePos;

	// A tempo must be a finite number above zero giving a beat of at least one sample and a bar
	// (four beats) the engine's 32-bit loop indices can hold; anything else keeps the tempo and
	// beat length in force.
	double newTempo = hostTime.tempo;
	double newBeat = 60.0 * hostTime.sampleRate / newTempo;
	if (!(std::isfinite (newTempo) && newTempo > 0.0 && newBeat >= 1.0 &&
	      4.0 * newBeat <= kMaxBarSamples))
	{
		newTempo = tempo;
		newBeat = beatLength;
	}

	// A position that is not a number counts as no position.
	const double ppq = hostTime.ppqPosValid ? finiteOr (hostTime.ppqPos, 0.0) : 0.0;
	if (newBeat != beatLength)
		lengthNeedsUpdate = true;
	// Pre-roll before the song start: keep the previous transport state for this block.
	if (hostTime.ppqPosValid && ppq < 0.0)
		return false;

	cycleActive = hostCycle;
	const double oldTempo = tempo;
	tempo = newTempo;
	beatLength = newBeat;
	ppqPosition = ppq;
	cycleStart = finiteOr (hostTime.cycleStartPos, 0.0);
	cycleEnd = finiteOr (hostTime.cycleEndPos, 0.0);

	if (playing != transportPlaying)
	{
		if (playing)
			hostSequencerPlay ();
		else
			hostSequencerStop ();
	}
	else if (playing)
	{
		// Jump check: a block that does not follow the previous one re-phases the playing loop.
		int64_t delta = samplePos - lastSamplePos;
		const int64_t expected = lastBlockLength;
		bool cycleWrap = false;
		if (cycleActive)
		{
			const double cs = cycleStart * beatLength;
			const double ce = cycleEnd * beatLength;
			if (samplePos == toSampleCount (cs))
				delta = expected;
			// The host's own wrap from the cycle end back to its start.
			const int64_t overshoot = toSampleCount (ce - static_cast<double> (lastSamplePos) +
			                                         static_cast<double> (samplePos) - cs) -
			                          expected;
			cycleWrap = overshoot >= -kCycleWrapTolerance && overshoot <= kCycleWrapTolerance;
		}
		const bool jumped = !cycleWrap && tempo == oldTempo && delta != 0 &&
		                    std::llabs (delta - expected) > kJumpTolerance;
		if (jumped && loopPlaying)
		{
			// The loop moves to the new position under the change fade, as every other jump.
			const double old = playPosition;
			setPhase (ppq);
			if (playPosition != old)
			{
				wrapFade.stop ();
				startFadeFromLastOutput (changeFade);
			}
		}
		else if (jumped || cycleWrap)
			sequencer.play (ppq); // the automation follows the song position with the loop off too
	}

	// A tempo change reaches the loop effect's synced delay and the automation recorder.
	if (tempo != oldTempo)
		delay.setSamplePerBeat (tempo, sampleRate);
	if (tempo != oldTempo)
		sequencer.updateTempo (tempo, hostTime.sampleRate);

	transportPlaying = playing;
	if (firstTimeInfo)
	{
		adjustLoopSize ();
		firstTimeInfo = false;
	}
	lastSamplePos = samplePos;
	lastBlockLength = n;
	return true;
}

void VampletFX::hostSequencerPlay ()
{
	if (lengthNeedsUpdate)
	{
		adjustLoopSize ();
		if (currentLoop)
			currentLength = currentLoop->length;
	}
	// Nothing from before the stop fades on: the restart sounds like a first start.
	stopAllFades ();
	if (slot.active)
	{
		// The loop restarts on the host's grid at the new position and records afresh: its first
		// pass is the live input. Between grid lines it records itself again from the first grid
		// line, so that its passes keep to the grid.
		beginLoop ();
		startFade.stop (); // the transport-start fade below fades in from silence instead
		if (currentLoop)
		{
			currentLength = currentLoop->length;
			playSpeed = currentLoop->pitchRatio;
		}
		const int64_t length =
		    buffersReady () ? fitLoopLength () : std::max<int64_t> (1, toSampleCount (currentLength));
		const int64_t offset = toSampleCount (ppqPosition * beatLength) % length;
		if (playsBehindRecording () || !buffersReady ())
		{
			enterLoopAt (offset, offset);
			liveUntilGridLine = offset > 0;
		}
		else
		{
			// Backwards or faster, playback would overtake the recording: it starts from captured audio.
			copyLoopAligned (static_cast<unsigned long long> (offset));
		}
		startPending = false;
		stopRequested = false;
		changePending = false;
		transportStartFade.setFadeOutBuffer (0.0f, 0.0f); // fade in from silence
		transportStartFade.start ();
		loopPlaying = true;
	}
	sequencer.play (ppqPosition);
}

void VampletFX::hostSequencerStop ()
{
	// The output fades to the dry input from wherever it was, loop or stop fade; no other fade
	// waits for the next start.
	const bool fading = stopFade.position < stopFade.size - 1;
	stopAllFades ();
	if (loopPlaying || fading)
		startFadeFromLastOutput (transportStopFade);
	delay.setActive (false); // its lines would otherwise replay old echoes at the next start
	for (StepTrack& track : sequencer.tracks)
		track.resetStepFifo ();
}

void VampletFX::setPhase (double ppq)
{
	sequencer.play (ppq);
	loopEnd = currentLength;
	if (currentLength > 0.0)
		playPosition = std::fmod (beatLength * ppq * playSpeed, currentLength);
	barPhase = std::fmod (ppq * beatLength, 4.0 * beatLength);
}

} // namespace vamplet
