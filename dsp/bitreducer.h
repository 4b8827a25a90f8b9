// SPDX-License-Identifier: GPL-3.0-or-later
//
// BitReducer: plays a loop in steps, holding one loop index for k = 1 (param 0: the loop one
// sample late) to 21 (param 1) loop positions. The owner reads the loop at the index process()
// returns.
#pragma once

#include <algorithm>
#include <cstdint>

namespace vamplet {

class BitReducer
{
public:
	// Hold length in loop positions for "param" p.
	static int32_t holdLength (float p) { return std::max (static_cast<int32_t> (p * 20.0f + 1.0f), 1); }
	// Exactly double speed is played at 1.99 while the bit reducer runs.
	static double playbackSpeed (double speed) { return speed == 2.0 ? 1.99 : speed; }

	// The index to play now, held inside 0 .. lastIndex; a play position on a multiple of the hold
	// length becomes the index held from the next sample on.
	int32_t process (int32_t position, int32_t hold, int32_t lastIndex)
	{
		const int32_t held = std::clamp<int32_t> (holdIndex, 0, lastIndex);
		if (position % hold == 0)
			holdIndex = position;
		return held;
	}

	void reset () { holdIndex = 0; }

private:
	int32_t holdIndex = 0;
};

} // namespace vamplet
