// SPDX-License-Identifier: GPL-3.0-or-later
// VampletFX: the loop's life (engine/looplife.h). Every change of the loop's state and every
// crossfade that covers a jump in the output starts here:
//
//   transition                              fade (old signal -> new)
//   start on a beat or by fast sync         startFade        (live input -> loop)
//   play head wraps at the loop's end       wrapFade         (last output -> loop)
//   change on a beat moves the play head    changeFade       (last output -> loop)
//   effect switched or chosen               changeFade       (last output -> loop with effect)
//   host jump re-phases the loop            changeFade       (last output -> loop)
//   live take: input <-> its recording      sourceFade       (last output -> the other source)
//   stop on a beat                          stopFade         (last output -> dry input)
//   transport stops while the loop sounds   transportStopFade (last output -> dry input)
//   transport starts with the switch on     transportStartFade (last output -> loop)
//   automation restarts or folds the loop   wrapFade         (last output -> loop)
//
// A take is what the loop buffer holds of the loop: index i is the loop's i-th sample. Taken
// in phase with the grid, it is copied from the capture ring as far as the ring holds audio
// recorded since the transport started, and recorded live from there on. Until the take holds
// the whole loop the loop is Live: the play head reads the recording where it is recorded and
// the loop plays forwards no faster than it records; anywhere else (backwards, faster, or ahead
// of the recording) the live input is heard in its place. So a loop never plays silence, audio
// from before a transport start, or audio from an earlier loop: its first pass is live, at the
// length and on the grid the musician chose.
#include "engine/vampletfx.h"
#include "engine/samplecount.h"

#include <algorithm>
#include <cmath>

