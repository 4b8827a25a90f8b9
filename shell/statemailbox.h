// SPDX-License-Identifier: GPL-3.0-or-later
// The hand-over of parameter state between the host's main thread and the audio thread,
// without a lock on the audio side.
//
// StateMailbox carries a restored parameter set to the audio thread. The main thread may wait
// for a moment (while the audio thread applies a restore); the audio thread never waits: if the
// main thread is busy with the mailbox, it tries again next block.
//
// PublishedValues holds the engine's parameter values as the audio thread last left them, so
// the main thread can save them without touching the engine.
#pragma once

#include "params/paramids.h"
#include <atomic>
#include <cstdint>
#include <thread>

namespace vamplet {

class StateMailbox
{
public:
	// Main thread: replaces any values still waiting with these.
	void post (const double* values, int count)
	{
		lockFromEmptyOrReady ();
		for (int i = 0; i < count; ++i)
			slots[i] = values[i];
		slotCount = count;
		state.store (kReady, std::memory_order_release);
	}

	// Audio thread: copies the waiting values out, if any, and returns their count (0 when
	// none wait or the main thread holds the mailbox). With a count above 0 the mailbox stays
	// held until endTake, so a save in between sees neither the old state nor a half-applied one.
	int beginTake (double* values)
	{
		int expected = kReady;
		if (!state.compare_exchange_strong (expected, kReading, std::memory_order_acquire))
			return 0;
		const int count = slotCount;
		for (int i = 0; i < count; ++i)
			values[i] = slots[i];
		return count;
	}
	// Audio thread: the values taken are applied (and published).
	void endTake () { state.store (kEmpty, std::memory_order_release); }

	// Main thread: calls f (waiting values, count), with count 0 when none wait, while the audio
	// thread can neither take nor be half-way through applying a restore.
	template <typename F>
	void inspect (F f)
	{
		const bool ready = lockFromEmptyOrReady ();
		f (slots, ready ? slotCount : 0);
		state.store (ready ? kReady : kEmpty, std::memory_order_release);
	}

private:
	enum
	{
		kEmpty,
		kReady,
		kReading,
		kWriting
	};

	// Main thread: takes the mailbox for writing; true when values were waiting.
	bool lockFromEmptyOrReady ()
	{
		for (;;)
		{
			int expected = kEmpty;
			if (state.compare_exchange_weak (expected, kWriting, std::memory_order_acquire))
				return false;
			expected = kReady;
			if (state.compare_exchange_weak (expected, kWriting, std::memory_order_acquire))
				return true;
			std::this_thread::yield (); // the audio thread is applying; it is done within a block
		}
	}

	std::atomic<int> state {kEmpty};
	double slots[kNumEngineParams] {};
	int slotCount {0};
};

// One writer (the audio thread, or the main thread while no block is processed), one reader
// (the main thread), no lock: the writer marks a write under way with an odd sequence number,
// the reader retries until it read all values between two equal even numbers.
class PublishedValues
{
public:
	void publish (const double* values)
	{
		const uint32_t s = sequence.load (std::memory_order_relaxed);
		sequence.store (s + 1, std::memory_order_relaxed);
		std::atomic_thread_fence (std::memory_order_release);
		for (int i = 0; i < kNumEngineParams; ++i)
			slots[i].store (values[i], std::memory_order_relaxed);
		sequence.store (s + 2, std::memory_order_release);
	}

	void read (double* values) const
	{
		for (;;)
		{
			const uint32_t before = sequence.load (std::memory_order_acquire);
			if (before & 1u)
			{
				std::this_thread::yield ();
				continue;
			}
			for (int i = 0; i < kNumEngineParams; ++i)
				values[i] = slots[i].load (std::memory_order_relaxed);
			std::atomic_thread_fence (std::memory_order_acquire);
			if (sequence.load (std::memory_order_relaxed) == before)
				return;
		}
	}

private:
	std::atomic<uint32_t> sequence {0};
	std::atomic<double> slots[kNumEngineParams] {};
};

} // namespace vamplet
