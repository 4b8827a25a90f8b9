// SPDX-License-Identifier: GPL-3.0-or-later
// VampletFX: the audio path (block entry points, capture and playback, oscilloscope ring).
#include "engine/vampletfx.h"

#include "dsp/flushdenormals.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vamplet {

namespace {
inline int clampChannels (int32_t count)
{
	return std::clamp<int32_t> (count, 0, 2);
}
// A block that starts less than this many samples past a beat starts on it: each of its
// samples then counts as a beat.
constexpr double kBeatTolerance = 1.01;
// Truncating conversions that stay defined for any double (NaN gives 0).
inline int64_t toSamples (double v)
{
	constexpr double kLimit = 4.0e18;
	if (!(v == v))
		return 0;
	return static_cast<int64_t> (std::clamp (v, -kLimit, kLimit));
}
inline int32_t toIndex (double v)
{
	if (!(v == v))
		return 0;
	return static_cast<int32_t> (std::clamp (v, -2.0e9, 2.0e9));
}
} // namespace

void VampletFX::process (float** inputs, float** outputs, int n)
{
	if (!conversionStorage)
		return;
	const ScopedFlushDenormals flushDenormals;
	if (n > blockSize || n > conversionLength)
		return;
	if (n <= 0)
	{
		processDouble (floatInputBuffers, floatOutputBuffers, n);
		return;
	}
	const int numIn = inputs ? clampChannels (numInputChannels) : 0;
	const int numOut = outputs ? clampChannels (numOutputChannels) : 0;
	for (int c = 0; c < numIn; ++c)
	{
		const float* src = inputs[c];
		double* dst = floatInputBuffers[c];
		for (int i = 0; i < n; ++i)
			dst[i] = src[i];
	}
	// The outputs' own content is not needed: with an output channel and n >= 1 the engine
	// writes every output sample.
	processDouble (numIn > 0 ? floatInputBuffers : nullptr, floatOutputBuffers, n);
	// Only the outputs go back: the engine never changes its inputs, and writing the inputs
	// back would overwrite the result where the host processes in place (input == output).
	for (int c = 0; c < numOut; ++c)
	{
		const double* src = floatOutputBuffers[c];
		float* dst = outputs[c];
		for (int i = 0; i < n; ++i)
			dst[i] = static_cast<float> (src[i]);
	}
}

void VampletFX::processDouble (double** inputs, double** outputs, int n)
{
	if (n > blockSize || n < 0)
		return;
	const ScopedFlushDenormals flushDenormals;
	processVampletFX (inputs, outputs, n);
	const int numOut = outputs ? clampChannels (numOutputChannels) : 0;
	if (n >= 1 && numOut >= 1)
	{
		lastOutputLeft = outputs[0][n - 1];
		lastOutputRight = outputs[numOut > 1 ? 1 : 0][n - 1];
	}
}

void VampletFX::processVampletFX (double** inputs, double** outputs, int n)
{
	// 1. Transport values. Their acceptance does not change the rest of the block.
	processVstTimeInfo (n);

	// 2. Channels: with one input (output) channel both sides read (write) channel 0.
	const int numOut = outputs ? clampChannels (numOutputChannels) : 0;
	int numIn = inputs ? clampChannels (numInputChannels) : 0;
	if (numOut == 0 || n <= 0)
	{
		if (!transportPlaying)
			writeScopeSilence (n);
		return;
	}
	// Without input channels the engine hears silence (the conversion buffer serves as one).
	double* silence[1] = {floatInputBuffers[0]};
	if (numIn == 0)
	{
		if (!silence[0] || n > conversionLength)
			return;
		std::fill (silence[0], silence[0] + n, 0.0);
		inputs = silence;
		numIn = 1;
	}
	const BlockIo io {inputs[0], inputs[numIn > 1 ? 1 : 0], outputs[0], outputs[numOut > 1 ? 1 : 0]};

	// 3. Transport stopped (or never prepared): the input passes through, the loop state waits,
	//    the display shows silence.
	if (!transportPlaying || !buffersReady ())
	{
		passThroughStopped (io, n);
		writeScopeSilence (n);
		return;
	}

	// 4. Beat clock at the block start; the automation recorder queues the steps of this block.
	BlockClock clock = startBlockClock ();
	sequencer.process (n);
	clock.nextIntake = nextAutomationIntake ();

	// 5. Samples: stretches in which nothing but playing happens are rendered as runs; every
	//    sample at which something may be decided (a step falls due, a beat with a start, stop or
	//    change waiting, a wrap, a fade on the dry path) goes through the full decisions.
	for (int i = 0; i < n;)
	{
		const int run = quietRunLength (i, n, clock);
		const int done = run == 0      ? 0
		                 : loopPlaying ? renderLoopRun (io, i, run, clock)
		                               : renderDryRun (io, i, run, clock);
		if (done > 0)
		{
			i += done;
		}
		else
		{
			processEventSample (io, i, clock);
			++i;
		}
	}

	// 6. Display.
	writeScope (io.outL, io.outR, n);
}

