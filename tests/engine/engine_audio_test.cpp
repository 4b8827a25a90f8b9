// SPDX-License-Identifier: GPL-3.0-or-later
// The audio path: capture, loop starts and stops on the beat grid, wraps, pitch, direction,
// and the oscilloscope ring. Inputs name their origin (see loop_rig.h): an output value v is
// the input of song sample v - 1.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "loop_rig.h"

using vamplet::HostTimeInfo;
using vamplet::VampletFX;
using vamplet::kParamDryWet;
using vamplet::kParamFxOn;
using vamplet::test::inputLeft;
using vamplet::test::inputRight;
using vamplet::test::LoopRig;

namespace {

constexpr int kFade = 441; // crossfade length at 44.1 kHz; a fade touches samples 0..439

// Renders in small blocks until the loop plays; returns the song position after that block.
int64_t renderUntilPlaying (LoopRig& rig, int64_t limit, int block = 64)
{
	while (!rig.fx.view ().loopSounds && rig.pos < limit)
		rig.render (block);
	return rig.pos;
}

// A quarter loop (22 050 samples at 120 BPM) switched on at 1.4 beats, started at the beat of
// song sample 44 100 (block-aligned, so the start is at the block's first sample).
void startQuarterLoop (LoopRig& rig)
{
	rig.renderUntil (30870);
	rig.fx.setParameter (vamplet::kParamLoopSize, 0.4);
	rig.fx.setParameter (vamplet::kParamLoop, 1.0);
	rig.renderUntil (44100);
	ASSERT_FALSE (rig.fx.view ().loopSounds);
	rig.render (441);
	ASSERT_TRUE (rig.fx.view ().loopSounds);
}

} // namespace

TEST (EngineAudio, TransportStoppedPassesInputThroughAndScopeShowsSilence)
{
	VampletFX fx;
	fx.resume (44100, 256);
	// Loud display bytes in the ring first (read, so their slots are free again): the stopped
	// transport must write silence over them.
	HostTimeInfo time;
	time.playing = time.ppqPosValid = time.tempoValid = true;
	fx.setHostTime (time);
	std::vector<double> loud (5, 0.9), sink (5);
	double* loudIn[2] = {loud.data (), loud.data ()};
	double* loudOut[2] = {sink.data (), sink.data ()};
	fx.processDouble (loudIn, loudOut, 5);
	int8_t drained[8];
	ASSERT_EQ (fx.readScope (drained, 8), 5);
	ASSERT_EQ (drained[0], 114);
	time.playing = false;
	fx.setHostTime (time);
	const int32_t captured = fx.view ().captureWriteIndex;

	fx.setParameter (vamplet::kParamLoopSize, 0.4);
	fx.setParameter (vamplet::kParamLoop, 1.0); // the switch changes nothing while the transport stands
	std::vector<double> inL = {0.1, -0.3, 1.0 / 3, 2.5, 1e-9};
	std::vector<double> inR = {0.7, 0.2, -1.0 / 7, -2.5, 0.0};
	std::vector<double> outL (5, 9.0), outR (5, 9.0);
	double* in[2] = {inL.data (), inR.data ()};
	double* out[2] = {outL.data (), outR.data ()};
	fx.processDouble (in, out, 5);
	for (int i = 0; i < 5; ++i)
	{
		EXPECT_EQ (outL[i], static_cast<double> (static_cast<float> (inL[i])));
		EXPECT_EQ (outR[i], static_cast<double> (static_cast<float> (inR[i])));
	}
	EXPECT_FALSE (fx.view ().loopSounds);
	EXPECT_EQ (fx.view ().captureWriteIndex, captured); // nothing captured
	int8_t scope[64];
	ASSERT_EQ (fx.readScope (scope, 64), 5);
	for (int i = 0; i < 5; ++i)
		EXPECT_EQ (scope[i], 0);
	EXPECT_EQ (fx.view ().lastOutputLeft, static_cast<float> (1e-9));
}

