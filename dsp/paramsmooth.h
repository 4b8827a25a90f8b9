// SPDX-License-Identifier: GPL-3.0-or-later
//
// CParamSmooth: one-pole low-pass that takes the steps out of control values
// (feedback, volume, dry/wet, tone, effect settings) before they reach audio.
//
//   z <- target * b + z * a,   a = exp(-2 pi / (timeMs * 0.001 * sampleRate)),  b = 1 - a
//
// The time constant is timeMs / (2 pi): a step reaches 63.2 % after 57 samples
// and 99 % after 259 samples for 8 ms at 44.1 kHz (a = 0.98235), so timeMs is
// roughly the time to settle. Single precision throughout.
// init() restarts z at 0, so after a sample-rate change every smoothed control
// glides up from 0 to its target. Once a step leaves z where it was, every later
// step for the same target would too: the smoother then stops working until the
// target moves.
#pragma once

#include <cmath>

namespace vamplet {

class CParamSmooth
{
public:
	CParamSmooth (float timeMs, float sampleRate) { init (timeMs, sampleRate); }

	void init (float timeMs, float sampleRate)
	{
		const float samples = timeMs * 0.001f * sampleRate;
		// A time constant of zero, negative or NaN samples would give a pole of
		// 0 or above 1 (an exploding recursion); it means no smoothing instead.
		if (samples > 0.0f)
			a = std::exp (-6.2831855f / samples);
		else
			a = 0.0f;
		b = 1.0f - a;
		z = 0.0f;
		settled = false;
	}

	float process (float target)
	{
		if (settled && target == settledTarget)
			return z;
		const float next = target * b + z * a;
		settled = next == z && std::signbit (next) == std::signbit (z);
		settledTarget = target;
		z = next;
		return z;
	}

	float a; // pole
	float b; // 1 - a
	float z; // smoothed value

private:
	bool settled = false; // the last step for settledTarget left z as it was
	float settledTarget = 0.0f;
};

} // namespace vamplet
