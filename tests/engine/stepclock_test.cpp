// SPDX-License-Identifier: GPL-3.0-or-later
// The recorder's clock taken many samples at once lands exactly where sample-by-sample addition
// lands, and stops at the same sample.
#include "engine/stepclock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>

namespace {

// Sample by sample, as the clock was always advanced.
int64_t addOneByOne (double& x, double c, double until, int64_t n)
{
	int64_t taken = 0;
	while (taken < n && !(x >= until))
	{
		x += c;
		++taken;
	}
	return taken;
}

struct Case
{
	double x, c, until;
	int64_t n;
};

void expectSame (const Case& k)
{
	double a = k.x, b = k.x;
	const int64_t ta = vamplet::stepclock::advance (a, k.c, k.until, k.n);
	const int64_t tb = addOneByOne (b, k.c, k.until, k.n);
	ASSERT_EQ (ta, tb) << "x " << k.x << " c " << k.c << " until " << k.until << " n " << k.n;
	ASSERT_EQ (a, b) << "x " << k.x << " c " << k.c << " until " << k.until << " n " << k.n;
}

TEST (StepClock, ClosedFormEqualsAddingSampleBySample)
{
	constexpr double kNever = std::numeric_limits<double>::infinity ();
	const Case fixed[] = {
	    {0.0, 1.0 / 24000.0, kNever, 200000},         // from zero across many binades
	    {0.0, 1.0 / 24000.0, 4.0, 200000},            // stops at the track length
	    {0.0, 2.0 / 22050.0, 0.25, 100000},           // a step boundary, double speed
	    {1.5, 2.5 * 0x1p-52, kNever, 1000},           // c halfway between two ulps, x even
	    {1.5 + 0x1p-52, 2.5 * 0x1p-52, kNever, 1000}, // the same from an odd x
	    {1.5, 3.5 * 0x1p-52, kNever, 1000},           // halfway, odd lower neighbour
	    {0.001, 1.0 / 24000.0, kNever, 96000},        // binades where 1/24000 falls halfway
	    {1.0 - 0x1p-53, 1.0 / 48000.0, 1.0, 10},      // the binade edge as the target
	    {3.999, 1.0 / 3.0, 4.0, 100},                 // large steps
	    {1e-300, 1.0 / 24000.0, kNever, 5000},        // a tiny start
	    {2.0, 1e-20, kNever, 1000},                   // steps too small to move x
	    {0.5, 1.0 / 24000.0, 0.5, 1000},              // already there: nothing taken
	};
	for (const Case& k : fixed)
		expectSame (k);

	std::mt19937_64 rng (7);
	std::uniform_real_distribution<double> position (0.0, 4.0), beat (1.0, 200000.0), speed (0.25, 4.0);
	std::uniform_int_distribution<int64_t> count (0, 20000);
	for (int r = 0; r < 3000; ++r)
	{
		const double c = speed (rng) / beat (rng);
		const double x = r % 10 == 0 ? 0.0 : position (rng);
		const double until = r % 3 == 0 ? kNever : x + position (rng) * (r % 2 ? 0.01 : 1.0);
		expectSame ({x, c, until, count (rng)});
	}
}

} // namespace
