// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/alloc_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// The counter only counts and publishes no other data, so relaxed atomics are enough.
std::atomic<bool> counting {false};
std::atomic<std::size_t> allocations {0};

void* allocate (std::size_t size) noexcept
{
	if (counting.load (std::memory_order_relaxed))
		allocations.fetch_add (1, std::memory_order_relaxed);
	// A zero size is raised to 1, so a successful zero-byte new still returns a distinct non-null
	// pointer instead of malloc(0)'s possible null.
	return std::malloc (size == 0 ? 1 : size);
}

void* allocateOrThrow (std::size_t size)
{
	// The throwing forms of new turn a null from malloc into std::bad_alloc.
	if (void* p = allocate (size))
		return p;
	throw std::bad_alloc ();
}

} // namespace

namespace alloc_counter {

void setCounting (bool on)
{
	counting.store (on, std::memory_order_relaxed);
}

std::size_t count ()
{
	return allocations.load (std::memory_order_relaxed);
}

void reset ()
{
	// Clears the count without changing whether counting is on.
	allocations.store (0, std::memory_order_relaxed);
}

} // namespace alloc_counter

// GCC cannot see that the deletes below pair with these replaced news.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new (std::size_t size)
{
	return allocateOrThrow (size);
}
void* operator new[] (std::size_t size)
{
	return allocateOrThrow (size);
}
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
	return allocate (size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
	return allocate (size);
}
// Every replaced new gets its memory from malloc, so each delete form, sized or not, frees it.
void operator delete (void* p) noexcept
{
	std::free (p);
}
void operator delete[] (void* p) noexcept
{
	std::free (p);
}
void operator delete (void* p, std::size_t) noexcept
{
	std::free (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
	std::free (p);
}