namespace vamplet {

const char* loopStateName (LoopState s)
{
	switch (s)
	{
		case LoopState::kIdle:
			return "idle";
		case LoopState::kArmed:
			return "armed";
		case LoopState::kLive:
			return "live";
		case LoopState::kLooping:
			return "looping";
		case LoopState::kStopping:
			return "stopping";
	}
	return "?";
}

namespace {
// A take copied in two stretches is joined over this many wrap-fade lengths: the longer the
// blend of the two stretches, the less it adds to the steps of the audio itself.
constexpr int64_t kSeamFades = 4;
} // namespace

// ---------------------------------------------------------------------------------------------
// The switch

void VampletFX::handleLoop (int, float value)
{
	loopSwitchValue = value;
	if (lengthNeedsUpdate)
		adjustLoopSize ();
	const bool on = !(value < loopOnThreshold);

	if (!on && slot.active)
	{
		slot.active = false;
		if (transportPlaying && loopSounds (loopState))
		{
			loopState = LoopState::kStopping; // plays on until the next beat
		}
		else
		{
			loopState = LoopState::kIdle; // not started, or the transport stands: nothing sounds
			changeWaiting = false;
		}
	}
	else if (on && !slot.active)
	{
		slot.active = true;
		playSpeed = slot.pitchRatio;
		currentLoop = &slot;
		currentLength = withRoomForTheWrapFade (slot.length);
		if (loopState == LoopState::kStopping)
		{
			// Switched on again before the stop took effect: the loop plays on and is re-phased at
			// the next beat instead of taken anew.
			loopState = takeComplete () ? LoopState::kLooping : LoopState::kLive;
			changeWaiting = true;
		}
		else
		{
			loopState = LoopState::kArmed;
		}
	}
}

// ---------------------------------------------------------------------------------------------
// Beats and starts

void VampletFX::serveBeat (const BlockClock& clock)
{
	if (loopState == LoopState::kStopping)
	{
		loopState = LoopState::kIdle;
		changeWaiting = false;
		stopAllFades ();
		startFadeFromLastOutput (stopFade);
	}
	if (loopState == LoopState::kArmed)
	{
		// Loops of a whole bar (when four beats make whole samples) or half a bar start in phase
		// with the grid; others take the last loop length before the beat.
		const bool inPhase =
		    currentLength == static_cast<double> (clock.bar) || currentLength == 2.0 * beatLength;
		startLoop (clock.songPosition, inPhase);
		autopan.startAt (clock.songPosition); // autopan flips on the song grid
	}
	if (changeWaiting)
	{
		changeWaiting = false;
		if (loopSounds (loopState))
			changeLoop ();
	}
}

void VampletFX::serveFastSync (const BlockClock& clock)
{
	// Only a loop that plays forwards: the direction is that of the loop being started.
	if (loopState != LoopState::kArmed || fastSync == 0.0f || !(currentLength < beatLength) ||
	    (currentLoop ? currentLoop->reverse : reverseActive))
		return;
	startLoop (clock.songPosition, true);
}

void VampletFX::startLoop (uint64_t songSample, bool inPhase)
{
	beginLoop ();
	if (!buffersReady ())
	{
		loopState = LoopState::kIdle;
		return;
	}
	const int64_t length = fitLoopLength ();
	if (inPhase)
		takeInPhase (static_cast<int64_t> (songSample % static_cast<uint64_t> (length)));
	else
		takeRecent ();
	loopState = takeComplete () ? LoopState::kLooping : LoopState::kLive;
	changeWaiting = false;
}

int64_t VampletFX::captureAvailable () const
{
	// A take leaves out the newest captured sample (the one of this very sample).
	return std::max<int64_t> (0, captureValid - 1);
}

void VampletFX::takeInPhase (int64_t offset)
{
	const int64_t length = std::min<int64_t> (
	    fitLoopLength (), static_cast<int64_t> (std::min (captureLength, loopBufferLength)) - 1);
	const int64_t o = std::clamp<int64_t> (offset, 0, std::max<int64_t> (length - 1, 0));
	const int64_t available = captureAvailable ();
	const int64_t end = captureEnd ();
	const int64_t seam = o > 0 ? std::min<int64_t> (kSeamFades * wrapFade.size, length) : 0;
	if (!playsBehindRecording () && available >= length + seam)
	{
		// Backwards or faster the play head would overtake a live recording: the whole loop comes
		// from the capture, phases o..length-1 of the previous grid period, then 0..o-1 of this one,
		// joined at index o.
		copyFromCapture (end - o, length - o, o);
		copyFromCapture (end, o, 0);
		joinSeam (o, length, seam, end);
		// Beyond the loop (its fractional last sample, and what a growing loop takes up) the take
		// runs on from index length - 1 as it plays: indices 0..o-1 again, then the live input.
		const int64_t beyond = std::min<int64_t> (o, loopBufferLength - 1 - length);
		for (int c = 0; c < 2; ++c)
			std::copy (loopBuffer[c], loopBuffer[c] + beyond, loopBuffer[c] + length);
		enterLoopAt (o, 0, length + beyond);
	}
	else if (available >= o)
	{
		// The samples since the last grid line, then the live input recorded from the play head on:
		// forwards the first pass plays the input as it is recorded.
		copyFromCapture (end, o);
		enterLoopAt (o, 0, o);
	}
	else
	{
		// Not even the stretch since the last grid line was recorded (the transport has just
		// started): the input is heard up to the next grid line, where the take begins.
		enterLoopAt (o, o, o);
	}
}

void VampletFX::joinSeam (int64_t o, int64_t length, int64_t fade, int64_t end)
{
	// Index o holds the oldest captured sample of the take, index o - 1 the newest: played across,
	// they would click on every pass. The `fade` samples before index o are crossfaded into the
	// capture that led up to index o's sample, so the take joins there as it was played.
	for (int64_t k = 0; k < fade; ++k)
	{
		const int64_t index = (o - fade + k + length) % length;
		int64_t source = end - length - fade + k;
		while (source < 0)
			source += captureLength;
		const float w = static_cast<float> (k + 1) / static_cast<float> (fade + 1);
		for (int c = 0; c < 2; ++c)
			loopBuffer[c][index] = loopBuffer[c][index] * (1.0f - w) + captureBuffer[c][source] * w;
	}
}

void VampletFX::takeRecent ()
{
	// At least one beat is taken: a loop shorter than a beat repeats the first part of the last
	// beat. Never more than the ring holds.
	int64_t count =
	    beatLength > currentLength ? toSamples (beatLength) : toSamples (currentLength);
	count = std::clamp<int64_t> (count, 0, std::min (captureLength, loopBufferLength) - 1);
	if (captureAvailable () >= count)
	{
		copyFromCapture (captureEnd (), count);
		enterLoopAt (0, 0, count);
	}
	else
	{
		// The ring does not hold the last loop length since the transport started: the loop is
		// recorded live from this beat on.
		enterLoopAt (0, 0, 0);
	}
}

bool VampletFX::takeComplete () const
{
	return recordFrom == 0 && static_cast<double> (recordIndex) >= std::ceil (loopEnd);
}

void VampletFX::advanceTake ()
{
	// A take that began between grid lines restarts at the grid line, so that its samples join
	// up across the loop's end as they were played.
	if (recordFrom > 0 && static_cast<double> (recordIndex) >= loopEnd)
	{
		recordFrom = 0;
		recordIndex = 0;
		recording = true;
	}
}

double VampletFX::withRoomForTheWrapFade (double length) const
{
	// A loop shorter than the wrap fade is doubled until the fade fits in one pass.
	const double minimum = minimumLoopLength ();
	for (int i = 0; i < 1100 && length > 0.0 && length < minimum; ++i)
		length *= 2.0;
	return length;
}

void VampletFX::finishTake ()
{
	// Its source switch, if any, comes with the next sample (renderLoopSample).
	if (loopState == LoopState::kLive && takeComplete ())
		loopState = LoopState::kLooping;
}

void VampletFX::switchHeardSource (bool live)
{
	heardLive = live;
	// A start fade already runs from the live input to whatever the loop plays.
	if (startFade.position < startFade.size - 1)
		return;
	startFadeFromLastOutput (sourceFade);
}

// ---------------------------------------------------------------------------------------------
// Playing

void VampletFX::wrapPlayHead ()
{
	if (reverseActive)
	{
		// Backwards a pass is exactly the loop's length, as forwards.
		playPosition += loopEnd;
	}
	else
	{
		playPosition -= loopEnd;
		changeFade.stop ();
	}
	// Heard live, the output does not jump; a source switch at this very sample has its own fade.
	if (!heardLive && sourceFade.position != 0)
		startFadeFromLastOutput (wrapFade);
}

void VampletFX::changeLoop ()
{
	const int64_t length =
	    buffersReady () ? fitLoopLength () : std::max<int64_t> (1, toSamples (currentLength));
	const int64_t phase = toSamples (barPhase);
	// The grid's phase in the loop; a backward bar phase one sample below 0 is the loop's end.
	const int64_t r = ((phase % length) + length) % length;
	if (currentLength > loopEnd)
		grains.position = static_cast<double> ((phase / 2) % length);
	const double oldEnd = loopEnd;
	loopEnd = currentLength;
	if (currentLoop)
	{
		playSpeed = currentLoop->pitchRatio;
		reverseActive = currentLoop->reverse;
	}
	else
	{
		playSpeed = 1.0;
	}
	// A take still waiting for its grid line starts again at the new phase.
	if (recordFrom > 0)
	{
		recordFrom = static_cast<int32_t> (r);
		recordIndex = static_cast<int32_t> (r);
		recording = true;
	}
	if (loopState != LoopState::kStopping)
		loopState = takeComplete () ? LoopState::kLooping : LoopState::kLive;
	// Re-derive the play position from the bar grid. A forward play head standing exactly at the
	// old loop end is at the grid's start already: the wrap, with its own fade, takes it there.
	const double old = playPosition;
	const bool atWrap = !reverseActive && old >= oldEnd && old - oldEnd == static_cast<double> (r);
	if (old != static_cast<double> (r) && !atWrap)
	{
		playPosition = static_cast<double> (r);
		wrapFade.stop ();
		startFadeFromLastOutput (changeFade);
	}
}

void VampletFX::effectChanged ()
{
	changeWaiting = true;
	snapControlGlides ();
	if (loopSounds (loopState))
		startFadeFromLastOutput (changeFade);
}

void VampletFX::restartAtBarLine ()
{
	playPosition = 0.0;
	startFadeFromLastOutput (wrapFade);
}

void VampletFX::foldPlayHead ()
{
	if (playPosition >= loopEnd && loopEnd > 0.0)
	{
		playPosition = std::fmod (playPosition, loopEnd);
		startFadeFromLastOutput (wrapFade);
	}
}

double VampletFX::heardSpeed () const
{
	if (currentLoop && currentLoop->freePitch == 0.0f)
		return 1.0; // the pitch is heard only while free pitch is on
	return trackSpeed (playSpeed);
}

// ---------------------------------------------------------------------------------------------
// The transport

void VampletFX::hostSequencerPlay ()
{
	if (lengthNeedsUpdate)
	{
		adjustLoopSize ();
		if (currentLoop)
			currentLength = currentLoop->length;
	}
	// What the ring held before the stop is another place in the song.
	captureValid = 0;
	stopAllFades ();
	if (slot.active && buffersReady ())
	{
		// The loop restarts on the host's grid at the new position and records afresh: its first
		// pass is the live input, faded in from whatever sounded before.
		beginLoop ();
		startFade.stop ();
		currentLength = slot.length;
		playSpeed = slot.pitchRatio;
		const int64_t length = fitLoopLength ();
		takeInPhase (static_cast<int64_t> (songPosition % static_cast<uint64_t> (length)));
		loopState = takeComplete () ? LoopState::kLooping : LoopState::kLive;
		changeWaiting = false;
		// From what sounded before; before the first sample nothing did.
		if (outputStarted)
			startFadeFromLastOutput (transportStartFade);
	}
	else
	{
		loopState = slot.active ? LoopState::kArmed : LoopState::kIdle;
	}
	sequencer.play (ppqPosition);
}

void VampletFX::hostSequencerStop ()
{
	// The output fades to the dry input from wherever it was, loop or stop fade; no other fade
	// waits for the next start. A switched-on loop waits for the transport to start again.
	const bool fading = stopFade.position < stopFade.size - 1;
	const bool sounded = loopSounds (loopState);
	stopAllFades ();
	if (sounded || fading)
		startFadeFromLastOutput (transportStopFade);
	loopState = slot.active ? LoopState::kArmed : LoopState::kIdle;
	changeWaiting = false;
	delay.setActive (false); // its lines would otherwise replay old echoes at the next start
	for (StepTrack& track : sequencer.tracks)
		track.resetStepFifo ();
}

void VampletFX::relocate (double ppq)
{
	sequencer.play (ppq);
	if (!loopSounds (loopState))
		return;
	const double old = playPosition;
	if (!takeComplete ())
	{
		// A take still being recorded cannot continue at another place in the song: it starts
		// again in phase at the new position.
		const int64_t length = fitLoopLength ();
		const int64_t o = static_cast<int64_t> (songPosition % static_cast<uint64_t> (length));
		enterLoopAt (o, o, o);
	}
	else
	{
		// The loop is where it would be had it played from the song's start at the speed heard.
		loopEnd = currentLength;
		if (currentLength > 0.0)
			playPosition = std::fmod (beatLength * ppq * heardSpeed (), currentLength);
		barPhase = std::fmod (ppq * beatLength, 4.0 * beatLength);
	}
	if (playPosition != old)
	{
		wrapFade.stop ();
		startFadeFromLastOutput (changeFade);
	}
}

void VampletFX::followTempo (double oldBeat)
{
	if (!(loopState == LoopState::kArmed || loopSounds (loopState)) || !currentLoop)
		return;
	// The loop keeps its musical phase and takes the length of its size at the new tempo on the
	// next beat, so its passes stay on the host's grid.
	if (oldBeat > 0.0)
		barPhase *= beatLength / oldBeat;
	adjustLoopSize ();
	const double old = currentLength;
	currentLength = withRoomForTheWrapFade (currentLoop->length);
	if (loopSounds (loopState) && currentLength != old)
		changeWaiting = true;
}

// ---------------------------------------------------------------------------------------------
// Fades and the take's bookkeeping

void VampletFX::startFadeFromLastOutput (Crossfader2& fade)
{
	fade.setFadeOutBuffer (static_cast<float> (lastOutputLeft), static_cast<float> (lastOutputRight));
	fade.start ();
}

void VampletFX::stopAllFades ()
{
	for (Crossfader2* fade : {&stopFade, &startFade, &wrapFade, &transportStopFade,
	                          &transportStartFade, &changeFade, &sourceFade})
		fade->stop ();
}

void VampletFX::beginLoop ()
{
	stopAllFades ();
	startFade.start ();
	heardLive = true; // the input sounded until now
	resetEffectMemory ();
}

bool VampletFX::playsBehindRecording () const
{
	if (currentLoop ? currentLoop->reverse : reverseActive)
		return false;
	if (currentLoop && currentLoop->freePitch == 0.0f)
		return true; // the pitch is not heard
	return playSpeed <= 1.0 && !sequencer.tracks[kTrackPitch].enabled;
}

void VampletFX::enterLoopAt (int64_t offset, int64_t from, int64_t to)
{
	loopStart = 0.0;
	loopEnd = currentLength;
	playPosition = static_cast<double> (offset);
	barPhase = static_cast<double> (offset);
	grains.position = static_cast<double> (offset / 2);
	if (currentLoop)
		reverseActive = currentLoop->reverse;
	recordFrom = static_cast<int32_t> (from);
	recordIndex = static_cast<int32_t> (to);
	recording = true;
}

} // namespace vamplet
