// SPDX-License-Identifier: GPL-3.0-or-later
// The allocation counter's self-check: a zero count proves nothing unless the counter sees
// ordinary allocations, from every thread, and only while counting.
#include "tests/support/alloc_counter.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

TEST (AllocationCounter, SeesAllocationsOnEveryThreadOnlyWhileCounting)
{
	{
		alloc_counter::Counting counting;
		auto probe = std::make_unique<std::vector<int>> (16);
		EXPECT_GE (counting.stop (), 2u) << "the vector and its storage";
	}
	{
		alloc_counter::Counting counting;
		std::thread other ([] { auto probe = std::make_unique<int> (1); });
		other.join ();
		EXPECT_GE (counting.stop (), 1u);
	}
	alloc_counter::reset ();
	auto unseen = std::make_unique<std::vector<int>> (16);
	EXPECT_EQ (alloc_counter::count (), 0u) << "counting is off outside a Counting scope";
	{
		alloc_counter::Counting counting;
		int onStack[4] = {1, 2, 3, 4};
		EXPECT_EQ (counting.stop (), 0u) << onStack[3];
	}
}
