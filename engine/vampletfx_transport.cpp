// SPDX-License-Identifier: GPL-3.0-or-later
// VampletFX: the time base. Takes the host's transport values at every block, follows the
// transport starting, stopping and jumping, and keeps the loop length in step with the tempo.
// A beat is a quarter note; a bar is always four beats.
#include "engine/vampletfx.h"
#include "engine/samplecount.h"

#include <cmath>
#include <cstdlib>

namespace vamplet {

namespace {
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
// The coarsest musical resolution a host is expected to round its position to, in ticks per beat.
constexpr double kCoarsestTicksPerBeat = 960.0;
} // namespace

uint64_t VampletFX::songSampleFromHost (double ppq, int64_t samplePos) const
{
	// Hosts derive the musical position from their sample count, so the product lands a rounding
	// error either side of a whole sample; within a millionth of a sample it is that sample.
	double s = ppq * beatLength;
	if (std::fabs (s - std::nearbyint (s)) < 1.0e-6)
		s = std::nearbyint (s);
	// Some hosts round the musical position to ticks of a beat, coarser than a sample; where the
	// host's sample position agrees with it within such a tick, the sample position is exact.
	const double tick = beatLength / kCoarsestTicksPerBeat;
	if (samplePos >= 0 && std::fabs (s - static_cast<double> (samplePos)) <= tick)
		s = static_cast<double> (samplePos);
	return static_cast<uint64_t> (std::max<int64_t> (0, toSamples (s)));
}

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
	const double oldBeat = beatLength;
	tempo = newTempo;
	beatLength = newBeat;
	ppqPosition = ppq;
	cycleStart = finiteOr (hostTime.cycleStartPos, 0.0);
	cycleEnd = finiteOr (hostTime.cycleEndPos, 0.0);
	const uint64_t hostSong = hostTime.ppqPosValid ? songSampleFromHost (ppq, samplePos) : 0;

	if (playing != transportPlaying)
	{
		songPosition = hostSong;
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
			if (samplePos == toSamples (cs))
				delta = expected;
			// The host's own wrap from the cycle end back to its start.
			const int64_t overshoot = toSamples (ce - static_cast<double> (lastSamplePos) +
			                                         static_cast<double> (samplePos) - cs) -
			                          expected;
			cycleWrap = overshoot >= -kCycleWrapTolerance && overshoot <= kCycleWrapTolerance;
		}
		const bool jumped = !cycleWrap && tempo == oldTempo && delta != 0 &&
		                    std::llabs (delta - expected) > kJumpTolerance;
		// A block that follows the last one carries the song position on from its end; the host's
		// position is taken where the song moved otherwise (a jump, its cycle wrap, a tempo
		// change), or where there is no grid to carry on.
		const bool follows = songPositionKnown && !jumped && !cycleWrap && tempo == oldTempo &&
		                     hostTime.ppqPosValid;
		if (!follows)
			songPosition = hostSong;
		if (jumped)
			relocate (ppq);
		else if (cycleWrap)
			sequencer.play (ppq); // the automation follows the song position with the loop off too
	}
	else
	{
		songPosition = hostSong;
	}
	songPositionKnown = true;

	// A tempo change reaches the loop, the loop effect's synced delay and the automation recorder.
	if (beatLength != oldBeat)
		followTempo (oldBeat);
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

} // namespace vamplet
