// SPDX-License-Identifier: GPL-3.0-or-later
// Loop starts, restarts and transport moves through the built bundle, as a musician plays them:
// every start sounds like a first start, every played sample was recorded, host jumps are faded,
// effect tails stay with their loop, and a relocated transport keeps the loop on the beat grid.
#include "host/plugininstance.h"
#include "tests/support/bundlerig.h"
#include "tests/support/testhome.h"

#include "params/paramids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using vamplet::host::PluginInstance;

namespace {

constexpr double kRate = 44100.0;
constexpr int kBlock = 256;
constexpr int64_t kBeat = 22050; // 120 BPM
constexpr int kFade = 441;

// Loop sizes as normalised values: a bar, half a bar, a quarter, a sixteenth.
constexpr double kBar = 0.1, kHalf = 0.3, kQuarter = 0.5, kSixteenth = 0.9;

// Input sample n of the stream the plug-in hears names its origin: n + 1 (exact in single
// precision for the lengths used here). Zero is memory that was never recorded.
float ramp (int64_t n)
{
	return static_cast<float> (n + 1);
}

// A host session: the plug-in, a transport whose song position the test moves, and the
// stream of input (the same on both sides) and left output samples with the song position
// each was played at.
class Session
{
public:
	explicit Session (std::function<float (int64_t)> signal = ramp) : signal_ (std::move (signal))
	{
		p = vamplet::test::startVamplet (kRate, kBlock);
	}

	// One block at the current song position; the song position advances while playing.
	void block (int n = kBlock)
	{
		auto& t = p->transport ();
		t.tempo = 120.0;
		t.playing = playing;
		t.samplePosition = song;
		t.ppqPosition = static_cast<double> (song) / kBeat;
		const int64_t first = static_cast<int64_t> (in.size ());
		for (int i = 0; i < n; ++i)
		{
			const float v = signal_ (first + i);
			p->input32 (0, 0)[i] = v;
			p->input32 (0, 1)[i] = v;
		}
		EXPECT_TRUE (p->processBlock (n));
		for (int i = 0; i < n; ++i)
		{
			in.push_back (p->input32 (0, 0)[i]);
			out.push_back (p->output32 (0, 0)[i]);
			songAt.push_back (song + (playing ? i : 0));
		}
		if (playing)
			song += n;
	}
	// Blocks until the song position reaches `target`.
	void until (int64_t target)
	{
		while (song < target)
			block (static_cast<int> (std::min<int64_t> (kBlock, target - song)));
	}
	void set (int id, double value)
	{
		p->setParameter (static_cast<Steinberg::Vst::ParamID> (id), value);
	}
	// Stream index of the sample played at song position s (the latest one).
	int64_t at (int64_t s) const
	{
		for (size_t i = songAt.size (); i-- > 0;)
			if (songAt[i] == s)
				return static_cast<int64_t> (i);
		return -1;
	}

	std::unique_ptr<PluginInstance> p;
	bool playing = true;
	int64_t song = 0;
	std::vector<float> in, out;
	std::vector<int64_t> songAt;

private:
	std::function<float (int64_t)> signal_;
};

// Block-aligned song position at or after `beats` beats.
int64_t blockAt (double beats)
{
	const int64_t s = static_cast<int64_t> (beats * kBeat);
	return (s + kBlock - 1) / kBlock * kBlock;
}

class LooperStarts : public ::testing::Test
{
protected:
	TestHome home;
};

} // namespace