void VampletFX::passThroughStopped (const BlockIo& io, int n)
{
	const bool fading = transportStopFade.position < transportStopFade.size - 1;
	for (int i = 0; i < n; ++i)
	{
		float l = static_cast<float> (io.inL[i]);
		float r = static_cast<float> (io.inR[i]);
		if (fading)
			transportStopFade.process (l, r);
		io.outL[i] = l;
		io.outR[i] = r;
	}
}

VampletFX::BlockClock VampletFX::startBlockClock ()
{
	BlockClock clock;
	// Positions are whole samples since the song start.
	clock.bar = static_cast<uint64_t> (toSamples (4.0 * beatLength));
	// Hosts derive the musical position from their sample count, so the product lands a rounding
	// error either side of a whole sample; below it, this block's beats would come a sample late.
	// Within a millionth of a sample the position is that whole sample.
	double songSamples = ppqPosition * beatLength;
	if (std::fabs (songSamples - std::nearbyint (songSamples)) < 1.0e-6)
		songSamples = std::nearbyint (songSamples);
	clock.songPosition = static_cast<uint64_t> (toSamples (songSamples));
	positionInBeat = std::fmod (songSamples, beatLength);
	clock.startsOnBeat = positionInBeat < kBeatTolerance;
	grains.window = 1.0; // the time-expansion window starts every block fully open
	clock.cycleWraps = cycleActive && cycleEnd > cycleStart;
	clock.cycleStart =
	    clock.cycleWraps ? static_cast<uint64_t> (toSamples (cycleStart * beatLength)) : 0;
	clock.cycleEnd = clock.cycleWraps ? static_cast<uint64_t> (toSamples (cycleEnd * beatLength)) : 0;
	return clock;
}

// ---------------------------------------------------------------------------------------------
// One sample with every decision

void VampletFX::processEventSample (const BlockIo& io, int i, BlockClock& clock)
{
	// Automation intake: the step values due at this sample; an enabled loop-size track sets the
	// loop length.
	if (i >= clock.nextIntake)
	{
		takeAutomation (i, clock.songPosition, clock.bar);
		clock.nextIntake = nextAutomationIntake ();
	}
	captureInput (io.inL[i], io.inR[i]);
	startFastSync (clock);
	handleBeat (beatTest (clock), clock);
	if (loopPlaying)
		renderLoopSample (io, i, clock);
	else
		renderDrySample (io, i);
	advanceClock (clock, positionInBeat, barPhase);
}

void VampletFX::startFastSync (const BlockClock& clock)
{
	// A loop shorter than a beat starts at once, in phase with its own length. Only a loop that
	// plays forwards does: the direction is that of the loop being started.
	if (!(startPending && fastSync != 0.0f && currentLength < beatLength &&
	      !(currentLoop ? currentLoop->reverse : reverseActive)))
		return;
	beginLoop ();
	const int64_t length = fitLoopLength ();
	startInPhase (clock.songPosition % static_cast<uint64_t> (length));
	loopPlaying = true;
	startPending = false;
	stopRequested = false;
}

bool VampletFX::beatTest (const BlockClock& clock)
{
	bool onBeat = clock.startsOnBeat;
	if (positionInBeat >= beatLength)
	{
		positionInBeat -= beatLength;
		onBeat = true;
	}
	if (positionInBeat < 1.0)
		onBeat = true;
	return onBeat;
}

