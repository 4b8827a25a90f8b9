// SPDX-License-Identifier: GPL-3.0-or-later
// The audio thread allocates nothing and takes no page fault: count heap allocations and minor
// faults while the engine renders a long stretch with loop starts, stops, changes, jumps and
// tempo changes.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <sys/resource.h>
#include <vector>

#include "engine/vampletfx.h"
#include "tests/support/alloc_counter.h"

namespace {

// Renders a long stretch with loop starts, stops, changes, jumps and tempo changes through every
// loop effect; `process(fx, in, out)` makes each engine call, so a test can bracket it. Marks the
// effects heard in effectsRan.
template <typename Process>
long renderWithLoopChanges (vamplet::VampletFX& fx, Process process,
                            bool (&effectsRan)[vamplet::kNumLoopEffects])
{
	constexpr int kBlock = 256;
	std::vector<float> inL (kBlock), inR (kBlock), outL (kBlock), outR (kBlock);
	float* in[2] = {inL.data (), inR.data ()};
	float* out[2] = {outL.data (), outR.data ()};
	std::vector<int8_t> scope (vamplet::VampletFX::kScopeSize);

	// Parameter changes cycled through while rendering: {id, value}. The loop plays through each
	// of the eight effects (parameter 5 = k / 7), at double speed for the bit reducer.
	const double changes[][2] = {
	    {0, 1.0}, {1, 0.4},     {4, 1.0}, {5, 0.0},     {6, 0.3}, {5, 1 / 7.0}, {2, 1.0}, {5, 2 / 7.0},
	    {2, 0.5}, {5, 3 / 7.0}, {3, 1.0}, {5, 4 / 7.0}, {7, 0.6}, {5, 5 / 7.0}, {6, 0.9}, {5, 6 / 7.0},
	    {3, 0.0}, {5, 1.0},     {1, 0.8}, {0, 0.0},     {0, 1.0}, {2, 0.9},     {8, 0.0}, {12, 1.0},
	    {1, 0.0}, {13, 0.0},    {0, 0.0}, {1, 1.0},     {0, 1.0}, {6, 0.3},     {7, 0.2}, {4, 0.0}};
	const int numChanges = static_cast<int> (sizeof (changes) / sizeof (changes[0]));

	long blocksRun = 0;
	int64_t pos = 0;
	double bpm = 120.0;
	for (int b = 0; b < 4000; ++b)
	{
		for (int i = 0; i < kBlock; ++i)
		{
			inL[i] = static_cast<float> ((pos + i) % 1000) / 1000.0f;
			inR[i] = -inL[i];
		}
		if (b % 37 == 0)
			fx.setParameter (static_cast<int> (changes[(b / 37) % numChanges][0]),
			                 changes[(b / 37) % numChanges][1]);
		if (b == 1500)
			pos += 88200; // host jump
		if (b == 2500)
			bpm = 133.0;                               // tempo change
		const bool playing = !(b >= 3000 && b < 3100); // transport stop and restart
		vamplet::HostTimeInfo t;
		t.playing = playing;
		t.tempo = bpm;
		t.sampleRate = 44100;
		t.ppqPosValid = true;
		t.ppqPos = pos * bpm / (60.0 * 44100);
		t.samplePos = pos;
		fx.setHostTime (t);
		process (fx, in, out);
		if (b % 4 == 0)
			fx.readScope (scope.data (), static_cast<int> (scope.size ()));
		if (playing)
			pos += kBlock;
		if (playing && fx.view ().loopSounds && fx.view ().slot.fxOn)
			effectsRan[fx.view ().slot.fxId] = true;
		++blocksRun;
	}
	return blocksRun;
}

long minorFaults ()
{
	rusage usage {};
	getrusage (RUSAGE_THREAD, &usage);
	return usage.ru_minflt;
}

void plainProcess (vamplet::VampletFX& fx, float** in, float** out)
{
	fx.process (in, out, 256);
}

} // namespace

TEST (EngineAllocation, ProcessAllocatesNothingDuringALongRenderWithLoopChanges)
{
	vamplet::VampletFX fx;
	fx.resume (44100, 256);
	bool effectsRan[vamplet::kNumLoopEffects] = {};
	alloc_counter::reset ();
	const long blocksRun = renderWithLoopChanges (
	    fx,
	    [] (vamplet::VampletFX& f, float** in, float** out) {
		    alloc_counter::setCounting (true);
		    f.process (in, out, 256);
		    alloc_counter::setCounting (false);
	    },
	    effectsRan);
	EXPECT_EQ (alloc_counter::count (), 0u);
	EXPECT_EQ (blocksRun, 4000);
	EXPECT_GT (fx.view ().recordIndex, 0); // loops did play
	for (int k = 0; k < vamplet::kNumLoopEffects; ++k)
		EXPECT_TRUE (effectsRan[k]) << "effect " << k;
}

TEST (EngineAllocation, ProcessTakesNoPageFaultAfterActivation)
{
	// A first engine runs the render so the code and this thread's stack are in memory; a second
	// one, freshly activated, then renders the same and its process calls find every page present
	// (a first touch on the audio thread is a page fault, and hundreds of them drop out a block).
	bool effectsRan[vamplet::kNumLoopEffects] = {};
	{
		vamplet::VampletFX warm;
		warm.resume (44100, 256);
		renderWithLoopChanges (warm, plainProcess, effectsRan);
	}
	vamplet::VampletFX fx;
	fx.resume (44100, 256);
	long faults = 0;
	renderWithLoopChanges (
	    fx,
	    [&] (vamplet::VampletFX& f, float** in, float** out) {
		    const long before = minorFaults ();
		    f.process (in, out, 256);
		    faults += minorFaults () - before;
	    },
	    effectsRan);
	EXPECT_EQ (faults, 0);
}
