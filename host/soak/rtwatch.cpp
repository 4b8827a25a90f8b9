// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/soak/rtwatch.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Set when the compiler reports AddressSanitizer or ThreadSanitizer; it drops the malloc
// replacements below and makes realtimeWatchAvailable return false.
#define VAMPLET_SOAK_SANITIZED 1
#endif

namespace {
// Shared by every thread that allocates: the flag gates counting, and the counter is read back
// only after the flag is cleared.
std::atomic<bool> counting {false};
std::atomic<std::uint64_t> allocations {0};
// A plain value written by beginWatch and read by endWatch; RUSAGE_THREAD reports the calling
// thread only, so the difference means something only when both run on the same thread.
std::uint64_t faultsAtBegin = 0;

std::uint64_t threadFaults ()
{
	rusage usage {};
	getrusage (RUSAGE_THREAD, &usage);
	// Minor and major faults are summed into one count.
	return static_cast<std::uint64_t> (usage.ru_minflt) + static_cast<std::uint64_t> (usage.ru_majflt);
}

inline void count ()
{
	if (counting.load (std::memory_order_relaxed))
		allocations.fetch_add (1, std::memory_order_relaxed);
}
} // namespace

#ifndef VAMPLET_SOAK_SANITIZED
// glibc's allocator under its own names; every malloc-family call of the process (the plug-in's
// too: the executable's definitions come first in symbol lookup) is counted on the way.
extern "C"
{
	void* __libc_malloc (std::size_t);
	void* __libc_calloc (std::size_t, std::size_t);
	void* __libc_realloc (void*, std::size_t);
	void* __libc_memalign (std::size_t, std::size_t);

	// Only calls that allocate are wrapped; free is not, so the result counts allocations made,
	// not memory still held.
	void* malloc (std::size_t n)
	{
		count ();
		return __libc_malloc (n);
	}
	void* calloc (std::size_t k, std::size_t n)
	{
		count ();
		return __libc_calloc (k, n);
	}
	void* realloc (void* p, std::size_t n)
	{
		count ();
		return __libc_realloc (p, n);
	}
	void* aligned_alloc (std::size_t alignment, std::size_t n)
	{
		count ();
		return __libc_memalign (alignment, n);
	}
	void* memalign (std::size_t alignment, std::size_t n)
	{
		count ();
		return __libc_memalign (alignment, n);
	}
	int posix_memalign (void** p, std::size_t alignment, std::size_t n)
	{
		count ();
		*p = __libc_memalign (alignment, n);
		return *p ? 0 : 12; // ENOMEM
	}
}
#endif

namespace vamplet::soak {

bool realtimeWatchAvailable ()
{
#ifdef VAMPLET_SOAK_SANITIZED
	return false;
#else
	return true;
#endif
}

void beginWatch ()
{
	allocations.store (0, std::memory_order_relaxed);
	faultsAtBegin = threadFaults ();
	counting.store (true, std::memory_order_relaxed);
}

RealtimeCost endWatch ()
{
	counting.store (false, std::memory_order_relaxed);
	RealtimeCost cost;
	cost.pageFaults = threadFaults () - faultsAtBegin;
	cost.allocations = allocations.load (std::memory_order_relaxed);
	return cost;
}

std::uint64_t residentBytes ()
{
	char text[128] = {};
	const int fd = open ("/proc/self/statm", O_RDONLY);
	if (fd < 0)
		return 0;
	// At most 127 bytes are read, so the zeroed buffer always stays NUL-terminated for strtoull.
	const ssize_t got = read (fd, text, sizeof (text) - 1);
	close (fd);
	if (got <= 0)
		return 0;
	// "size resident shared ...", in pages.
	char* end = nullptr;
	// The first field, the total size, is parsed only to move end past it; the second is the
	// resident page count. Example: 2500 resident pages of 4096 bytes give 10240000 bytes.
	std::strtoull (text, &end, 10);
	const std::uint64_t pages = std::strtoull (end, nullptr, 10);
	return pages * static_cast<std::uint64_t> (sysconf (_SC_PAGESIZE));
}

} // namespace vamplet::soak