TEST (EngineAudio, BlockLongerThanAnnouncedIsLeftUntouched)
{
	VampletFX fx;
	fx.resume (44100, 256);
	std::vector<float> in (512, 0.25f), outL (512, 7.0f), outR (512, 7.0f);
	float* ins[2] = {in.data (), in.data ()};
	float* outs[2] = {outL.data (), outR.data ()};
	fx.process (ins, outs, 512);
	std::vector<double> d (512, 0.25), dl (512, 7.0);
	double* din[2] = {d.data (), d.data ()};
	double* dout[2] = {dl.data (), dl.data ()};
	fx.processDouble (din, dout, 512);
	for (int i = 0; i < 512; ++i)
	{
		ASSERT_EQ (outL[i], 7.0f);
		ASSERT_EQ (dl[i], 7.0);
	}
	// Before resume there are no buffers at all: nothing happens.
	VampletFX cold;
	cold.process (ins, outs, 16);
	EXPECT_EQ (outL[0], 7.0f);
}

TEST (EngineAudio, InPlaceSingleBlockKeepsTheOutput)
{
	// Host buffers shared by input and output: the result must survive the conversion.
	LoopRig rig;
	startQuarterLoop (rig);
	rig.renderUntil (50274);
	std::vector<float> l (441), r (441);
	for (int i = 0; i < 441; ++i)
	{
		l[i] = inputLeft (rig.pos + i);
		r[i] = inputRight (rig.pos + i);
	}
	float* io[2] = {l.data (), r.data ()};
	rig.setHostTime ();
	rig.fx.process (io, io, 441);
	for (int i = 0; i < 441; ++i)
		EXPECT_EQ (l[i], inputLeft (rig.pos + i - 22050)) << i;
}

TEST (EngineAudio, OneBarSwitchedOnMidBarStartsInPhaseAtTheBeat)
{
	LoopRig rig; // 120 BPM: beat 22 050, bar 88 200
	rig.renderUntil (30870);
	rig.fx.setParameter (vamplet::kParamLoop, 1.0); // loop size one bar (the default)
	rig.renderUntil (44100);
	EXPECT_FALSE (rig.fx.view ().loopSounds);
	rig.render (441);
	ASSERT_TRUE (rig.fx.view ().loopSounds);
	EXPECT_EQ (rig.fx.view ().recordIndex, rig.fx.view ().playPosition); // in phase: play and record together
	EXPECT_EQ (rig.fx.view ().playPosition, 44100 + 441);
	rig.renderUntil (3 * 88200);
	// Until the beat and through the rest of the bar: the live input.
	for (int64_t s = 0; s < 88200; ++s)
		ASSERT_EQ (rig.outAt (s), inputLeft (s)) << s;
	// Then the bar repeats on the bar grid: first the audio before the beat, then the part
	// recorded live after it.
	for (int64_t s = 88200 + kFade; s < 3 * 88200; ++s)
	{
		if (s >= 2 * 88200 && s < 2 * 88200 + kFade)
			continue;
		ASSERT_EQ (rig.outAt (s), inputLeft (s % 88200)) << s;
	}
	EXPECT_EQ (rig.right.back (), inputRight ((3 * 88200 - 1) % 88200));
}

TEST (EngineAudio, At130BpmOneBarCopiesTheLastBarHalfBarStartsInPhase)
{
	struct Case
	{
		double size;
		bool inPhase;
	};
	const Case cases[] = {{0.0, false}, {0.2, true}};
	for (const auto& c : cases)
	{
		LoopRig rig (130.0); // beat 20 353.85, bar 81 415.38: not whole samples
		rig.renderUntil (200000);
		rig.fx.setParameter (vamplet::kParamLoopSize, c.size);
		rig.fx.setParameter (vamplet::kParamLoop, 1.0);
		const int64_t end = renderUntilPlaying (rig, 300000);
		ASSERT_TRUE (rig.fx.view ().loopSounds) << c.size;
		const double beat = rig.beat ();
		if (c.inPhase)
		{
			// Play and record start together at the beat's offset within the half-bar grid: the
			// loop's first sample lies on a grid line of the (whole-sample) loop length.
			EXPECT_EQ (rig.fx.view ().recordIndex, rig.fx.view ().playPosition);
			const int64_t origin = static_cast<int64_t> (rig.fx.view ().loopBuffer[0][0]) - 1;
			EXPECT_EQ (origin % 40707, 0);
			EXPECT_LT (end - origin, 40707 + 64);
			EXPECT_EQ (rig.fx.view ().loopEnd, 2 * beat);
		}
		else
		{
			// The last 81 415 samples before the beat, from index 0.
			EXPECT_EQ (rig.fx.view ().recordIndex - rig.fx.view ().playPosition, 81415);
			const int64_t beatSample = end - static_cast<int64_t> (rig.fx.view ().playPosition);
			EXPECT_NEAR (std::fmod (static_cast<double> (beatSample), beat), 0.0, 1.0);
			EXPECT_EQ (rig.fx.view ().loopBuffer[0][0], inputLeft (beatSample - 81415));
			EXPECT_EQ (rig.fx.view ().loopBuffer[0][81414], inputLeft (beatSample - 1));
			EXPECT_EQ (rig.fx.view ().loopEnd, 4 * beat);
		}
	}
}

