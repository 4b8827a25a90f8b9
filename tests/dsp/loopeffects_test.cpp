// SPDX-License-Identifier: GPL-3.0-or-later
// The loop effects that work on the loop's samples or positions alone: gate, bit reducer,
// autopan and phaser.
#include "dsp/autopan.h"
#include "dsp/bitreducer.h"
#include "dsp/loopgate.h"
#include "dsp/phaser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace vamplet;

// The gate stays at 1 up to and on the threshold and then falls along 1 - sqrt(elapsed / 480). The
// half sample past 120 does not count: the expected gain at threshold + 120.5 is 1 - sqrt(120 /
// 480) = 0.5. At 480 samples past the threshold the gain is 0.
TEST (LoopGate, OpenBeforeTheThresholdThenReleasedToSilence)
{
	LoopGate gate;
	gate.setSampleRate (48000); // a 480-sample release
	// Worked number: the expected threshold is the loop end 48000 minus a 24000-sample beat, plus
	// half that beat for the value 0.5, which gives 36000. The next check compares against 0.1f
	// widened to double, not against 0.1, so the equality holds exactly.
	const double threshold = LoopGate::threshold (0.5f, 48000.0, 24000.0);
	EXPECT_EQ (threshold, 24000.0 + 12000.0); // within the last beat, half of it open
	EXPECT_EQ (LoopGate::threshold (0.0f, 1000.0, 24000.0), 1000.0 * static_cast<double> (0.1f));
	EXPECT_EQ (gate.process (threshold - 1.0, threshold), 1.0);
	EXPECT_EQ (gate.process (threshold, threshold), 1.0);
	EXPECT_DOUBLE_EQ (gate.process (threshold + 120.5, threshold), 1.0 - std::sqrt (120.0 / 480.0));
	EXPECT_EQ (gate.process (threshold + 480.0, threshold), 0.0);
}

// Every position from 2000 on lies more than 480 samples past the threshold 1000, so by the end of
// this loop the gain has fully released to 0.
TEST (LoopGate, MovedThresholdGlidesInsteadOfJumping)
{
	LoopGate gate;
	gate.setSampleRate (48000);
	for (int i = 0; i < 1000; ++i)
		gate.process (2000.0 + i, 1000.0); // closed
	ASSERT_EQ (gate.gain (), 0.0);
	// The threshold moves past the position: the gain rises to 1 over the 480-sample glide.
	double previous = 0.0;
	// Each call may raise the gain by less than 0.1 and never lower it, so a jump of the threshold
	// becomes a ramp. After 479 calls the gain is above 0.9, and the next call reaches exactly 1.
	for (int i = 0; i < 479; ++i)
	{
		const double g = gate.process (3000.0 + i, 10000.0);
		ASSERT_GE (g, previous);
		ASSERT_LT (g - previous, 0.1) << i;
		previous = g;
	}
	EXPECT_GT (previous, 0.9);
	EXPECT_EQ (gate.process (3500.0, 10000.0), 1.0);
}

TEST (BitReducer, HoldsEachIndexForTheHoldLength)
{
	EXPECT_EQ (BitReducer::holdLength (0.0f), 1);
	EXPECT_EQ (BitReducer::holdLength (1.0f), 21);
	EXPECT_EQ (BitReducer::playbackSpeed (2.0), 1.99);
	EXPECT_EQ (BitReducer::playbackSpeed (1.5), 1.5);
	BitReducer reducer;
	std::vector<int32_t> played;
	for (int32_t m = 0; m < 8; ++m)
		played.push_back (reducer.process (m, 3, 100));
	// With a hold of 3, the first index is returned for four calls (m = 0..3) and each later index
	// for three calls.
	EXPECT_EQ (played, (std::vector<int32_t> {0, 0, 0, 0, 3, 3, 3, 6}));
	// A held index beyond the buffer is read at its last index.
	BitReducer late;
	late.process (90, 3, 100);
	// The held index 90 is beyond the third argument 50, so the call returns 50.
	EXPECT_EQ (late.process (91, 3, 50), 50);
}

// The sum l + r is 1 on every sample. For the first 100 samples of each 1000-sample period the
// sides cross linearly. After that one side is fully on, and it changes from one period to the
// next.
TEST (AutoPan, FlipsEveryPeriodWithALinearCrossing)
{
	AutoPan pan;
	pan.configure (1000, 5000.0); // crossing within 100 samples
	pan.startAt (0);
	int flips = 0;
	int lastSide = -1;
	for (int n = 0; n < 5000; ++n)
	{
		double l = 1.0, r = 1.0;
		pan.process (l, r);
		ASSERT_NEAR (l + r, 1.0, 1e-12) << n;
		const int phase = n % 1000;
		if (phase >= 100)
		{
			const int side = l == 1.0 ? 0 : 1;
			ASSERT_TRUE ((l == 1.0 && r == 0.0) || (l == 0.0 && r == 1.0)) << n;
			// lastSide starts at -1, so the first period also counts. Five periods give five
			// flips.
			if (phase == 100 && side != lastSide)
				++flips;
			lastSide = side;
		}
		else
		{
			// Worked number: at phase 25, |l - r| = |1 - 0.5| = 0.5, so the channels are 0.75 and
			// 0.25. At phase 50 both are 0.5.
			ASSERT_NEAR (std::fabs (l - r), std::fabs (1.0 - phase / 50.0), 1e-9) << n;
		}
	}
	EXPECT_EQ (flips, 5);
}

TEST (Phaser, DepthZeroPassesTheInputAtTheOutputGain)
{
	Phaser phaser;
	phaser.setParam (0.0f);
	for (int n = 0; n < 1000; ++n)
	{
		float l = std::sin (0.01f * n), r = 0.5f;
		phaser.process (l, r);
		// At depth 0 both channels come out as the input times 0.67, exactly and on every sample.
		ASSERT_EQ (l, std::sin (0.01f * n) * 0.67f);
		ASSERT_EQ (r, 0.5f * 0.67f);
	}
}

TEST (Phaser, RateFollowsParamAndABadSampleDoesNotPoisonTheLoop)
{
	Phaser phaser;
	phaser.setParam (0.5f);
	// Value 0.5 gives a 0.75 Hz sweep and value 0 gives 0.1 Hz; each is turned into radians per
	// sample at 44100 Hz.
	EXPECT_FLOAT_EQ (phaser.increment (), 6.28318f * 0.75f / 44100.0f);
	phaser.setParam (0.0f);
	EXPECT_FLOAT_EQ (phaser.increment (), 6.28318f * 0.1f / 44100.0f);
	// A single NaN is fed in. Every later output of finite input must stay finite.
	float l = std::numeric_limits<float>::quiet_NaN (), r = 0.0f;
	phaser.process (l, r);
	phaser.setParam (1.0f);
	for (int n = 0; n < 100; ++n)
	{
		l = 0.5f;
		r = -0.5f;
		phaser.process (l, r);
		ASSERT_TRUE (std::isfinite (l) && std::isfinite (r)) << n;
	}
}

} // namespace
