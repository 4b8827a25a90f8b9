// SPDX-License-Identifier: GPL-3.0-or-later
// The automation recorder's step sequencer: tracks advance with the transport, sample by sample
// where a step or boundary falls due and in closed form between, and queue every step they pass.
#include "engine/stepsequencer.h"

#include "engine/stepclock.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vamplet {

// ---------------------------------------------------------------------------------------------
// StepTrack

StepTrack::StepTrack ()
{
	for (int i = 0; i < kStepCount; ++i)
	{
		steps[i].stepIndex = i;
		steps[i].stepPosition = i * stepLength;
	}
}

int32_t StepTrack::stepAt (double position) const
{
	const double k = position / stepLength;
	if (!(k > 0.0))
		return 0; // also NaN
	if (k >= stepCount)
		return stepCount;
	return static_cast<int32_t> (k);
}

int StepTrack::advance (int n, StepEvent* log, int capacity)
{
	stepped = false;
	ticked = false;
	const double inc = 1.0 / samplesPerBeat;
	const double trackInc = speed * inc;
	const double length = trackLength ();
	// The clock in locals; samples on which nothing falls due only add.
	double track = trackPosition;
	double free = freePosition;
	double tick = tickPhase;
	int32_t next = currentStep;
	int emitted = 0;
	auto nextStepAt = [&] {
		return next >= 0 && next < stepCount ? steps[static_cast<size_t> (next)].stepPosition
		                                     : std::numeric_limits<double>::infinity ();
	};
	double due = nextStepAt ();
	for (int i = 0; i < n;)
	{
		if (track >= length || free >= length || tick >= stepLength || track >= due)
		{
			// fmod equals one subtraction for positions below twice the length and stays in range for
			// any speed.
			if (track >= length)
			{
				next = 0;
				track = std::fmod (track, length);
			}
			if (free >= length)
				free = std::fmod (free, length);
			if (tick >= stepLength)
			{
				ticked = true;
				tick = std::fmod (tick, stepLength);
			}
			while (next >= 0 && next < stepCount &&
			       track >= steps[static_cast<size_t> (next)].stepPosition)
			{
				Step& step = steps[static_cast<size_t> (next)];
				step.stepSampleOffset = i;
				addStepMsg (&step);
				stepped = true;
				if (emitted < capacity)
					log[emitted] = {next, i};
				++emitted;
				++next;
			}
			due = nextStepAt ();
		}
		track += trackInc;
		free += inc;
		tick += inc;
		++i;
		// The samples up to the next one at which something falls due only add: taken at once, with
		// the sums sample-by-sample addition gives.
		double t = track, f = free, k = tick;
		const int64_t quiet = stepclock::advance (t, trackInc, std::min (length, due), n - i);
		const int64_t quietFree = stepclock::advance (f, inc, length, quiet);
		const int64_t taken = stepclock::advance (k, inc, stepLength, quietFree);
		constexpr double kNever = std::numeric_limits<double>::infinity ();
		if (taken < quiet)
		{
			t = track;
			stepclock::advance (t, trackInc, kNever, taken);
		}
		if (taken < quietFree)
		{
			f = free;
			stepclock::advance (f, inc, kNever, taken);
		}
		track = t;
		free = f;
		tick = k;
		i += static_cast<int> (taken);
	}
	trackPosition = track;
	freePosition = free;
	tickPhase = tick;
	currentStep = next;
	return emitted;
}

bool StepTrack::sameClock (const StepTrack& leader, const StepClock& before) const
{
	if (samplesPerBeat != before.samplesPerBeat || speed != before.speed ||
	    stepLength != before.stepLength || stepCount != before.stepCount ||
	    trackPosition != before.trackPosition || freePosition != before.freePosition ||
	    tickPhase != before.tickPhase || currentStep != before.currentStep)
		return false;
	for (size_t k = 0; k < steps.size (); ++k)
		if (steps[k].stepPosition != leader.steps[k].stepPosition)
			return false;
	return true;
}

void StepTrack::follow (const StepTrack& leader, const StepEvent* log, int count)
{
	stepped = leader.stepped;
	ticked = leader.ticked;
	trackPosition = leader.trackPosition;
	freePosition = leader.freePosition;
	tickPhase = leader.tickPhase;
	currentStep = leader.currentStep;
	for (int e = 0; e < count; ++e)
	{
		Step& step = steps[static_cast<size_t> (log[e].step)];
		step.stepSampleOffset = log[e].offset;
		addStepMsg (&step);
	}
}