TEST (EngineAudio, QuarterLoopPlaysTheLastBeatEndingOneBeforeTheNewest)
{
	LoopRig rig;
	startQuarterLoop (rig);
	// Copied: song samples 22 050 .. 44 099; the newest (44 100) continues beyond the loop.
	EXPECT_EQ (rig.fx.view ().loopBuffer[0][0], inputLeft (22050));
	EXPECT_EQ (rig.fx.view ().loopBuffer[1][0], inputRight (22050));
	EXPECT_EQ (rig.fx.view ().loopBuffer[0][22049], inputLeft (44099));
	EXPECT_EQ (rig.fx.view ().loopBuffer[0][22050], inputLeft (44100));
	rig.renderUntil (44100 + 3 * 22050);
	for (int pass = 0; pass < 3; ++pass)
	{
		const int64_t passStart = 44100 + pass * 22050;
		for (int64_t k = kFade; k < 22050; ++k)
			ASSERT_EQ (rig.outAt (passStart + k), inputLeft (22050 + k)) << pass << " " << k;
	}
}

TEST (EngineAudio, SixteenthWithFastSyncStartsAtOnceWithoutWaitsForTheBeat)
{
	{
		LoopRig rig;
		rig.renderUntil (30870);
		rig.fx.setParameter (vamplet::kParamLoopSize, 0.8); // 5 512.5 samples
		rig.fx.setParameter (vamplet::kParamLoop, 1.0);
		rig.render (441);
		ASSERT_TRUE (rig.fx.view ().loopSounds);
		const uint64_t song = 30870; // the host's sample count, not a rounding error below it
		const int64_t offset = static_cast<int64_t> (song % 5512);
		EXPECT_EQ (rig.fx.view ().recordIndex, offset + 441);
		EXPECT_EQ (rig.fx.view ().playPosition, offset + 441);
		EXPECT_EQ (rig.fx.view ().loopBuffer[0][0], inputLeft (30870 - offset)); // on the sixteenth grid
	}
	{
		LoopRig rig;
		rig.fx.setParameter (vamplet::kParamFastSync, 0.0);
		rig.renderUntil (30870);
		rig.fx.setParameter (vamplet::kParamLoopSize, 0.8);
		rig.fx.setParameter (vamplet::kParamLoop, 1.0);
		rig.renderUntil (44100);
		EXPECT_FALSE (rig.fx.view ().loopSounds);
		rig.render (441);
		ASSERT_TRUE (rig.fx.view ().loopSounds);
		rig.renderUntil (44100 + 5512);
		// A whole beat is copied; the loop repeats its first sixteenth.
		EXPECT_EQ (rig.fx.view ().loopBuffer[0][0], inputLeft (22050));
		EXPECT_EQ (rig.fx.view ().loopEnd, 5512.5);
		for (int64_t k = kFade; k < 5512; ++k)
			ASSERT_EQ (rig.outAt (44100 + k), inputLeft (22050 + k)) << k;
	}
}

TEST (EngineAudio, SwitchOffStopsAtTheNextBeatWithAFade)
{
	LoopRig rig;
	startQuarterLoop (rig);
	rig.renderUntil (50274);
	rig.fx.setParameter (vamplet::kParamLoop, 0.0);
	rig.renderUntil (66150);
	EXPECT_TRUE (rig.fx.view ().loopSounds); // still playing until the beat
	for (int64_t s = 50274; s < 66150; ++s)
		ASSERT_EQ (rig.outAt (s), inputLeft (s - 22050)) << s;
	rig.renderUntil (66150 + 2 * 441);
	EXPECT_FALSE (rig.fx.view ().loopSounds);
	const float last = inputLeft (44099);
	EXPECT_EQ (rig.outAt (66150), last); // the fade starts from the last loop sample
	for (int k = 1; k < kFade - 1; ++k)
	{
		const double w = std::sqrt (k / 441.0);
		const double expected = last * (1.0 - k / 441.0) * (1.0 - w) + inputLeft (66150 + k) * w;
		ASSERT_NEAR (rig.outAt (66150 + k), expected, 0.25) << k; // float ramp steps
	}
	for (int64_t s = 66150 + kFade; s < rig.pos; ++s)
		ASSERT_EQ (rig.outAt (s), inputLeft (s));
}