// Loops switched on and off again and again: the first sample of every start is the live input
// (the start fade begins from it), whatever ran when the previous loop stopped and whatever was
// switched while no loop played.
TEST_F (LooperStarts, EveryRestartBeginsWithTheLiveInput)
{
	enum Toggle
	{
		kNothing,
		kEffect,
		kReverse
	};
	int restarts = 0, stale = 0;
	for (double size : {kBar, kHalf, kQuarter, kSixteenth})
		for (bool reverse : {false, true})
			for (Toggle toggle : {kNothing, kEffect, kReverse})
				for (bool fastSync : {false, true})
				{
					SCOPED_TRACE (testing::Message ()
					              << "size " << size << " reverse " << reverse << " toggle " << toggle
					              << " fast sync " << fastSync);
					Session s;
					ASSERT_TRUE (s.p);
					s.set (vamplet::kParamLoopSize, size);
					s.set (vamplet::kParamReverse, reverse);
					s.set (vamplet::kParamFastSync, fastSync);
					s.set (vamplet::kParamFxId, 6.0 / 7.0); // the reverb, when the effect is on
					bool reversed = reverse;
					for (int loop = 0; loop < 5; ++loop)
					{
						const int64_t on = blockAt (2.37 + 3.0 * loop);
						s.until (on);
						s.set (vamplet::kParamLoop, 1.0);
						const bool atOnce = fastSync && size == kSixteenth && !reversed;
						const int64_t start = atOnce ? on : (on + kBeat - 1) / kBeat * kBeat;
						s.until (blockAt (2.37 + 3.0 * loop + 1.6));
						s.set (vamplet::kParamLoop, 0.0);
						s.until (blockAt (2.37 + 3.0 * loop + 2.6));
						if (toggle == kEffect)
							s.set (vamplet::kParamFxOn, loop % 2 == 0);
						if (toggle == kReverse)
							s.set (vamplet::kParamReverse, reversed = !reversed);
						const int64_t n = s.at (start);
						ASSERT_GE (n, 0);
						++restarts;
						if (s.out[n] != s.in[n])
						{
							++stale;
							ADD_FAILURE () << "start at " << start << ": expected the live input "
							               << s.in[n] << ", got " << s.out[n];
						}
					}
				}
	EXPECT_EQ (stale, 0) << "of " << restarts << " restarts";
}

// Fast sync starts a loop shorter than a beat at once only when that loop plays forwards,
// whatever direction the loop before it had.
TEST_F (LooperStarts, FastSyncFollowsTheDirectionOfTheLoopBeingStarted)
{
	struct Case
	{
		bool previousReversed; // a reversed loop played before this one
		bool reverse;
		bool atOnce;
	};
	const Case cases[] = {
	    {false, true, false}, {true, false, true}, {true, true, false}, {false, false, true}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (testing::Message ()
		              << "previous reversed " << c.previousReversed << " reverse " << c.reverse);
		Session s;
		ASSERT_TRUE (s.p);
		s.set (vamplet::kParamFastSync, 1.0);
		if (c.previousReversed)
		{
			s.set (vamplet::kParamLoopSize, kQuarter);
			s.set (vamplet::kParamReverse, 1.0);
			s.until (blockAt (1.4));
			s.set (vamplet::kParamLoop, 1.0);
			s.until (blockAt (3.4));
			s.set (vamplet::kParamLoop, 0.0);
			s.until (blockAt (4.4));
		}
		s.set (vamplet::kParamLoopSize, kSixteenth);
		s.set (vamplet::kParamReverse, c.reverse);
		s.until (blockAt (5.37));
		const int64_t on = s.song;
		s.set (vamplet::kParamLoop, 1.0);
		s.until (blockAt (7.0));
		int64_t departure = -1;
		for (int64_t n = s.at (on); n < static_cast<int64_t> (s.out.size ()); ++n)
			if (s.out[n] != s.in[n])
			{
				departure = s.songAt[n];
				break;
			}
		// A loop started at once in phase plays the live input until its first wrap, which comes
		// before beat 6; a loop started on beat 6 departs from the input right after its first
		// sample, which is the live input.
		EXPECT_EQ (departure < 6 * kBeat, c.atOnce) << departure;
		if (!c.atOnce)
		{
			EXPECT_EQ (departure, 6 * kBeat + 1);
		}
	}
}