void VampletFX::handleBeat (bool onBeat, const BlockClock& clock)
{
	if (!onBeat)
	{
		// An effect change is heard at once, smoothed; the rest of the change waits for the beat.
		// Before the loop plays there is nothing to smooth, and no fade may wait for the start.
		if (changePending && fxChangeFadePending && loopPlaying)
		{
			startFadeFromLastOutput (changeFade);
			fxChangeFadePending = false;
		}
		return;
	}
	if (stopRequested)
	{
		const bool wasPlaying = loopPlaying;
		stopRequested = false;
		loopPlaying = false;
		changePending = false;
		if (stopPending)
		{
			if (wasPlaying)
			{
				stopAllFades ();
				startFadeFromLastOutput (stopFade);
			}
			stopPending = false;
		}
	}
	if (startPending)
	{
		beginLoop ();
		// Loops of a whole bar (when four beats make whole samples) or half a bar start in phase
		// with the grid; others take the last loop length before the beat.
		if (currentLength == static_cast<double> (clock.bar) || currentLength == 2.0 * beatLength)
		{
			const int64_t length = fitLoopLength ();
			startInPhase (clock.songPosition % static_cast<uint64_t> (length));
		}
		else
		{
			copyLoop ();
		}
		loopPlaying = true;
		startPending = false;
		autopan.startAt (clock.songPosition); // autopan flips on the song grid
	}
	if (changePending)
	{
		changeLoop ();
		changePending = false;
	}
}

void VampletFX::renderDrySample (const BlockIo& io, int i)
{
	float l = static_cast<float> (io.inL[i]);
	float r = static_cast<float> (io.inR[i]);
	if (stopFade.position < stopFade.size - 1)
		stopFade.process (l, r);
	io.outL[i] = l;
	io.outR[i] = r;
	lastOutputLeft = l;
	lastOutputRight = r;
	delay.setActive (false); // the loop effect's delay starts afresh when next chosen
}

void VampletFX::renderLoopSample (const BlockIo& io, int i, const BlockClock& clock)
{
	// After a transport start between grid lines the loop records itself afresh from the first
	// grid line, where the first pass of live input ends.
	if (liveUntilGridLine && playPosition >= loopEnd)
	{
		recordIndex = 0;
		liveUntilGridLine = false;
	}
	// The wraps: backwards the wrap adds loopEnd - 1, so each backward pass is one sample shorter.
	playDirection = reverseActive ? -1 : 1;
	if (reverseActive)
	{
		if (playPosition < loopStart)
		{
			playPosition += loopEnd - 1.0;
			startFadeFromLastOutput (wrapFade);
		}
	}
	else if (playPosition >= loopEnd)
	{
		playPosition -= loopEnd;
		startFadeFromLastOutput (wrapFade);
		changeFade.stop ();
	}
	// An enabled pitch track sets the speed and restarts the loop on bar lines.
	const LoopSetup setup = loopSetup (clock, automatedSpeed (playSpeed, clock.songPosition, clock.bar));
	LoopCursor cursor = loadCursor ();
	LoopSpan span;
	readLoopSample (span, 0, io.inL[i], io.inR[i], cursor, setup);
	storeCursor (cursor);
	if (setup.effect)
		applyLoopEffect (span, 1);
	writeLoopOutput (io, i, span, 1);
}

void VampletFX::advanceClock (BlockClock& clock, double& inBeat, double& phase)
{
	++clock.songPosition;
	inBeat += 1.0;
	// The host's cycle wrap.
	if (clock.cycleWraps)
	{
		if (clock.songPosition >= clock.cycleEnd)
			clock.songPosition = clock.cycleStart;
		if (phase >= static_cast<double> (clock.cycleEnd))
			phase = static_cast<double> (clock.cycleStart);
	}
}

// ---------------------------------------------------------------------------------------------
// Runs: stretches with nothing to decide