TEST (EngineAudio, SwitchOnBeforeTheStopBeatKeepsTheLoopWithoutNewCapture)
{
	LoopRig rig;
	startQuarterLoop (rig);
	const std::vector<float> before (rig.fx.view ().loopBuffer[0], rig.fx.view ().loopBuffer[0] + 22050);
	rig.renderUntil (50274);
	rig.fx.setParameter (vamplet::kParamLoop, 0.0);
	rig.renderUntil (55125);
	rig.fx.setParameter (vamplet::kParamLoop, 1.0);
	EXPECT_FALSE (rig.fx.view ().loopState == vamplet::LoopState::kStopping);
	EXPECT_FALSE (rig.fx.view ().loopState == vamplet::LoopState::kArmed);
	EXPECT_TRUE (rig.fx.view ().changeWaiting);
	rig.renderUntil (66150 + 3 * 441);
	EXPECT_TRUE (rig.fx.view ().loopSounds);
	EXPECT_FALSE (rig.fx.view ().changeWaiting);
	EXPECT_EQ (std::vector<float> (rig.fx.view ().loopBuffer[0], rig.fx.view ().loopBuffer[0] + 22050), before);
	EXPECT_EQ (rig.fx.view ().recordIndex, 22050 + (rig.pos - 44100)); // the live recording ran on
	for (int64_t s = 66150 + kFade; s < rig.pos; ++s)
		ASSERT_EQ (rig.outAt (s), inputLeft (s - 44100)) << s;
}

TEST (EngineAudio, BackwardPassesAreExactlyOneLoopLong)
{
	LoopRig rig;
	rig.fx.setParameter (vamplet::kParamReverse, 1.0);
	startQuarterLoop (rig);
	EXPECT_TRUE (rig.fx.view ().reverse);
	rig.renderUntil (44100 + 5 * 22050);
	// Loop index 0 (song sample 22 050) is the last sample of every backward pass, after
	// index 1; the next pass starts at index L - 1, so the loop keeps to the grid.
	std::vector<int64_t> ends;
	for (int64_t s = 44100 + 2; s < rig.pos; ++s)
		if (rig.outAt (s) == inputLeft (22050) && rig.outAt (s - 1) == inputLeft (22051))
			ends.push_back (s);
	ASSERT_GE (ends.size (), 4u);
	for (size_t i = 1; i < ends.size (); ++i)
		EXPECT_EQ (ends[i] - ends[i - 1], 22050);
	const int64_t s = ends[1];
	for (int k = kFade; k < 2000; ++k)
		ASSERT_EQ (rig.outAt (s + k), inputLeft (22050 + 22050 - k)) << k;
}

TEST (EngineAudio, FreePitchDecidesWhetherThePitchIsHeard)
{
	struct Case
	{
		double freePitch;
		int speed;
	};
	const Case cases[] = {{0.0, 1}, {1.0, 2}};
	for (const auto& c : cases)
	{
		LoopRig rig;
		rig.fx.setParameter (vamplet::kParamPitch, 1.0); // ratio 2
		rig.fx.setParameter (vamplet::kParamFreePitch, c.freePitch);
		startQuarterLoop (rig);
		rig.renderUntil (44100 + 22050 + 441);
		const int64_t pass = 22050 / c.speed;
		for (int64_t m = kFade; m < pass; ++m)
			ASSERT_EQ (rig.outAt (44100 + m), inputLeft (22050 + c.speed * m))
			    << c.freePitch << " " << m;
		// Wraps after 22 050 / speed samples: at double speed twice per beat.
		EXPECT_EQ (rig.fx.view ().playPosition, static_cast<double> ((c.speed * (22050 + 441)) % 22050))
		    << c.freePitch;
	}
}