// Starts in phase with the grid that play backwards or faster than normal speed: every played
// sample is one the plug-in heard, at or before the moment it plays, never memory that was
// not recorded.
TEST_F (LooperStarts, InPhaseStartsThatReverseOrSpeedUpPlayOnlyRecordedAudio)
{
	enum Start
	{
		kOnTheBeat,
		kFastSync,
		kTransportStart
	};
	struct Case
	{
		const char* name;
		double size;
		bool reverse;
		bool doubleSpeed;
		Start how;
		int64_t length;
		bool reverseInFirstPass = false; // reverse switched on while the first pass is live
	};
	const Case cases[] = {
	    {"reversed bar on a bar line", kBar, true, false, kOnTheBeat, 4 * kBeat},
	    {"reversed half bar on a half-bar line", kHalf, true, false, kOnTheBeat, 2 * kBeat},
	    {"reversed bar in the middle of the bar", kBar, true, false, kOnTheBeat, 4 * kBeat},
	    {"double-speed bar on a bar line", kBar, false, true, kOnTheBeat, 4 * kBeat},
	    {"double-speed sixteenth by fast sync", kSixteenth, false, true, kFastSync, kBeat / 4},
	    {"reversed quarter at a transport start", kQuarter, true, false, kTransportStart, kBeat},
	    {"double-speed quarter at a transport start", kQuarter, false, true, kTransportStart, kBeat},
	    {"bar started on a bar line, reversed in its live first pass", kBar, false, false, kOnTheBeat,
	     4 * kBeat, true},
	    {"quarter reversed in its live first pass after a transport start", kQuarter, false, false,
	     kTransportStart, kBeat, true},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		Session s;
		ASSERT_TRUE (s.p);
		s.set (vamplet::kParamLoopSize, c.size);
		s.set (vamplet::kParamReverse, c.reverse);
		s.set (vamplet::kParamPitch, c.doubleSpeed ? 1.0 : 0.5);
		s.set (vamplet::kParamFreePitch, 1.0);
		s.set (vamplet::kParamFastSync, 1.0);
		int64_t start = 0;
		if (c.how == kTransportStart)
		{
			s.until (blockAt (6.3)); // something to capture, then the transport stops
			s.playing = false;
			s.block ();
			s.set (vamplet::kParamLoop, 1.0);
			s.block ();
			s.playing = true;
			// It starts again with the loop on: at the song start, or between two beats.
			s.song = c.reverseInFirstPass ? blockAt (0.3) : 0;
			start = s.song;
		}
		else
		{
			// A reversed bar started in the middle of the bar comes in at beat 14; the others at the
			// next bar line (beat 16), or at once for fast sync.
			const bool middle = std::string (c.name).find ("middle") != std::string::npos;
			const double on = c.how == kFastSync ? 14.37 : (middle ? 13.37 : 15.37);
			s.until (blockAt (on));
			s.set (vamplet::kParamLoop, 1.0);
			start = c.how == kFastSync ? s.song : (s.song + kBeat - 1) / kBeat * kBeat;
		}
		const int64_t startIndex = c.how == kTransportStart ? static_cast<int64_t> (s.in.size ()) : -1;
		if (c.reverseInFirstPass)
		{
			s.until (start + kBeat / 3);
			s.set (vamplet::kParamReverse, 1.0);
		}
		s.until (start + 3 * c.length + kFade);
		const int64_t first = startIndex >= 0 ? startIndex : s.at (start);
		ASSERT_GE (first, 0);
		// Memory never recorded holds 0; every input sample is at least 1, and none plays before
		// it is heard.
		int64_t played = 0, unrecorded = 0, looped = 0;
		for (int64_t n = first + kFade; n < first + 3 * c.length; ++n, ++played)
		{
			const float v = s.out[static_cast<size_t> (n)];
			if (!(v >= 1.0f && v <= s.in[static_cast<size_t> (n)]))
				++unrecorded;
			if (v != s.in[static_cast<size_t> (n)])
				++looped;
		}
		EXPECT_GT (looped, c.length); // the loop does play
		EXPECT_EQ (unrecorded, 0) << "of " << played << " samples";
	}
}

