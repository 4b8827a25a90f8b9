// SPDX-License-Identifier: GPL-3.0-or-later
//
// AutoPan: the sound sits on one channel and flips to the other every `period` samples of a
// counter, crossing to the new side linearly within 1/50 s. The owner starts the counter at the
// song position, so the flips fall on the song's grid of the period.
#pragma once

#include <algorithm>
#include <cstdint>

namespace vamplet {

class AutoPan
{
public:
	// The flip period in samples (at least 1) and the rate the crossing time is measured at.
	void configure (uint64_t flipPeriod, double sampleRate)
	{
		period = flipPeriod;
		gainStep = kCrossingsPerSecond / sampleRate;
	}
	// The counter starts at a song position (its low 32 bits).
	void startAt (uint64_t songPosition)
	{
		counter = static_cast<int32_t> (static_cast<uint32_t> (songPosition));
	}

	// As built: the sound on the right, no crossing under way.
	void reset ()
	{
		side = false;
		gain = 1.0;
	}

	void process (double& left, double& right)
	{
		// The counter is compared as unsigned: a negative count (a song position beyond the 32-bit
		// range) counts as due.
		uint64_t c = static_cast<uint64_t> (static_cast<int64_t> (counter));
		if (c >= period)
		{
			side = !side;
			gain = 1.0;
			c %= period;
		}
		const double g = gain;
		if (side)
		{
			left *= 1.0 - g;
			right *= g;
		}
		else
		{
			right *= 1.0 - g;
			left *= g;
		}
		gain = std::max (0.0, g - gainStep);
		counter = static_cast<int32_t> (static_cast<uint32_t> (c + 1));
	}

private:
	static constexpr double kCrossingsPerSecond = 50.0;

	uint64_t period = 1;
	double gainStep = kCrossingsPerSecond / 44100.0;
	bool side = false;   // true: the sound goes to the left, false: to the right
	double gain = 1.0;   // the crossing gain, 1 -> 0 within 1/50 s of a flip
	int32_t counter = 0; // samples counted towards the next flip
};

} // namespace vamplet