int VampletFX::quietRunLength (int i, int n, const BlockClock& clock) const
{
	// A start waiting (fast sync, or on the beat), a step due, or an effect change's fade due at
	// the next sample off the beat: decided sample by sample.
	if (startPending || i >= clock.nextIntake)
		return 0;
	if (changePending && fxChangeFadePending && loopPlaying)
		return 0;
	// A stop or change waits for the beat: a run ends before it; a block that starts on a beat
	// counts every sample as one.
	if ((stopRequested || changePending) && clock.startsOnBeat)
		return 0;
	if (loopPlaying)
	{
		// The pitch track restarts the loop on bar lines, sample by sample.
		if (sequencer.tracks[kTrackPitch].enabled)
			return 0;
	}
	else if (stopFade.position < stopFade.size - 1)
	{
		return 0;
	}
	return std::min ({n, clock.nextIntake, i + kSpanLength}) - i;
}

int VampletFX::renderDryRun (const BlockIo& io, int i, int count, BlockClock& clock)
{
	const bool beatWatch = stopRequested || changePending;
	const double beat = beatLength;
	float* const captureL = captureBuffer[0];
	float* const captureR = captureBuffer[1];
	int32_t w = captureWriteIndex;
	double inBeat = positionInBeat;
	double phase = barPhase;
	int k = 0;
	for (; k < count; ++k)
	{
		if (beatWatch && (inBeat >= beat || inBeat < 1.0))
			break; // a beat with a decision waiting
		const float l = static_cast<float> (io.inL[i + k]);
		const float r = static_cast<float> (io.inR[i + k]);
		if (w >= captureLength)
			w = 0;
		captureL[w] = l;
		captureR[w] = r;
		++w;
		if (inBeat >= beat)
			inBeat -= beat;
		io.outL[i + k] = l;
		io.outR[i + k] = r;
		advanceClock (clock, inBeat, phase);
	}
	captureWriteIndex = w;
	positionInBeat = inBeat;
	barPhase = phase;
	if (k > 0)
	{
		lastOutputLeft = static_cast<float> (io.inL[i + k - 1]);
		lastOutputRight = static_cast<float> (io.inR[i + k - 1]);
		delay.setActive (false); // the loop effect's delay starts afresh when next chosen
	}
	return k;
}

int VampletFX::renderLoopRun (const BlockIo& io, int i, int count, BlockClock& clock)
{
	const bool beatWatch = stopRequested || changePending;
	const LoopSetup setup = loopSetup (clock, playSpeed);
	const bool forward = setup.direction > 0;
	// Forwards a run ends before the wrap at the loop end; after a transport start between grid
	// lines also before the grid line ends the live pass (both go through the full decisions).
	const bool watchEnd = forward || liveUntilGridLine;
	const double end = loopEnd;
	const double start = loopStart;
	const double beat = beatLength;
	float* const captureL = captureBuffer[0];
	float* const captureR = captureBuffer[1];
	int32_t w = captureWriteIndex;
	LoopCursor cursor = loadCursor ();
	LoopSpan span;
	double inBeat = positionInBeat;
	int k = 0;
	for (; k < count; ++k)
	{
		if (beatWatch && (inBeat >= beat || inBeat < 1.0))
			break;
		if ((watchEnd && cursor.play >= end) || (!forward && cursor.play < start))
			break;
		const double inL = io.inL[i + k];
		const double inR = io.inR[i + k];
		if (w >= captureLength)
			w = 0;
		captureL[w] = static_cast<float> (inL);
		captureR[w] = static_cast<float> (inR);
		++w;
		if (inBeat >= beat)
			inBeat -= beat;
		readLoopSample (span, k, inL, inR, cursor, setup);
		advanceClock (clock, inBeat, cursor.barPhase);
	}
	captureWriteIndex = w;
	positionInBeat = inBeat;
	storeCursor (cursor);
	if (k == 0)
		return 0;
	playDirection = setup.direction;
	if (setup.effect)
		applyLoopEffect (span, k);
	writeLoopOutput (io, i, span, k);
	return k;
}

// ---------------------------------------------------------------------------------------------
// The loop's samples

