// SPDX-License-Identifier: GPL-3.0-or-later
//
// GrainClock: the time-expansion read position. A grain is 1000 ticks (samples at speed 1) with
// 50-tick fades at both ends; each new grain starts 500 samples behind where the last one ended,
// so the material plays at half pace with its pitch unchanged. The read position is kept inside
// the loop and inside the two bars the loop buffer holds beyond the loop start. The owner moves
// the position on with the play position after each step.
#pragma once

#include <cmath>

namespace vamplet {

struct GrainClock
{
	// What a step keeps the position inside; fixed between the loop's events.
	struct Bounds
	{
		Bounds (double loopStart, double loopEnd, double loopLength, double beatLength, int direction)
		: start (loopStart)
		, end (loopEnd)
		, length (loopLength)
		,
		// Two bars of whole samples, 2 floor(4 b), is at least 8 b - 2: the cheap test first.
		cheapLimit (8.0 * beatLength - 2.0)
		, limit (2.0 * std::floor (4.0 * beatLength))
		, direction (direction)
		{
		}
		double start, end, length, cheapLimit, limit;
		int direction; // 1 forwards, -1 backwards
	};

	static constexpr double kTicks = 1000.0;
	static constexpr double kFadeTicks = 50.0;
	static constexpr double kStepBack = 500.0;

	// One sample at `speed`: the window and the read position of this sample, then the tick moves.
	void step (double speed, const Bounds& b)
	{
		// Window: fade in over the first 50 ticks, out over the last 50, hold in between.
		const double t = tick;
		if (t <= kFadeTicks)
			window = t / kFadeTicks;
		else if (t >= kTicks - kFadeTicks)
			window = std::fabs (t - kTicks) / kFadeTicks;

		if (b.direction < 0)
		{
			if (b.start >= position)
				position = b.end - 1.0;
		}
		else if (position >= b.end - 1.0)
		{
			position = b.start;
		}
		if (!(position >= 0.0) || (position >= b.cheapLimit && position >= b.limit))
			position = 0.0;

		tick += speed;
		if (tick >= kTicks)
		{
			position -= b.direction * kStepBack;
			if (position < 0.0)
				position += b.length;
			if (position > b.length)
				position -= b.length;
			tick = 0.0;
		}
	}

	double tick = 0.0;     // ticks into the current grain
	double position = 0.0; // read position in the loop
	double window = 1.0;   // the fade window of the current sample; 1.0 at every block start
};

} // namespace vamplet
