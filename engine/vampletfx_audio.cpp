// SPDX-License-Identifier: GPL-3.0-or-later
// VampletFX: the audio path (block entry points, capture and playback, oscilloscope ring).
#include "engine/vampletfx.h"
#include "engine/samplecount.h"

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
	if (n >= 1)
		outputStarted = true;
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

	// 2. Channels: with one input (output) channel both sides read (write) channel 0. A block
	//    without output channels is still heard: it is captured and moves the clock and the loop
	//    on, into the output conversion buffer, which nobody reads.
	int numOut = outputs ? clampChannels (numOutputChannels) : 0;
	int numIn = inputs ? clampChannels (numInputChannels) : 0;
	if (n <= 0)
	{
		if (!transportPlaying)
			writeScopeSilence (n);
		return;
	}
	if (n > conversionLength || !floatOutputBuffers[0])
		return;
	double* scratch[2] = {floatOutputBuffers[0], floatOutputBuffers[1]};
	if (numOut == 0)
	{
		outputs = scratch;
		numOut = 2;
	}
	// Without input channels the engine hears silence (the conversion buffer serves as one).
	double* silence[1] = {floatInputBuffers[0]};
	if (numIn == 0)
	{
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
	//    change waiting, a wrap, a live take, a fade on the dry path) goes through the full
	//    decisions.
	for (int i = 0; i < n;)
	{
		const int run = quietRunLength (i, n, clock);
		const int done = run == 0                   ? 0
		                 : loopSounds (loopState) ? renderLoopRun (io, i, run, clock)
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
	songPosition = clock.songPosition; // the next block carries on from here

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
	clock.beat = beatLength;
	clock.bar = static_cast<uint64_t> (toSamples (4.0 * beatLength));
	clock.songPosition = songPosition;
	// A host without a musical position gives no grid: every sample counts as a beat, so requests
	// are served at once.
	clock.everySampleBeat = !hostTime.ppqPosValid;
	clock.nextBeat = beatAtOrAfter (clock.songPosition, beatLength);
	grains.window = 1.0; // the time-expansion window starts every block fully open
	clock.cycleWraps = cycleActive && cycleEnd > cycleStart;
	clock.cycleStart =
	    clock.cycleWraps ? static_cast<uint64_t> (toSamples (cycleStart * beatLength)) : 0;
	clock.cycleEnd = clock.cycleWraps ? static_cast<uint64_t> (toSamples (cycleEnd * beatLength)) : 0;
	return clock;
}

uint64_t VampletFX::beatAtOrAfter (uint64_t s, double beat) const
{
	// The beat sample of beat k is the first whole sample at or after k beats: a property of the
	// song position alone, whatever the blocks.
	if (!(beat >= 1.0))
		return s;
	const double position = static_cast<double> (s);
	const double k = std::floor (position / beat);
	double b = std::ceil (k * beat);
	if (b < position)
		b = std::ceil ((k + 1.0) * beat);
	return static_cast<uint64_t> (toSamples (b));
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
	serveFastSync (clock);
	if (clock.isBeat ())
		serveBeat (clock);
	if (loopSounds (loopState))
		renderLoopSample (io, i, clock);
	else
		renderDrySample (io, i);
	advanceClock (clock, barPhase);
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

void VampletFX::renderLoopSample (const BlockIo& io, int i, BlockClock& clock)
{
	const bool live = !takeComplete ();
	if (live)
		advanceTake ();
	else if (heardLive)
		switchHeardSource (false); // the take is whole: from now on the loop is heard
	playDirection = reverseActive ? -1 : 1;
	if (reverseActive ? playPosition < loopStart : playPosition >= loopEnd)
		wrapPlayHead ();
	// An enabled pitch track sets the speed and restarts the loop on bar lines.
	const LoopSetup setup = loopSetup (clock, automatedSpeed (playSpeed, clock.songPosition, clock.bar));
	LoopCursor cursor = loadCursor ();
	LoopSpan span;
	readLoopSample (span, 0, io.inL[i], io.inR[i], cursor, setup);
	storeCursor (cursor);
	if (live)
		hearLiveTake (span, io.inL[i], io.inR[i], setup);
	if (setup.effect)
		applyLoopEffect (span, 1);
	writeLoopOutput (io, i, span, 1);
	if (live)
		finishTake ();
}

void VampletFX::hearLiveTake (LoopSpan& span, double inL, double inR, const LoopSetup& setup)
{
	// The recording is heard where it is recorded, while the loop plays forwards no faster than
	// it records; elsewhere the live input takes its place.
	auto recorded = [this] (int32_t index) { return index >= recordFrom && index < recordIndex; };
	const int32_t j = toIndex (span.position[0]);
	const bool fromRecording = setup.direction > 0 && setup.speed <= 1.0 && recorded (j);
	if (!fromRecording)
	{
		span.plainLeft[0] = span.left[0] = static_cast<float> (inL);
		span.plainRight[0] = span.right[0] = static_cast<float> (inR);
	}
	else if (setup.source >= 0 && !recorded (span.source[0]))
	{
		// An effect that reads the loop elsewhere reads only what is recorded.
		span.left[0] = span.plainLeft[0];
		span.right[0] = span.plainRight[0];
	}
	// The sample recorded just now is the input itself: reading it continues the live input.
	const bool live = !fromRecording || j == recordIndex - 1;
	if (live != heardLive)
		switchHeardSource (live);
}

void VampletFX::advanceClock (BlockClock& clock, double& phase)
{
	++clock.songPosition;
	// The host's cycle wrap.
	if (clock.cycleWraps)
	{
		if (clock.songPosition >= clock.cycleEnd)
		{
			clock.songPosition = clock.cycleStart;
			clock.nextBeat = beatAtOrAfter (clock.songPosition, clock.beat);
		}
		if (phase >= static_cast<double> (clock.cycleEnd))
			phase = static_cast<double> (clock.cycleStart);
	}
	if (clock.songPosition > clock.nextBeat)
		clock.nextBeat = beatAtOrAfter (clock.songPosition, clock.beat);
}

// ---------------------------------------------------------------------------------------------
// Runs: stretches with nothing to decide

int VampletFX::quietRunLength (int i, int n, const BlockClock& clock) const
{
	// A start waiting (fast sync, or on the beat), a step due, or a take still being recorded:
	// decided sample by sample.
	if (loopState == LoopState::kArmed || i >= clock.nextIntake)
		return 0;
	const bool sounds = loopSounds (loopState);
	if (sounds && (!takeComplete () || heardLive))
		return 0;
	// A stop or change waits for the beat: a run ends before it; without a grid every sample is
	// one.
	if ((loopState == LoopState::kStopping || changeWaiting) && clock.everySampleBeat)
		return 0;
	if (sounds)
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
	const bool beatWatch = changeWaiting;
	float* const captureL = captureBuffer[0];
	float* const captureR = captureBuffer[1];
	int32_t w = captureWriteIndex;
	double phase = barPhase;
	int k = 0;
	for (; k < count; ++k)
	{
		if (beatWatch && clock.isBeat ())
			break; // a beat with a decision waiting
		const float l = static_cast<float> (io.inL[i + k]);
		const float r = static_cast<float> (io.inR[i + k]);
		if (w >= captureLength)
			w = 0;
		captureL[w] = l;
		captureR[w] = r;
		++w;
		io.outL[i + k] = l;
		io.outR[i + k] = r;
		advanceClock (clock, phase);
	}
	captureWriteIndex = w;
	captureValid = std::min<int64_t> (captureValid + k, captureLength);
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
	const bool beatWatch = loopState == LoopState::kStopping || changeWaiting;
	const LoopSetup setup = loopSetup (clock, playSpeed);
	const bool forward = setup.direction > 0;
	// A run ends before the wrap at the loop's end (or start, backwards), which goes through the
	// full decisions.
	const double end = loopEnd;
	const double start = loopStart;
	float* const captureL = captureBuffer[0];
	float* const captureR = captureBuffer[1];
	int32_t w = captureWriteIndex;
	LoopCursor cursor = loadCursor ();
	LoopSpan span;
	int k = 0;
	for (; k < count; ++k)
	{
		if (beatWatch && clock.isBeat ())
			break;
		if (forward ? cursor.play >= end : cursor.play < start)
			break;
		const double inL = io.inL[i + k];
		const double inR = io.inR[i + k];
		if (w >= captureLength)
			w = 0;
		captureL[w] = static_cast<float> (inL);
		captureR[w] = static_cast<float> (inR);
		++w;
		readLoopSample (span, k, inL, inR, cursor, setup);
		advanceClock (clock, cursor.barPhase);
	}
	captureWriteIndex = w;
	captureValid = std::min<int64_t> (captureValid + k, captureLength);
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
		if (setup.source == kEffectBitReducer)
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
			c.barPhase += setup.bar;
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
	if (setup.source == kEffectTimeExpand)
	{
		const int32_t g =
		    std::clamp<int32_t> (toIndex (c.grains.position), 0, std::max (setup.lastIndex, 0));
		span.left[k] = loopBuffer[0][g] * c.grains.window;
		span.right[k] = loopBuffer[1][g] * c.grains.window;
		span.source[k] = g;
	}
	else if (setup.source == kEffectBitReducer)
	{
		const int32_t held =
		    bitReducer.process (toIndex (c.play), setup.hold, std::max (setup.lastIndex, 0));
		span.left[k] = loopBuffer[0][held];
		span.right[k] = loopBuffer[1][held];
		span.source[k] = held;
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

bool VampletFX::anyLoopFadeRuns () const
{
	for (const Crossfader2* fade :
	     {&transportStartFade, &startFade, &wrapFade, &changeFade, &sourceFade})
		if (fade->position < fade->size - 1)
			return true;
	return false;
}

void VampletFX::writeLoopOutput (const BlockIo& io, int i, const LoopSpan& span, int count)
{
	const bool fading = anyLoopFadeRuns ();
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
			if (sourceFade.position < sourceFade.size - 1)
				sourceFade.process (l, r);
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

int64_t VampletFX::captureEnd () const
{
	const int64_t end = static_cast<int64_t> (captureWriteIndex) - 1;
	return end < 0 ? captureLength : end;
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