TEST (EngineAudio, WrapFadesFromTheLastOutputAndStopsAChangeFade)
{
	LoopRig rig;
	startQuarterLoop (rig);
	rig.renderUntil (65950);
	// An effect switched on starts the change fade at once (heard through dry/wet 0, the output
	// stays the plain loop).
	rig.fx.setParameter (kParamDryWet, 0.0);
	rig.fx.setParameter (kParamFxOn, 1.0);
	rig.render (100);
	EXPECT_EQ (rig.fx.view ().changeFade.position, 100); // running
	rig.render (200);                            // wraps at song sample 66 150
	EXPECT_EQ (rig.fx.view ().changeFade.position, rig.fx.view ().changeFade.size);
	EXPECT_EQ (rig.fx.view ().wrapFade.position, 100);
	rig.renderUntil (66150 + 2 * 441);
	const float last = rig.outAt (66149);
	EXPECT_EQ (rig.outAt (66150), last);
	for (int k = 1; k < kFade - 1; ++k)
	{
		const double w = std::sqrt (k / 441.0);
		const double expected = last * (1.0 - k / 441.0) * (1.0 - w) + inputLeft (22050 + k) * w;
		ASSERT_NEAR (rig.outAt (66150 + k), expected, 0.25) << k; // float ramp steps
	}
}

TEST (EngineAudio, TempoChangeRefitsThePlayingLoopOnTheNextBeat)
{
	LoopRig rig;
	startQuarterLoop (rig);
	rig.renderUntil (50274);
	// The host changes tempo; the grid follows from the new position on.
	const double ppq = rig.pos / rig.beat ();
	rig.bpm = 140.0;
	rig.pos = static_cast<int64_t> (ppq * rig.beat ());
	rig.render (441);
	EXPECT_EQ (rig.fx.view ().tempo, 140.0);
	EXPECT_EQ (rig.fx.view ().beatLength, 18900.0);
	// The playing loop takes its size at the new tempo on the next beat, so it stays on the grid.
	EXPECT_EQ (rig.fx.view ().loopLength, 18900.0);
	EXPECT_EQ (rig.fx.view ().loopEnd, 22050.0);
	EXPECT_TRUE (rig.fx.view ().changeWaiting);
	EXPECT_FALSE (rig.fx.view ().lengthNeedsUpdate);
	rig.renderUntil (static_cast<int64_t> (std::ceil (rig.pos / 18900.0)) * 18900 + 441);
	EXPECT_EQ (rig.fx.view ().loopEnd, 18900.0);
	EXPECT_FALSE (rig.fx.view ().changeWaiting);
	rig.fx.setParameter (vamplet::kParamLoop, 0.0);
	rig.renderUntil (rig.pos + 20000);
	ASSERT_FALSE (rig.fx.view ().loopSounds);
	rig.fx.setParameter (vamplet::kParamLoop, 1.0);
	EXPECT_EQ (rig.fx.view ().loopLength, 18900.0);
	renderUntilPlaying (rig, rig.pos + 30000);
	EXPECT_EQ (rig.fx.view ().loopEnd, 18900.0);
}

TEST (EngineAudio, HostJumpRephasesButCycleWrapAndNormalBlocksDoNot)
{
	LoopRig rig;
	rig.cycle = true;
	rig.cycleStartPpq = 0.0;
	rig.cycleEndPpq = 7.5; // not on the loop's grid, so a re-phase at the wrap would show
	startQuarterLoop (rig);
	rig.renderUntil (50274);
	// A normal block: everything advances by the block.
	double phase = rig.fx.view ().barPhase;
	rig.render (441);
	EXPECT_EQ (rig.fx.view ().barPhase, phase + 441);
	// Jump forward by a bar.
	rig.pos += 88200;
	const double ppq = rig.pos / rig.beat ();
	rig.render (441);
	EXPECT_NEAR (rig.fx.view ().barPhase, std::fmod (ppq * 22050, 88200) + 441, 1e-6);
	EXPECT_NEAR (rig.fx.view ().playPosition, std::fmod (22050 * ppq, 22050) + 441, 1e-6);
	// The host's own wrap from the cycle end to its start is no jump.
	rig.renderUntil (165375);
	phase = rig.fx.view ().barPhase;
	const double play = rig.fx.view ().playPosition;
	rig.pos = 0;
	rig.render (441);
	EXPECT_EQ (rig.fx.view ().barPhase, phase + 441);
	EXPECT_EQ (rig.fx.view ().playPosition, std::fmod (play + 441, 22050));
	EXPECT_NE (rig.fx.view ().playPosition, 441.0);
}

