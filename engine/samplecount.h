// SPDX-License-Identifier: GPL-3.0-or-later
// Truncating conversions from positions in samples (doubles) to whole counts and buffer indices
// that stay defined for any double: NaN gives 0, the range is held inside the integer type.
#pragma once

#include <algorithm>
#include <cstdint>

namespace vamplet {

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

} // namespace vamplet
