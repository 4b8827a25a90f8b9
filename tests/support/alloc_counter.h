// SPDX-License-Identifier: GPL-3.0-or-later
// Counts heap allocations made through the global operator new while counting is on. The
// operators are replaced in alloc_counter.cpp for the whole test executable that uses this, so
// allocations inside a loaded plug-in module and on other threads count too. A test proves that
// a real-time path allocates nothing with
//   alloc_counter::Counting counting;  ...path...  EXPECT_EQ (counting.stop (), 0u);
#pragma once

#include <cstddef>

namespace alloc_counter {

void setCounting (bool on);
std::size_t count ();
void reset ();

// Counts from construction to stop() (or destruction), starting from zero.
class Counting
{
public:
	Counting ()
	{
		reset ();
		setCounting (true);
	}
	~Counting () { setCounting (false); }
	Counting (const Counting&) = delete;
	Counting& operator= (const Counting&) = delete;

	// Stops counting and returns the allocations counted.
	std::size_t stop ()
	{
		setCounting (false);
		return count ();
	}
};

} // namespace alloc_counter
