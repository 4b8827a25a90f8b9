// SPDX-License-Identifier: GPL-3.0-or-later
// Watches what a stretch of code costs the process in real-time terms: heap allocations (every
// malloc-family call, operator new included, made anywhere in the process, loaded plug-ins too)
// and page faults of the calling thread. Allocation counting replaces malloc and needs the
// executable to be built without a sanitizer (a sanitizer brings its own allocator).
#pragma once

#include <cstdint>

namespace vamplet::soak {

struct RealtimeCost
{
	std::uint64_t allocations = 0;
	std::uint64_t pageFaults = 0;
};

// False in sanitizer builds, where allocations and page faults are not what they are in use.
bool realtimeWatchAvailable ();

// Counting starts at begin() and stops at end(), which returns what happened in between.
// One watched stretch at a time.
void beginWatch ();
RealtimeCost endWatch ();

// Resident memory of the process in bytes (from /proc/self/statm; allocates nothing).
std::uint64_t residentBytes ();

} // namespace vamplet::soak