// A host that jumps while the loop plays moves the loop to the new position under a fade: the
// largest step of the output at the jump is no larger than the signal's own.
TEST_F (LooperStarts, HostJumpIsCoveredByAFade)
{
	// 1050 Hz: 42 samples a cycle, 525 cycles a beat, so the quarter loop itself is seamless.
	Session s ([] (int64_t n) {
		return static_cast<float> (0.5 * std::sin (2.0 * M_PI * 1050.0 * n / kRate));
	});
	ASSERT_TRUE (s.p);
	s.set (vamplet::kParamLoopSize, kQuarter);
	s.until (blockAt (1.4));
	s.set (vamplet::kParamLoop, 1.0);
	s.until (blockAt (4.3));
	const size_t jump = s.in.size ();
	s.song += 700 * 42 + 21; // the host relocates while rolling: half a cycle out of phase
	s.until (s.song + 2 * kBlock);
	double own = 0.0, step = 0.0;
	for (size_t n = 1; n < s.in.size (); ++n)
		own = std::max (own, std::fabs (static_cast<double> (s.in[n]) - s.in[n - 1]));
	for (size_t n = jump - kBlock; n < s.out.size (); ++n)
		step = std::max (step, std::fabs (static_cast<double> (s.out[n]) - s.out[n - 1]));
	EXPECT_LE (step, own);
}

// Reverb and delay tails belong to the loop that made them: a loop of silence after a loop of
// noise through the reverb, or a loop restarted by the transport after one through the delay,
// is silent.
TEST_F (LooperStarts, EffectTailsDoNotReturnAtTheNextLoop)
{
	struct Case
	{
		const char* name;
		int effect;
		bool transportRestart;
	};
	const Case cases[] = {
	    {"Reverb", 6, false}, {"Delay", 7, true}, {"Delay", 7, false}, {"Reverb", 6, true}};
	const int64_t silentFrom = blockAt (5.6); // stream index from which the input is silent
	for (const Case& c : cases)
	{
		SCOPED_TRACE (testing::Message ()
		              << c.name << (c.transportRestart ? " after a transport restart" : " after a gap"));
		Session s ([&] (int64_t n) {
			if (n >= silentFrom)
				return 0.0f;
			uint32_t h = static_cast<uint32_t> (n) * 2654435761u;
			h ^= h >> 15;
			return static_cast<float> (0.5 * (static_cast<double> (h & 0xffff) / 32768.0 - 1.0));
		});
		ASSERT_TRUE (s.p);
		s.set (vamplet::kParamLoopSize, kQuarter);
		s.set (vamplet::kParamFxOn, 1.0);
		s.set (vamplet::kParamFxId, c.effect / 7.0);
		s.set (vamplet::kParamFxParam, 0.9);
		s.set (vamplet::kParamDryWet, 1.0);
		s.until (blockAt (1.4));
		s.set (vamplet::kParamLoop, 1.0);
		s.until (silentFrom); // the noise loop through the effect
		if (c.transportRestart)
		{
			s.playing = false; // the transport stops with the loop on ...
			for (int i = 0; i < 40; ++i)
				s.block ();
			s.playing = true; // ... and starts again at the song start: the loop records silence afresh
			s.song = 0;
		}
		else
		{
			s.set (vamplet::kParamLoop, 0.0); // off, a gap of silence, then a loop of that silence
			s.until (silentFrom + 8 * kBeat);
			s.set (vamplet::kParamLoop, 1.0);
		}
		const size_t from = s.in.size ();
		s.until (s.song + 4 * kBeat);
		int64_t ghosts = 0;
		float peak = 0.0f;
		for (size_t n = from; n < s.out.size (); ++n)
		{
			peak = std::max (peak, std::fabs (s.out[n]));
			if (std::fabs (s.out[n]) > 1e-4f)
				++ghosts; // the filters' own noise floor lies far below
		}
		EXPECT_EQ (ghosts, 0) << "peak " << peak;
	}
}

