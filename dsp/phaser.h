// SPDX-License-Identifier: GPL-3.0-or-later
//
// Phaser: six first-order all-pass stages swept by one sine oscillator, with feedback from the
// last stage, in single precision. Left and right pass through the same stages in turn, so the
// oscillator advances twice per stereo pair. The sweep range and rate are set for 44.1 kHz and
// are not adapted to other rates.
//
//   d = dMin + (dMax - dMin) (sin(phase) + 1) / 2,   a = (1 - d) / (1 + d)
//   s = x + last * 0.7;   per stage: y = -a s + state, state = a y + s, s = y;   last = s
//   out = (s * depth + x) * 0.67
#pragma once

#include <algorithm>
#include <cmath>

namespace vamplet {

class Phaser
{
public:
	static constexpr int kStages = 6;

	// Depth p and sweep rate 1.5 p Hz (at least 0.1 Hz) from the effect's "param"; the
	// oscillator's increment is worked out again only when p changes.
	void setParam (float p)
	{
		depth = p;
		if (p == rateParam)
			return;
		const float rate = std::max (kRateScale * p, kMinRate);
		lfoIncrement = kTwoPi * rate / kRateBase;
		rateParam = p;
	}

	// One stereo pair, left first. A result that is not finite clears the feedback loop, so one
	// bad sample does not leave it poisoned for good.
	void process (float& left, float& right)
	{
		const float l = step (left);
		const float r = step (right);
		if (!std::isfinite (lastOutput))
			clear ();
		left = l;
		right = r;
	}

	void clear ()
	{
		for (float& s : state)
			s = 0.0f;
		lastOutput = 0.0f;
	}
	// As built: the stages empty and the sweep at its start.
	void reset ()
	{
		clear ();
		lfoPhase = 0.0f;
	}

	float increment () const { return lfoIncrement; }
	float currentDepth () const { return depth; }

private:
	static constexpr float kTwoPi = 6.28318f;
	static constexpr float kRateScale = 1.5f;    // Hz at p = 1
	static constexpr float kMinRate = 0.1f;      // Hz
	static constexpr float kRateBase = 44100.0f; // the sweep is not adapted to other rates
	static constexpr float kOutputGain = 0.67f;
	static constexpr float kMinDelay = 440.0f / 22050.0f;
	static constexpr float kMaxDelay = 1600.0f / 22050.0f;
	static constexpr float kFeedback = 0.7f;

	float step (float input)
	{
		const float d = kMinDelay + (kMaxDelay - kMinDelay) * (std::sin (lfoPhase) + 1.0f) * 0.5f;
		lfoPhase += lfoIncrement;
		if (lfoPhase >= kTwoPi)
			lfoPhase -= kTwoPi;
		const float a = (1.0f - d) / (1.0f + d);
		float s = input + lastOutput * kFeedback;
		for (float& z : state)
		{
			const float y = s * -a + z;
			z = y * a + s;
			s = y;
		}
		lastOutput = s;
		return (s * depth + input) * kOutputGain;
	}

	float state[kStages] = {};
	float lfoPhase = 0.0f;
	float lfoIncrement = kTwoPi * 0.5f / kRateBase;
	float depth = 1.0f;
	float lastOutput = 0.0f;
	float rateParam = -1.0f; // the "param" value lfoIncrement was worked out for
};

} // namespace vamplet