TEST (EngineAudio, PreRollIsIgnoredAndTransportStartRestartsTheLoop)
{
	LoopRig rig (100.0);
	rig.fx.setParameter (vamplet::kParamLoopSize, 0.4);
	rig.fx.setParameter (vamplet::kParamLoop, 1.0);
	rig.pos = -3000; // before the song start
	rig.render (441);
	EXPECT_FALSE (rig.fx.view ().transportPlaying);
	EXPECT_EQ (rig.fx.view ().tempo, 120.0);
	EXPECT_EQ (rig.fx.view ().beatLength, 22050.0);
	for (int i = 0; i < 441; ++i)
		EXPECT_EQ (rig.outL[i], rig.inL[i]);
	rig.bpm = 120.0;
	rig.pos = 0;
	rig.render (441);
	EXPECT_TRUE (rig.fx.view ().transportPlaying);
	EXPECT_TRUE (rig.fx.view ().loopSounds); // started with the switch on: plays from position 0
	EXPECT_EQ (rig.fx.view ().playPosition, 441.0);
	EXPECT_EQ (rig.fx.view ().loopEnd, 22050.0);
	rig.renderUntil (22050 * 3);
	// First pass: live input while it is recorded, faded in along the square-root curve from what
	// sounded before (the input passed through during the pre-roll); then it repeats (after the
	// start fade).
	const double last = inputLeft (-3000 + 440);
	for (int64_t s = 0; s < kFade - 1; ++s)
	{
		const double w = std::sqrt (s / 441.0);
		ASSERT_NEAR (rig.outAt (s), last * (1.0 - s / 441.0) * (1.0 - w) + inputLeft (s) * w, 0.25) << s;
	}
	for (int64_t s = kFade - 1; s < 22050; ++s)
		ASSERT_EQ (rig.outAt (s), inputLeft (s)) << s;
	for (int64_t s = 22050 + kFade; s < 44100; ++s)
		ASSERT_EQ (rig.outAt (s), inputLeft (s - 22050));
	// The transport stops: the loop fades out to the dry input and waits.
	rig.playing = false;
	rig.render (441);
	rig.render (441);
	EXPECT_TRUE (rig.fx.view ().loopState == vamplet::LoopState::kArmed); // restarts with the transport
	EXPECT_FALSE (rig.fx.view ().transportPlaying);
	EXPECT_EQ (rig.outL.back (), rig.inL.back ());
}

TEST (EngineAudio, WithoutMusicalPositionEverySampleIsABeat)
{
	LoopRig rig;
	rig.musicalPosition = false;
	rig.renderUntil (30000, 300);
	rig.fx.setParameter (vamplet::kParamLoopSize, 0.4);
	rig.fx.setParameter (vamplet::kParamLoop, 1.0);
	rig.render (300);
	EXPECT_TRUE (rig.fx.view ().loopSounds);
	EXPECT_EQ (rig.fx.view ().playPosition, 300.0);
	EXPECT_EQ (rig.fx.view ().recordIndex, 22050 + 300);
	rig.fx.setParameter (vamplet::kParamLoop, 0.0);
	rig.render (300);
	EXPECT_FALSE (rig.fx.view ().loopSounds);
}

