// SPDX-License-Identifier: GPL-3.0-or-later
//
// ControlGlide: a control value that follows its target in a straight line over a fixed time and
// lands on it exactly. A knob that jumps (a click, a host's automation step) is heard as a ramp of
// a few milliseconds instead of a step in the sound; a value that stays put costs one comparison
// and comes back unchanged.
#pragma once

#include <algorithm>

namespace vamplet {

class ControlGlide
{
public:
	static constexpr double kDefaultMs = 5.0;

	// The glide's length for a rate; a rate that is no usable number makes every change a step.
	void setTime (double milliseconds, double sampleRate)
	{
		const double samples = milliseconds * 0.001 * sampleRate;
		steps = samples >= 1.0 && samples < 1.0e7 ? static_cast<int> (samples) : 1;
		snap (target);
	}

	// Takes the target at once: nothing sounded with the old value.
	void snap (float value)
	{
		current = target = value;
		remaining = 0;
	}

	// The value of the next sample for this target.
	float next (float wanted)
	{
		if (wanted != target)
		{
			target = wanted;
			step = (wanted - current) / static_cast<float> (steps);
			remaining = steps;
		}
		if (remaining > 0)
		{
			--remaining;
			current = remaining == 0 ? target : current + step;
		}
		return current;
	}

	// Moving towards the target (or about to, for a new one).
	bool gliding (float wanted) const { return remaining > 0 || wanted != target; }
	float value () const { return current; }

private:
	float current = 0.0f;
	float target = 0.0f;
	float step = 0.0f;
	int steps = 1;
	int remaining = 0;
};

} // namespace vamplet