// A host relocates while rolling by stopping and starting its transport somewhere between two
// beats: the loop is recorded afresh and its passes keep to the host's beat grid.
TEST_F (LooperStarts, RelocationWhileRollingKeepsTheLoopOnTheBeatGrid)
{
	Session s;
	ASSERT_TRUE (s.p);
	s.set (vamplet::kParamLoopSize, kQuarter);
	s.until (blockAt (1.4));
	s.set (vamplet::kParamLoop, 1.0);
	s.until (blockAt (4.2));
	s.playing = false;
	s.block ();
	s.playing = true;
	s.song = blockAt (10.3); // between two beats
	const size_t from = s.in.size ();
	s.until (s.song + 6 * kBeat);
	// Past the first two passes every loop wrap (where the ramp of the loop breaks) lies on a beat.
	int64_t wraps = 0, offGrid = 0, worst = 0;
	for (size_t n = from + 2 * kBeat; n < s.out.size (); ++n)
		if (s.out[n] - s.out[n - 1] != 1.0f && (n < 2 || s.out[n - 1] - s.out[n - 2] == 1.0f))
		{
			++wraps;
			const int64_t off = s.songAt[n] % kBeat;
			if (off != 0)
			{
				++offGrid;
				worst = std::max (worst, std::min (off, kBeat - off));
			}
		}
	EXPECT_GE (wraps, 3);
	EXPECT_EQ (offGrid, 0) << "up to " << worst << " samples off the beat";
}

// A host whose musical position is rounded to ticks of 1/1920 beat (while its sample position is
// exact) places a loop switched on before bar 2 exactly on the bar, whatever its period size and
// wherever its transport started: otherwise the loop's start moved by a few samples, a flam
// between takes.
TEST_F (LooperStarts, CoarseMusicalPositionDoesNotMoveTheBeatWithThePeriod)
{
	constexpr double kRate48 = 48000.0;
	constexpr int64_t kBeat48 = 24000; // 120 BPM
	constexpr int64_t kBar2 = 4 * kBeat48;
	for (int period : {32, 128, 256, 1024})
	{
		SCOPED_TRACE (testing::Message () << "period " << period);
		auto p = vamplet::test::startVamplet (kRate48, period);
		ASSERT_TRUE (p);
		p->setParameter (vamplet::kParamLoopSize, kQuarter);
		std::vector<float> in, out;
		const int64_t from = 12347; // the transport starts between ticks
		for (int64_t song = from; song < kBar2 + 2 * kBeat48; song += period)
		{
			if (song <= kBar2 - kBeat48 / 2 && song + period > kBar2 - kBeat48 / 2)
				p->setParameter (vamplet::kParamLoop, 1.0);
			auto& t = p->transport ();
			t.tempo = 120.0;
			t.playing = true;
			t.samplePosition = song;
			t.ppqPosition = std::round (static_cast<double> (song) / kBeat48 * 1920.0) / 1920.0;
			for (int i = 0; i < period; ++i)
				p->input32 (0, 0)[i] = p->input32 (0, 1)[i] = ramp (song + i);
			ASSERT_TRUE (p->processBlock (period));
			in.insert (in.end (), p->input32 (0, 0), p->input32 (0, 0) + period);
			out.insert (out.end (), p->output32 (0, 0), p->output32 (0, 0) + period);
		}
		// The start fade's first sample is still the input; the loop is heard from the next one.
		int64_t first = -1;
		for (size_t n = 0; n < out.size () && first < 0; ++n)
			if (out[n] != in[n])
				first = static_cast<int64_t> (n);
		EXPECT_EQ (from + first - 1, kBar2);
	}
}