VampletFX::LoopSetup VampletFX::loopSetup (const BlockClock& clock, double speed) const
{
	const int direction = reverseActive ? -1 : 1;
	LoopSetup setup {GrainClock::Bounds (loopStart, loopEnd, currentLength, beatLength, direction)};
	// The pitch is heard only while free pitch is on.
	setup.speed = speed;
	if (currentLoop && currentLoop->freePitch == 0.0f)
		setup.speed = 1.0;
	setup.advance = setup.speed;
	setup.direction = direction;
	setup.bar = static_cast<double> (clock.bar);
	setup.recordLimit = 2 * clock.bar;
	setup.lastIndex = loopBufferLength - 1;
	setup.effect = currentLoop && currentLoop->fxOn;
	if (setup.effect)
	{
		setup.source = currentLoop->fxId;
		if (setup.source == kFxBitReducer)
		{
			setup.advance = BitReducer::playbackSpeed (setup.speed);
			setup.hold = BitReducer::holdLength (automatedParam (currentLoop->param));
		}
	}
	return setup;
}

VampletFX::LoopCursor VampletFX::loadCursor () const
{
	return {playPosition, barPhase, grains, recordIndex, recording};
}

void VampletFX::storeCursor (const LoopCursor& cursor)
{
	playPosition = cursor.play;
	barPhase = cursor.barPhase;
	grains = cursor.grains;
	recordIndex = cursor.recordIndex;
	recording = cursor.recording;
}

inline void VampletFX::readLoopSample (LoopSpan& span, int k, double inL, double inR, LoopCursor& c,
                                       const LoopSetup& setup)
{
	// Live recording continues beyond the loop, up to two bars.
	if (c.recording)
	{
		const int32_t index = c.recordIndex;
		if (static_cast<uint64_t> (index) >= setup.recordLimit || index >= captureLength - 1)
			c.recording = false;
		loopBuffer[0][index] = static_cast<float> (inL);
		loopBuffer[1][index] = static_cast<float> (inR);
		c.recordIndex = index + 1;
	}
	if (setup.direction < 0)
	{
		if (c.barPhase < 0.0)
			c.barPhase += setup.bar - 1.0;
	}
	else
	{
		if (c.barPhase > setup.bar)
			c.barPhase -= setup.bar;
		if (c.play < 0.0)
			c.play = 0.0;
	}

	// Read without interpolation; the index is held inside the buffer.
	const int32_t j = std::clamp<int32_t> (toIndex (c.play), 0, setup.lastIndex);
	const double left = loopBuffer[0][j];
	const double right = loopBuffer[1][j];
	span.plainLeft[k] = left;
	span.plainRight[k] = right;
	span.position[k] = c.play;

	c.grains.step (setup.speed, setup.grainBounds);
	// The effects that read the loop elsewhere read it here, in the order of the samples.
	if (setup.source == kFxTimeExpand)
	{
		const int32_t g =
		    std::clamp<int32_t> (toIndex (c.grains.position), 0, std::max (setup.lastIndex, 0));
		span.left[k] = loopBuffer[0][g] * c.grains.window;
		span.right[k] = loopBuffer[1][g] * c.grains.window;
	}
	else if (setup.source == kFxBitReducer)
	{
		const int32_t held =
		    bitReducer.process (toIndex (c.play), setup.hold, std::max (setup.lastIndex, 0));
		span.left[k] = loopBuffer[0][held];
		span.right[k] = loopBuffer[1][held];
	}
	else
	{
		span.left[k] = left;
		span.right[k] = right;
	}

	c.barPhase += setup.direction;
	c.play += setup.advance * setup.direction;
	c.grains.position += setup.advance * setup.direction;
}

void VampletFX::writeLoopOutput (const BlockIo& io, int i, const LoopSpan& span, int count)
{
	const bool fading = transportStartFade.position < transportStartFade.size - 1 ||
	                    startFade.position < startFade.size - 1 ||
	                    wrapFade.position < wrapFade.size - 1 ||
	                    changeFade.position < changeFade.size - 1;
	float l = 0.0f, r = 0.0f;
	for (int k = 0; k < count; ++k)
	{
		l = static_cast<float> (span.left[k]);
		r = static_cast<float> (span.right[k]);
		if (fading)
		{
			if (transportStartFade.position < transportStartFade.size - 1)
				transportStartFade.process (l, r);
			if (startFade.position < startFade.size - 1)
				startFade.process (l, r, static_cast<float> (io.inL[i + k]),
				                   static_cast<float> (io.inR[i + k]));
			if (wrapFade.position < wrapFade.size - 1)
				wrapFade.process (l, r);
			if (changeFade.position < changeFade.size - 1)
				changeFade.process (l, r);
		}
		io.outL[i + k] = l;
		io.outR[i + k] = r;
	}
	if (count > 0)
	{
		lastOutputLeft = l;
		lastOutputRight = r;
	}
}