void StepTrack::play (double ppq)
{
	if (!std::isfinite (ppq))
		ppq = 0.0;
	const double length = trackLength ();
	// Wrapped into [0, length): a position before the song start counts from the bar's end.
	auto wrap = [length] (double p) {
		p = std::fmod (p, length);
		if (p < 0.0)
			p += length;
		return p < length ? p : 0.0;
	};
	trackPosition = wrap (ppq * speed);
	// The free position runs without the speed factor, so setSpeed can derive the track position
	// from it.
	freePosition = wrap (ppq);
	currentStep = stepAt (trackPosition);
}

void StepTrack::setSpeed (double s)
{
	if (!(std::isfinite (s) && s > 0.0))
		return;
	if (s == speed)
		return;
	speed = s;
	trackPosition = std::fmod (s * freePosition, trackLength ());
	// Queued steps belong to the old speed.
	fifoReadIndex = fifoWriteIndex;
	fifoCount = 0;
	currentStep = stepAt (trackPosition);
}

void StepTrack::addStepMsg (const Step* step)
{
	if (!step)
		return;
	if (fifoCount >= kFifoSize - 1)
	{
		fifoOverflow = true;
		return;
	}
	StepQueueEntry& entry = fifo[static_cast<size_t> (fifoWriteIndex)];
	entry.value = step->value;
	entry.stepIndex = step->stepIndex;
	entry.reserved = 0;
	entry.stepSampleOffset = step->stepSampleOffset;
	fifoWriteIndex = (fifoWriteIndex + 1 == kFifoSize) ? 0 : fifoWriteIndex + 1;
	++fifoCount;
}

const StepQueueEntry* StepTrack::peekEntry () const
{
	return fifoCount > 0 ? &fifo[static_cast<size_t> (fifoReadIndex)] : nullptr;
}

void StepTrack::takeEntry ()
{
	if (fifoCount <= 0)
		return;
	fifoReadIndex = (fifoReadIndex + 1 == kFifoSize) ? 0 : fifoReadIndex + 1;
	--fifoCount;
}

void StepTrack::resetStepFifo ()
{
	fifo.fill (StepQueueEntry {});
	fifoCount = 0;
	fifoReadIndex = 0;
	fifoWriteIndex = 0;
	fifoOverflow = false;
}

void StepTrack::clear ()
{
	enabled = false;
	empty = true;
	for (Step& step : steps)
		step.clear ();
	resetStepFifo ();
}

void StepTrack::setAllDefaultValue (double v, bool alsoValues)
{
	if (!std::isfinite (v))
		return;
	trackDefault = v;
	for (Step& step : steps)
	{
		step.defaultValue = v;
		if (alsoValues)
			step.value = v;
	}
}

void StepTrack::setAllStepValue (double v)
{
	if (!std::isfinite (v))
		return;
	for (Step& step : steps)
		step.value = v;
}

void StepTrack::setStepValue (int index, double v)
{
	if (Step* step = getStep (index); step && std::isfinite (v))
		step->value = v;
}

Step* StepTrack::getStep (int index)
{
	if (index < 0 || index >= stepCount)
		return nullptr;
	return &steps[static_cast<size_t> (index)];
}

// ---------------------------------------------------------------------------------------------
// StepSequencer

void StepSequencer::updateTempo (double tempo, double sampleRate)
{
	const double samplesPerBeat = sampleRate * 60.0 / tempo;
	if (!(std::isfinite (samplesPerBeat) && samplesPerBeat >= 1.0))
		return;
	for (StepTrack& track : tracks)
		track.samplesPerBeat = samplesPerBeat;
}

void StepSequencer::process (int n)
{
	// Tracks whose clocks stand alike (all of them, unless a track runs at a speed of its own)
	// move alike: the first one advances sample by sample and the others take its result and
	// queue its steps with their own values.
	constexpr int kLogCapacity = 64;
	StepEvent log[kLogCapacity];
	int emitted = kLogCapacity + 1;
	const StepTrack* leader = nullptr;
	for (StepTrack& track : tracks)
	{
		if (leader && emitted <= kLogCapacity && track.sameClock (*leader, leaderBefore))
		{
			track.follow (*leader, log, emitted);
			continue;
		}
		leaderBefore = track.clock ();
		emitted = track.advance (n, log, kLogCapacity);
		leader = &track;
	}
}

void StepSequencer::play (double ppq)
{
	for (StepTrack& track : tracks)
		track.play (ppq);
}

void StepSequencer::clear ()
{
	for (StepTrack& track : tracks)
		track.clear ();
}

void StepSequencer::setSpeed (double s)
{
	for (StepTrack& track : tracks)
		track.setSpeed (s);
}

StepTrack* StepSequencer::getStepTrack (int index)
{
	if (index < 0 || index >= trackCount)
		return nullptr;
	return &tracks[static_cast<size_t> (index)];
}

StepQueueEntry* StepSequencer::getTrackFifoStep (int index)
{
	StepTrack* track = getStepTrack (index);
	return track ? track->getFifoStep () : nullptr;
}

} // namespace vamplet
