// SPDX-License-Identifier: GPL-3.0-or-later
// Sample-by-sample accumulation of a clock, x <- x + c once per sample in double precision,
// taken many samples at a time with exactly the results of adding sample by sample.
//
// Within one binade of a positive x (the doubles in [2^e, 2^(e+1)), all multiples of one ulp u)
// the rounded sum x + c is x + d, with d = c rounded to a multiple of u; k further samples land
// exactly on x + k d, as long as they stay in the binade. The sample that leaves the binade is
// taken as the addition itself. Where c lies exactly halfway between two multiples of u the
// rounding depends on x's last bit, and at x = 0 there is no binade: such samples are added one
// by one.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vamplet::stepclock {

inline uint64_t bitsOf (double v)
{
	uint64_t b;
	std::memcpy (&b, &v, sizeof b);
	return b;
}
inline double fromBits (uint64_t b)
{
	double v;
	std::memcpy (&v, &b, sizeof v);
	return v;
}

// The step d of a positive normal x's binade and the binade's upper end; 0 where the next sample
// must be added on its own.
inline double binadeStep (double x, double c, double& top)
{
	const uint64_t bits = bitsOf (x);
	const uint64_t exponent = bits >> 52; // x > 0: no sign bit
	if (exponent == 0 || exponent >= 0x7fe || !(c > 0.0))
		return 0.0;
	top = fromBits ((exponent + 1) << 52);
	const double ulp = fromBits (exponent << 52) * 0x1p-52;
	const double q = c / ulp; // a power-of-two scaling: exact
	if (!(q < 0x1p52))
		return 0.0;
	const double whole = (q + 0x1p52) - 0x1p52; // q rounded to the nearest integer, ties to even
	// Halfway: the sum rounds to the even multiple of the ulp, so from an even x every sample adds
	// the even neighbour (which `whole` is); an odd x takes one sample on its own first.
	if (q - whole == 0.5 || q - whole == -0.5)
		return (bits & 1) == 0 ? whole * ulp : 0.0;
	return whole * ulp;
}

// Takes up to n samples' additions of c to x, stopping before the first sample at whose start x
// has reached `until`; returns the samples taken.
inline int64_t advance (double& x, double c, double until, int64_t n)
{
	int64_t taken = 0;
	while (taken < n && !(x >= until))
	{
		double top = 0.0;
		const double d = x > 0.0 ? binadeStep (x, c, top) : 0.0;
		if (d > 0.0)
		{
			// Samples that stay in the binade: the largest k with x + k d < top (each such sum is a
			// multiple of the ulp below top, so it and the comparisons are exact).
			int64_t k = static_cast<int64_t> ((top - x) / d);
			while (k > 0 && x + static_cast<double> (k) * d >= top)
				--k;
			while (x + static_cast<double> (k + 1) * d < top)
				++k;
			k = std::min (k, n - taken);
			if (x + static_cast<double> (k) * d >= until)
			{
				// `until` is reached within the binade: the first such sample.
				int64_t j = static_cast<int64_t> (std::ceil ((until - x) / d));
				if (j > k)
					j = k;
				if (j < 0)
					j = 0;
				while (j > 0 && x + static_cast<double> (j - 1) * d >= until)
					--j;
				while (!(x + static_cast<double> (j) * d >= until))
					++j;
				x += static_cast<double> (j) * d;
				return taken + j;
			}
			x += static_cast<double> (k) * d;
			taken += k;
			if (taken == n || x >= until)
				break;
		}
		x += c; // the sample that leaves the binade, or one added on its own
		++taken;
	}
	return taken;
}

} // namespace vamplet::stepclock