void VampletFX::startFadeFromLastOutput (Crossfader2& fade)
{
	fade.setFadeOutBuffer (static_cast<float> (lastOutputLeft), static_cast<float> (lastOutputRight));
	fade.start ();
}

void VampletFX::stopAllFades ()
{
	for (Crossfader2* fade :
	     {&stopFade, &startFade, &wrapFade, &transportStopFade, &transportStartFade, &changeFade})
		fade->stop ();
}

void VampletFX::beginLoop ()
{
	stopAllFades ();
	startFade.start ();
	fxChangeFadePending = false;
	liveUntilGridLine = false;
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

void VampletFX::startInPhase (unsigned long long offset)
{
	if (playsBehindRecording ())
		copyLoop2 (offset);
	else
		copyLoopAligned (offset);
}

int64_t VampletFX::fitLoopLength ()
{
	// A length that is no finite positive number becomes one beat; halving then ends within a
	// thousand steps (beatLength itself is held to what the buffers can index).
	if (!(currentLength > 0.0 && currentLength <= 1.0e300))
		currentLength = beatLength;
	if (captureLength > 1)
	{
		for (int i = 0; i < 1100 && currentLength >= static_cast<double> (captureLength - 1); ++i)
			currentLength *= 0.5;
	}
	return std::max<int64_t> (1, static_cast<int64_t> (std::min (currentLength, 2.0e9)));
}

void VampletFX::copyFromCapture (int64_t end, int64_t count, int64_t to)
{
	// The stretch [end - count, end) of the capture ring, wrapping below index 0.
	if (count <= 0)
		return;
	int64_t start = end - count;
	if (start < 0)
		start += captureLength;
	const int64_t first = std::min (count, static_cast<int64_t> (captureLength) - start);
	for (int c = 0; c < 2; ++c)
	{
		float* dst = loopBuffer[c] + to;
		const float* src = captureBuffer[c];
		std::memcpy (dst, src + start, static_cast<size_t> (first) * sizeof (float));
		std::memcpy (dst + first, src, static_cast<size_t> (count - first) * sizeof (float));
	}
}

void VampletFX::copyLoop ()
{
	if (loopPlaying || !buffersReady ())
		return;
	fitLoopLength ();
	const int64_t end = captureEnd ();
	// At least one beat is copied: a loop shorter than a beat repeats the first part of the
	// last beat. Never more than the ring holds.
	int64_t count = beatLength > currentLength ? toSamples (beatLength) : toSamples (currentLength);
	count = std::clamp<int64_t> (count, 0, std::min (captureLength, loopBufferLength) - 1);
	copyFromCapture (end, count);
	enterLoopAt (0, count);
}

void VampletFX::copyLoop2 (unsigned long long offset)
{
	if (!buffersReady ())
		return;
	// The offset is held inside the ring, so a bad offset cannot copy past the loop buffer.
	const unsigned long long limit =
	    static_cast<unsigned long long> (std::min (captureLength, loopBufferLength) - 1);
	if (offset > limit)
		offset = limit;
	const int64_t count = static_cast<int64_t> (offset);
	copyFromCapture (captureEnd (), count); // the samples since the last grid line of the loop length
	// Playback and live recording start at the same index: forwards at normal speed the first
	// pass plays the live input while it is recorded, later passes repeat it.
	enterLoopAt (count, count);
}

void VampletFX::copyLoopAligned (unsigned long long offset)
{
	if (!buffersReady ())
		return;
	const int64_t length = std::min<int64_t> (
	    fitLoopLength (), static_cast<int64_t> (std::min (captureLength, loopBufferLength)) - 1);
	const int64_t o = static_cast<int64_t> (offset % static_cast<unsigned long long> (length));
	const int64_t end = captureEnd ();
	// The last `length` captured samples: phases o..length-1 of the previous grid period, then
	// phases 0..o-1 of the current one.
	copyFromCapture (end - o, length - o, o);
	copyFromCapture (end, o, 0);
	enterLoopAt (o, length); // the live input continues beyond the loop, as after copyLoop
}

int64_t VampletFX::captureEnd () const
{
	const int64_t end = static_cast<int64_t> (captureWriteIndex) - 1;
	return end < 0 ? captureLength : end;
}

void VampletFX::enterLoopAt (int64_t offset, int64_t recordFrom)
{
	loopStart = 0.0;
	loopEnd = currentLength;
	playPosition = static_cast<double> (offset);
	barPhase = static_cast<double> (offset);
	grains.position = static_cast<double> (offset / 2);
	if (currentLoop)
		reverseActive = currentLoop->reverse;
	recordIndex = static_cast<int32_t> (recordFrom);
	recording = true;
}

void VampletFX::changeLoop ()
{
	const int64_t length =
	    buffersReady () ? fitLoopLength () : std::max<int64_t> (1, toSamples (currentLength));
	const int64_t phase = toSamples (barPhase);
	const int64_t r = phase % length; // truncating remainder
	if (currentLength > loopEnd)
		grains.position = static_cast<double> ((phase / 2) % length);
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
	// A loop that turns to play backwards or faster while its first pass is still being recorded
	// would overtake the recording: the part not yet recorded comes from the previous grid period
	// in the capture (after a transport start between grid lines, the whole loop does).
	bool refilled = false;
	if (buffersReady () && !playsBehindRecording () && (liveUntilGridLine || recordIndex < length))
	{
		const int64_t o = recordIndex % length;
		const int64_t end = captureEnd ();
		copyFromCapture (end - o, length - o, o);
		if (liveUntilGridLine)
			copyFromCapture (end, o, 0);
		recordIndex = static_cast<int32_t> (length); // the live input continues beyond the loop
		liveUntilGridLine = false;
		refilled = true;
	}
	// Re-derive the play position from the bar grid.
	const double old = playPosition;
	playPosition = static_cast<double> (r);
	if (old != playPosition || refilled)
	{
		wrapFade.stop ();
		startFadeFromLastOutput (changeFade);
	}
}

// Producer side of the oscilloscope ring: only the audio thread writes slots from the write
// index up to one before the read index, then publishes the new write index with release.
void VampletFX::writeScopeSilence (int n)
{
	if (n <= 0)
		return;
	const int32_t r = scopeReadIndex.load (std::memory_order_acquire);
	int32_t w = scopeWriteIndex.load (std::memory_order_relaxed);
	const int space = (r - w - 1 + kScopeSize) % kScopeSize;
	const int count = std::min (n, space);
	for (int i = 0; i < count; ++i)
	{
		scopeBuffer[w] = 0;
		w = (w + 1 == kScopeSize) ? 0 : w + 1;
	}
	scopeWriteIndex.store (w, std::memory_order_release);
}

// Producer side, after a block: one display byte per sample, (left + right) / 2 scaled to
// -127..127, saturated (and 0 for NaN) so a loud sample cannot wrap to the other sign.
void VampletFX::writeScope (const double* left, const double* right, int n)
{
	const int32_t r = scopeReadIndex.load (std::memory_order_acquire);
	int32_t w = scopeWriteIndex.load (std::memory_order_relaxed);
	for (int i = 0; i < n; ++i)
	{
		const int32_t next = (w + 1 == kScopeSize) ? 0 : w + 1;
		if (next == r)
			break; // full: the newest samples are dropped
		double v = (left[i] + right[i]) * 0.5 * 127.0;
		if (!(v == v))
			v = 0.0;
		scopeBuffer[w] = static_cast<int8_t> (std::clamp (v, -127.0, 127.0));
		w = next;
	}
	scopeWriteIndex.store (w, std::memory_order_release);
}

} // namespace vamplet