TEST (EngineAudio, TempoThatIsNotAPositiveNumberIsRefused)
{
	// Also finite positive tempos whose beat or bar is no usable number of samples: too slow for
	// a bar to fit the engine's indices (or even a double), or so fast a beat is under a sample.
	const double bad[] = {0.0,
	                      -120.0,
	                      std::numeric_limits<double>::quiet_NaN (),
	                      std::numeric_limits<double>::infinity (),
	                      -0.0,
	                      2e-302,
	                      1e-300,
	                      std::numeric_limits<double>::min (),
	                      std::numeric_limits<double>::denorm_min (),
	                      1e-3,
	                      3e6,
	                      std::numeric_limits<double>::max ()};
	for (double tempo : bad)
	{
		LoopRig rig;
		startQuarterLoop (rig);
		rig.overrideTempo = true;
		rig.reportedTempo = tempo;
		rig.renderUntil (rig.pos + 4410);
		EXPECT_EQ (rig.fx.view ().tempo, 120.0) << tempo;
		EXPECT_EQ (rig.fx.view ().beatLength, 22050.0) << tempo;
		EXPECT_FALSE (rig.fx.view ().lengthNeedsUpdate) << tempo;
		EXPECT_TRUE (rig.fx.view ().transportPlaying) << tempo;
		EXPECT_EQ (rig.outAt (rig.pos - 1), inputLeft (rig.pos - 1 - 22050)) << tempo;
		// A one-bar loop restarted by the transport takes its length from the tempo in force.
		rig.fx.setParameter (vamplet::kParamLoopSize, 0.0);
		rig.playing = false;
		rig.render (441);
		rig.playing = true;
		rig.render (441);
		EXPECT_TRUE (rig.fx.view ().loopSounds) << tempo;
		EXPECT_EQ (rig.fx.view ().loopEnd, 88200.0) << tempo;
	}
}

TEST (EngineAudio, ScopeRingCarriesTheOutputAndDropsTheNewestWhenFull)
{
	VampletFX fx;
	fx.resume (44100, 1000);
	HostTimeInfo time;
	time.playing = true;
	time.ppqPosValid = true;
	// Display byte: (left + right) / 2 * 127, truncated, saturated beyond full scale.
	struct Case
	{
		double l, r;
		int8_t byte;
	};
	const Case cases[] = {
	    {0.5, 0.5, 63}, {-0.5, -0.5, -63}, {1.0, 0.0, 63}, {3.0, 3.0, 127}, {-4.0, -4.0, -127}};
	std::vector<double> inL (1000), inR (1000), outL (1000), outR (1000);
	double* in[2] = {inL.data (), inR.data ()};
	double* out[2] = {outL.data (), outR.data ()};
	int blocks = 0;
	for (const auto& c : cases)
	{
		std::fill (inL.begin (), inL.end (), c.l);
		std::fill (inR.begin (), inR.end (), c.r);
		for (int b = 0; b < 4; ++b, ++blocks)
		{
			time.ppqPos = blocks * 1000 / 22050.0;
			time.samplePos = blocks * 1000;
			fx.setHostTime (time);
			fx.processDouble (in, out, 1000);
		}
	}
	// 20 000 samples written, the ring keeps the first 16 383.
	std::vector<int8_t> scope (VampletFX::kScopeSize);
	ASSERT_EQ (fx.readScope (scope.data (), VampletFX::kScopeSize), 16383);
	for (int i = 0; i < 16383; ++i)
		ASSERT_EQ (scope[i], cases[i / 4000].byte) << i;
}

TEST (EngineAudio, ScopeRingHandsOverBetweenThreadsInOrder)
{
	VampletFX fx;
	fx.resume (44100, 256);
	HostTimeInfo time;
	time.playing = true;
	constexpr int kBlocks = 400;
	std::atomic<bool> done {false};
	std::thread reader ([&] {
		int expected = 0;
		int8_t buffer[4096];
		bool ordered = true;
		for (;;)
		{
			const bool finished = done.load (std::memory_order_acquire);
			const int n = fx.readScope (buffer, 4096);
			for (int i = 0; i < n; ++i)
			{
				ordered = ordered && buffer[i] == expected;
				expected = (expected + 1) % 101;
			}
			if (finished && n == 0)
				break;
			std::this_thread::yield ();
		}
		EXPECT_TRUE (ordered);
	});
	std::vector<double> in (256), out (256);
	double* ins[2] = {in.data (), in.data ()};
	double* outs[2] = {out.data (), out.data ()};
	int counter = 0;
	for (int b = 0; b < kBlocks; ++b)
	{
		// Keep the ring from filling so no sample is dropped; the reader drains it meanwhile.
		while (fx.scopeSpace () < 256)
			std::this_thread::yield ();
		for (int i = 0; i < 256; ++i, ++counter)
			in[i] = ((counter % 101) + 0.5) / 127.0; // byte = counter % 101
		time.samplePos = b * 256;
		fx.setHostTime (time);
		fx.processDouble (ins, outs, 256);
	}
	done.store (true, std::memory_order_release);
	reader.join ();
}
