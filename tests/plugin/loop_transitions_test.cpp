// SPDX-License-Identifier: GPL-3.0-or-later
// Loop transitions through the built bundle, as a musician hears them: loops armed before the
// transport runs, loops across transport stops and tempo changes, pitch, effect and bypass
// switches, and events placed at their own sample. Two kinds of input show the faults: a ramp
// whose samples name their origin (so every played sample can be traced to the recorded stream)
// and a tone whose largest sample-to-sample step bounds every step a clean transition makes.
#include "host/plugininstance.h"
#include "params/paramids.h"
#include "tests/support/bundlerig.h"
#include "tests/support/testhome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using vamplet::host::PluginInstance;
using namespace vamplet;

namespace {

constexpr double kRate = 44100.0;
constexpr int kBlock = 256;
constexpr int64_t kBeat = 22050; // 120 BPM at 44.1 kHz
constexpr int64_t kBarLength = 4 * kBeat;
constexpr int kFade = 441; // the 10 ms de-click fade
constexpr int kLoopNote = 36;

// Loop sizes and effects as normalised values.
constexpr double kBar = 0.1, kHalf = 0.3, kQuarter = 0.5, kEighth = 0.7, kSixteenth = 0.9;
constexpr double kBitReducer = 1.0 / 7.0, kHipass = 3.0 / 7.0, kPhaser = 4.0 / 7.0;

// Sample n of the stream names its origin: n + 1, exact in single precision for these lengths.
// An output of 0 is memory that was never recorded.
float ramp (int64_t n)
{
	return static_cast<float> (n + 1);
}

// 1050 Hz at half scale: 42 samples a cycle and 525 cycles a beat, so a loop of a quarter, half or
// whole bar repeats (forwards or backwards) without a step of its own. Every step larger than the
// tone's own is a transition the plug-in made audible.
float tone (int64_t n)
{
	return static_cast<float> (0.5 * std::sin (2.0 * M_PI * 1050.0 * static_cast<double> (n) / kRate));
}

// Deterministic white noise at the given level.
std::function<float (int64_t)> noise (double level)
{
	return [level] (int64_t n) {
		uint32_t h = static_cast<uint32_t> (n) * 2654435761u;
		h ^= h >> 15;
		h *= 2246822519u;
		h ^= h >> 13;
		return static_cast<float> (level * (static_cast<double> (h & 0xffff) / 32768.0 - 1.0));
	};
}

// The largest |v[n] - v[n - 1]| for n in [from, to).
double maxStep (const std::vector<float>& v, size_t from, size_t to)
{
	double step = 0.0;
	for (size_t n = std::max<size_t> (from, 1); n < std::min (to, v.size ()); ++n)
		step = std::max (step, std::fabs (static_cast<double> (v[n]) - v[n - 1]));
	return step;
}

// The first block start at or after `from` (itself a block start) whose stream samples `a` and `b`
// after it both lie near a crest of the tone, so a jump to or from silence there is nearly half
// the scale.
int64_t crestBlock (int64_t from, int a, int b)
{
	for (int64_t at = from;; at += kBlock)
		if (std::fabs (tone (at + a)) > 0.45f && std::fabs (tone (at + b)) > 0.45f)
			return at;
}

// The tone's own largest step.
double toneStep ()
{
	std::vector<float> v;
	for (int64_t n = 0; n < 2 * kBeat; ++n)
		v.push_back (tone (n));
	return maxStep (v, 1, v.size ());
}

// The longest run of exact zeros in [from, to).
int64_t longestSilence (const std::vector<float>& v, size_t from, size_t to)
{
	int64_t run = 0, longest = 0;
	for (size_t n = from; n < std::min (to, v.size ()); ++n)
	{
		run = v[n] == 0.0f ? run + 1 : 0;
		longest = std::max (longest, run);
	}
	return longest;
}

// A host session: the plug-in, a transport the test moves, changes and notes placed at song
// positions, and the stream of input and output samples with the song position of each. Both
// inputs carry the signal unless the right one is given its own.
// The musical position follows the sample position at the tempo in force, as hosts derive it.
class Session
{
public:
	explicit Session (std::function<float (int64_t)> signal = ramp, double rate = kRate,
	                  int maxBlock = kBlock)
	: rate_ (rate), signal_ (std::move (signal))
	{
		p = test::startVamplet (rate, maxBlock);
		if (p)
			p->setProcessFunction (&Session::process, this);
	}
	Session (const Session&) = delete;
	Session& operator= (const Session&) = delete;

	double beat () const { return 60.0 * rate_ / tempo_; }

	// One block at the current song position; the song position advances while playing.
	void block (int n)
	{
		auto& t = p->transport ();
		t.tempo = tempo_;
		t.playing = playing;
		t.samplePosition = song;
		t.ppqPosition = ppqAt (song);
		if (playing)
			for (const Change& c : changes_)
				if (c.song >= song && c.song < song + n)
				{
					const int offset = static_cast<int> (c.song - song);
					if (c.kind == Change::kParam)
						p->setParameter (static_cast<Steinberg::Vst::ParamID> (c.id), c.value, offset);
					else if (c.kind == Change::kNoteOn)
						p->noteOn (c.id, 1.0f, offset);
					else
						p->noteOff (c.id, 0.0f, offset);
				}
		const int64_t first = static_cast<int64_t> (in.size ());
		for (int i = 0; i < n; ++i)
		{
			const float v = signal_ (first + i);
			p->input32 (0, 0)[i] = v;
			p->input32 (0, 1)[i] = right ? right (first + i) : v;
		}
		EXPECT_TRUE (p->processBlock (n));
		for (int i = 0; i < n; ++i)
		{
			in.push_back (p->input32 (0, 0)[i]);
			out.push_back (p->output32 (0, 0)[i]);
			outRight.push_back (p->output32 (0, 1)[i]);
			songAt.push_back (song + (playing ? i : 0));
		}
		if (playing)
			song += n;
	}
	// Blocks of `blockLength` (the last one cut short) until the song position reaches `target`.
	void until (int64_t target)
	{
		while (song < target)
			block (static_cast<int> (std::min<int64_t> (blockLength, target - song)));
	}
	// Blocks with the transport stopped.
	void stopped (int blocks)
	{
		playing = false;
		for (int i = 0; i < blocks; ++i)
			block (blockLength);
		playing = true;
	}
	// The host moves the song position (at the tempo in force).
	void relocate (int64_t position)
	{
		song = position;
		anchorSong_ = position;
		anchorPpq_ = static_cast<double> (position) / beat ();
	}
	// A new tempo from the current song position on.
	void setTempo (double bpm)
	{
		anchorPpq_ = ppqAt (song);
		anchorSong_ = song;
		tempo_ = bpm;
	}
	// A change for the next block, at its first sample.
	void set (int id, double value)
	{
		p->setParameter (static_cast<Steinberg::Vst::ParamID> (id), value);
	}
	// A change or a note at a song position (while playing).
	void setAt (int64_t position, int id, double value)
	{
		changes_.push_back ({position, Change::kParam, id, value});
	}
	void noteAt (int64_t position, bool on, int pitch = kLoopNote)
	{
		changes_.push_back ({position, on ? Change::kNoteOn : Change::kNoteOff, pitch, 0.0});
	}
	// Stream index of the sample played at song position s (the latest one), or -1.
	int64_t at (int64_t s) const
	{
		for (size_t i = songAt.size (); i-- > 0;)
			if (songAt[i] == s)
				return static_cast<int64_t> (i);
		return -1;
	}
	// Song position of the musical position `ppq` (at the tempo in force since the last anchor).
	double songOf (double ppq) const
	{
		return static_cast<double> (anchorSong_) + (ppq - anchorPpq_) * beat ();
	}

	std::unique_ptr<PluginInstance> p;
	bool playing = true;
	bool outputs = true; // false: blocks go to the plug-in without an output bus
	int blockLength = kBlock;
	int64_t song = 0;
	std::function<float (int64_t)> right; // the right input's own signal, if any
	std::vector<float> in, out;           // the left input and output
	std::vector<float> outRight;
	std::vector<int64_t> songAt;

private:
	struct Change
	{
		int64_t song;
		enum Kind
		{
			kParam,
			kNoteOn,
			kNoteOff
		} kind;
		int id;
		double value;
	};

	double ppqAt (int64_t position) const
	{
		return anchorPpq_ + static_cast<double> (position - anchorSong_) * tempo_ / (60.0 * rate_);
	}

	static Steinberg::tresult process (Steinberg::Vst::IAudioProcessor& processor,
	                                   Steinberg::Vst::ProcessData& data, void* user)
	{
		if (static_cast<Session*> (user)->outputs)
			return processor.process (data);
		Steinberg::Vst::ProcessData without = data;
		without.numOutputs = 0;
		without.outputs = nullptr;
		return processor.process (without);
	}

	double rate_;
	double tempo_ = 120.0;
	int64_t anchorSong_ = 0;
	double anchorPpq_ = 0.0;
	std::function<float (int64_t)> signal_;
	std::vector<Change> changes_;
};

// Block-aligned song position at or after `beats` beats (120 BPM, 44.1 kHz).
int64_t blockAt (double beats)
{
	const int64_t s = static_cast<int64_t> (beats * kBeat);
	return (s + kBlock - 1) / kBlock * kBlock;
}

// Ramp outputs in [from, to) that are no recorded input: 0 (never recorded), or a sample not yet
// heard.
int64_t unrecorded (const Session& s, size_t from, size_t to)
{
	int64_t bad = 0;
	for (size_t n = from; n < std::min (to, s.out.size ()); ++n)
		if (!(s.out[n] >= 1.0f && s.out[n] <= s.in[n]))
			++bad;
	return bad;
}

class LoopTransitions : public ::testing::Test
{
protected:
	TestHome home;
	const double own = toneStep ();
	const double allowed = 1.05 * own; // room for a crossfade's blend
};

} // namespace

// Fails as: a reversed loop armed before pressing play comes in as bars of silence.
TEST_F (LoopTransitions, ReversedLoopArmedBeforeTheTransportStartsIsNeverSilent)
{
	for (double size : {kQuarter, kBar})
		for (bool whileStopped : {true, false})
			for (bool useRamp : {true, false})
			{
				SCOPED_TRACE (testing::Message ()
				              << (size == kBar ? "bar" : "quarter")
				              << (whileStopped ? ", armed while stopped" : ", armed in the first block")
				              << (useRamp ? ", ramp" : ", tone"));
				Session s (useRamp ? ramp : tone);
				ASSERT_TRUE (s.p);
				s.set (kParamLoopSize, size);
				s.set (kParamReverse, 1.0);
				s.set (kParamLoop, 1.0);
				if (whileStopped)
					s.stopped (4);
				const size_t first = s.out.size ();
				s.relocate (0);
				s.until (4 * kBarLength);
				EXPECT_LE (longestSilence (s.out, first, s.out.size ()), kFade);
				if (useRamp)
				{
					EXPECT_EQ (unrecorded (s, first, s.out.size ()), 0)
					    << "of " << s.out.size () - first;
				}
			}
}

// Fails as: a reversed bar switched on in the middle of a bar drops out or clicks.
TEST_F (LoopTransitions, ReversedBarSwitchedOnMidBarPlaysWithoutGapsOrClicks)
{
	for (double on : {5.5, 1.5})
	{
		SCOPED_TRACE (testing::Message () << "switched on at beat " << on);
		Session s (tone);
		ASSERT_TRUE (s.p);
		s.set (kParamLoopSize, kBar);
		s.set (kParamReverse, 1.0);
		s.until (blockAt (on));
		const size_t from = s.out.size ();
		s.set (kParamLoop, 1.0);
		s.until (s.song + 3 * kBarLength);
		EXPECT_LE (longestSilence (s.out, from, s.out.size ()), kFade);
		EXPECT_LE (maxStep (s.out, from, s.out.size ()), allowed) << "the tone's own step " << own;
	}
}

// Fails as: pressing play with the loop on drops the output from the live input to silence.
TEST_F (LoopTransitions, TransportStartWithTheLoopOnDoesNotDropToSilence)
{
	Session s (tone);
	ASSERT_TRUE (s.p);
	s.set (kParamLoopSize, kQuarter);
	s.until (blockAt (2.3));
	s.set (kParamLoop, 1.0);
	// Stopped until the live input is at a crest of the tone.
	const int64_t stop = static_cast<int64_t> (s.out.size ());
	s.stopped (static_cast<int> ((crestBlock (stop + kBlock, -1, 0) - stop) / kBlock));
	const size_t start = s.out.size ();
	s.relocate (0);
	s.until (2 * kBeat);
	EXPECT_LE (maxStep (s.out, start - kBlock, s.out.size ()), allowed)
	    << "the tone's own step " << own << "; live input " << s.out[start - 1] << " then "
	    << s.out[start] << ", " << s.out[start + 1];
}

// Fails as: the first backwards wrap of a reversed loop after the transport restarts clicks.
TEST_F (LoopTransitions, FirstReversedWrapAfterATransportRestartIsFaded)
{
	for (double restartAt : {0.0, 2.3, 9.7})
	{
		SCOPED_TRACE (testing::Message () << "restart at beat " << restartAt);
		Session s (tone);
		ASSERT_TRUE (s.p);
		s.set (kParamLoopSize, kQuarter);
		s.set (kParamReverse, 1.0);
		s.until (blockAt (1.4));
		s.set (kParamLoop, 1.0);
		s.until (blockAt (6.2));
		s.stopped (26);
		s.relocate (blockAt (restartAt));
		// The restart itself is the previous test's subject; from its fade on, every wrap is smooth.
		const size_t from = s.out.size () + kFade;
		s.until (s.song + 3 * kBeat);
		EXPECT_LE (maxStep (s.out, from, s.out.size ()), allowed) << "the tone's own step " << own;
	}
}

// Fails as: a loop taken just after a transport restart clicks where pre-stop audio meets the new.
TEST_F (LoopTransitions, LoopTakenAcrossATransportStopPlaysWithoutClicks)
{
	Session s (tone);
	ASSERT_TRUE (s.p);
	s.set (kParamLoopSize, kBar);
	s.until (blockAt (6.3));
	// 26 blocks of 256 samples are 20 samples past a whole number of the tone's cycles: the tone
	// heard after the stop is nearly opposite in phase to the tone recorded before it.
	s.stopped (26);
	s.relocate (blockAt (9.3));
	s.until (blockAt (9.6));
	const size_t from = s.out.size ();
	s.set (kParamLoop, 1.0);
	s.until (s.song + 3 * kBarLength);
	EXPECT_LE (maxStep (s.out, from, s.out.size ()), allowed) << "the tone's own step " << own;
}

// Fails as: raising the pitch in a loop's live first pass plays seconds-old audio from an earlier loop.
TEST_F (LoopTransitions, PitchRaisedInTheLiveFirstPassPlaysOnlyTheLoopsOwnAudio)
{
	Session s;
	ASSERT_TRUE (s.p);
	s.set (kParamLoopSize, kBar);
	s.set (kParamFreePitch, 1.0);
	// An earlier loop leaves its audio in the loop memory.
	s.until (blockAt (1.4));
	s.set (kParamLoop, 1.0);
	s.until (blockAt (7.4));
	s.set (kParamLoop, 0.0);
	s.until (blockAt (13.5));
	s.set (kParamLoop, 1.0); // on beat 14, two beats into its bar: two beats of live first pass
	s.until (blockAt (14.25));
	s.set (kParamPitch, 1.0); // twice the speed, early in the live pass
	s.until (22 * kBeat);
	const int64_t start = s.at (14 * kBeat);
	ASSERT_GE (start, 0);
	int64_t old = 0, bad = 0;
	float oldest = s.in.back ();
	for (size_t n = static_cast<size_t> (start); n < s.out.size (); ++n)
	{
		const float v = s.out[n];
		if (!(v >= 1.0f && v <= s.in[n]))
			++bad;
		else if (v - 1.0f < static_cast<float> (start - 2 * kBarLength))
			++old;
		oldest = std::min (oldest, v);
	}
	EXPECT_EQ (bad, 0) << "samples never recorded or not yet heard";
	EXPECT_EQ (old, 0) << "samples older than the loop's two bars; the oldest is stream sample "
	                   << oldest - 1.0f << ", the loop starts at " << start;
}

// Fails as: a quiet loop through an effect starts with a burst left in it by a loud loop long before.
TEST_F (LoopTransitions, EffectMemoryDoesNotCarryIntoTheNextLoop)
{
	struct Case
	{
		const char* name;
		double effect;
		double param;
	};
	// The bit reducer holds 13 samples at 0.6; the quiet loop starts 3 beats into its bar, 6 samples
	// past a multiple of 13, so its first samples come from the index the reducer held last.
	const Case cases[] = {
	    {"Hipass", kHipass, 0.6}, {"Phaser", kPhaser, 0.8}, {"Bit Reducer", kBitReducer, 0.6}};
	const int64_t quietFrom =
	    blockAt (8.0); // stream index: loud until beat 5, silent, quiet from beat 8
	const auto loud = noise (0.8), quiet = noise (0.05);
	auto signal = [&] (int64_t n) {
		if (n < blockAt (5.0))
			return loud (n);
		return n < quietFrom ? 0.0f : quiet (n);
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		std::vector<float> heard[2];
		for (bool loudLoopFirst : {true, false})
		{
			Session s (signal);
			ASSERT_TRUE (s.p);
			s.set (kParamLoopSize, kBar);
			s.set (kParamFxOn, 1.0);
			s.set (kParamFxId, c.effect);
			s.set (kParamFxParam, c.param);
			s.set (kParamDryWet, 1.0);
			if (loudLoopFirst)
			{
				s.until (blockAt (1.4));
				s.set (kParamLoop, 1.0);
				s.until (blockAt (4.4));
				s.set (kParamLoop, 0.0);
			}
			s.until (blockAt (10.4));
			s.set (kParamLoop, 1.0);
			s.until (12 * kBeat);
			const int64_t start = s.at (11 * kBeat);
			ASSERT_GE (start, 0);
			heard[loudLoopFirst] =
			    std::vector<float> (s.out.begin () + start, s.out.begin () + start + 2000);
		}
		int64_t differ = 0, first = -1;
		double worst = 0.0;
		for (size_t n = 0; n < 2000; ++n)
		{
			const double d = std::fabs (static_cast<double> (heard[1][n]) - heard[0][n]);
			if (d > 1e-6)
			{
				++differ;
				first = first < 0 ? static_cast<int64_t> (n) : first;
			}
			worst = std::max (worst, d);
		}
		EXPECT_EQ (differ, 0) << "first at " << first << ", largest difference " << worst;
	}
}

// Fails as: an effect switched on exactly on a beat comes in with a click.
TEST_F (LoopTransitions, EffectSwitchedOnOnABeatIsFaded)
{
	struct Case
	{
		const char* name;
		int64_t at;          // song position of the switch
		bool blockOnTheBeat; // a block starts there
	};
	const Case cases[] = {
	    {"a block starting on the beat", 7 * kBeat, true},
	    {"inside a block, on the beat", 9 * kBeat, false}, // 50 samples into a block of 256
	    {"inside a block, a sample after the beat", 9 * kBeat + 1, false},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		// The tone ten samples on: a beat falls on its crest, not on a zero crossing where any switch
		// would pass unheard.
		Session s ([] (int64_t n) { return tone (n + 10); });
		ASSERT_TRUE (s.p);
		s.set (kParamLoopSize, kHalf);
		s.set (kParamFxId, kPhaser);
		s.set (kParamFxParam, 0.5);
		s.set (kParamDryWet, 1.0);
		s.until (blockAt (1.4));
		s.set (kParamLoop, 1.0);
		s.setAt (c.at, kParamFxOn, 1.0);
		if (c.blockOnTheBeat)
			s.until (c.at);
		s.until (c.at + 2 * kBeat);
		const int64_t n = s.at (c.at);
		ASSERT_GE (n, 0);
		const double steady = maxStep (s.out, n + kBeat, n + 2 * kBeat);
		const double step = maxStep (s.out, n - kBlock, n + 4 * kFade);
		EXPECT_LE (step, 1.05 * std::max (own, steady))
		    << "own step " << own << ", with the effect " << steady;
	}
}

// Fails as: blocks without an output bus (some hosts send them) move the loop start to a later beat.
TEST_F (LoopTransitions, BlocksWithoutOutputsKeepTheLoopOnItsBeat)
{
	std::vector<float> heard[2];
	for (bool gap : {false, true})
	{
		Session s;
		ASSERT_TRUE (s.p);
		s.set (kParamLoopSize, kQuarter);
		s.until (blockAt (1.4));
		s.set (kParamLoop, 1.0);
		s.until (blockAt (2.0) - 3 * kBlock);
		s.outputs = !gap; // six blocks around beat 2 without an output bus
		s.until (blockAt (2.0) + 3 * kBlock);
		s.outputs = true;
		s.until (5 * kBeat);
		heard[gap] = s.out;
	}
	const size_t from = static_cast<size_t> (blockAt (2.0) + 3 * kBlock);
	int64_t differ = 0;
	for (size_t n = from; n < heard[0].size (); ++n)
		differ += heard[0][n] != heard[1][n];
	// The first sample from `after` on where the output is not the input: the loop has taken over.
	auto departure = [] (const std::vector<float>& out, size_t after) {
		for (size_t n = after; n < out.size (); ++n)
			if (out[n] != ramp (static_cast<int64_t> (n)))
				return static_cast<int64_t> (n);
		return int64_t (-1);
	};
	EXPECT_EQ (differ, 0) << "after the blocks without outputs the loop is first heard at sample "
	                      << departure (heard[1], from) << "; with outputs it starts at sample "
	                      << departure (heard[0], static_cast<size_t> (blockAt (1.4))) << " (beat "
	                      << kBeat << " * 2 + 1)";
}

// Fails as: a short reversed loop drifts off the beat, a sample every pass.
TEST_F (LoopTransitions, ReversedPassesAreExactlyOneLoopLong)
{
	// At 48 kHz and 120 BPM a beat is 24 000 samples: a sixteenth of a bar 6 000, a thirty-second
	// 3 000, both whole.
	constexpr double rate = 48000.0;
	constexpr int64_t beat = 24000;
	struct Case
	{
		double size;
		int64_t length;
	};
	for (const Case& c : {Case {kSixteenth, 6000}, Case {1.0, 3000}})
	{
		SCOPED_TRACE (testing::Message () << "loop of " << c.length << " samples");
		Session s (ramp, rate);
		ASSERT_TRUE (s.p);
		s.set (kParamLoopSize, c.size);
		s.set (kParamReverse, 1.0);
		s.until (static_cast<int64_t> (1.4 * beat) / kBlock * kBlock);
		s.set (kParamLoop, 1.0);
		s.until (2 * beat + 4 * 4 * beat + kBlock);
		const int64_t start = s.at (2 * beat); // the loop starts on beat 2
		ASSERT_GE (start, 0);
		// Within a backwards pass out[n] + n is constant; from one pass to the next it grows by the
		// pass length. Steady samples (a step of exactly -1 either side) give each pass's constant.
		std::vector<double> passes;
		for (size_t n = static_cast<size_t> (start) + 1; n + 1 < s.out.size (); ++n)
			if (s.out[n] - s.out[n - 1] == -1.0f && s.out[n + 1] - s.out[n] == -1.0f)
			{
				const double k = static_cast<double> (s.out[n]) + static_cast<double> (n);
				if (passes.empty () || k != passes.back ())
					passes.push_back (k);
			}
		ASSERT_GE (passes.size (), static_cast<size_t> (16 * beat / c.length - 2));
		int64_t wrong = 0;
		double shortest = 1e9, longest = 0.0;
		for (size_t i = 2; i < passes.size (); ++i)
		{
			const double pass = passes[i] - passes[i - 1];
			shortest = std::min (shortest, pass);
			longest = std::max (longest, pass);
			wrong += pass != static_cast<double> (c.length);
		}
		EXPECT_EQ (wrong, 0) << "of " << passes.size () - 2 << " passes; lengths " << shortest << " to "
		                     << longest;
		// Whole loop lengths on from the first pass, the last one begins where the grid puts it.
		const double drift =
		    passes.back () - passes[1] -
		    static_cast<double> (c.length) *
		        std::round ((passes.back () - passes[1]) / static_cast<double> (c.length));
		EXPECT_LE (std::fabs (drift), 1.0) << "samples off the grid after 4 bars";
	}
}

// Fails as: after a tempo change the loop keeps its old length and drifts against the new beat.
TEST_F (LoopTransitions, TempoChangeBringsTheLoopOntoTheNewBeat)
{
	Session s;
	ASSERT_TRUE (s.p);
	s.set (kParamLoopSize, kQuarter);
	s.until (blockAt (1.4));
	s.set (kParamLoop, 1.0);
	s.until (blockAt (4.5));
	s.setTempo (140.0);
	const size_t change = s.out.size ();
	s.until (s.song + 12 * 18900);
	// Wraps: where the ramp of a pass breaks after a steady stretch.
	std::vector<size_t> wraps;
	for (size_t n = change + 2; n < s.out.size (); ++n)
		if (s.out[n] - s.out[n - 1] != 1.0f && s.out[n - 1] - s.out[n - 2] == 1.0f)
			wraps.push_back (n);
	ASSERT_GE (wraps.size (), 10u);
	int64_t offBeat = 0;
	double worst = 0.0;
	for (size_t i = 5; i < wraps.size (); ++i)
	{
		const double songPos = static_cast<double> (s.songAt[wraps[i]]);
		const double ppq = std::round ((songPos - s.songOf (0.0)) / s.beat ());
		const double off = std::fabs (songPos - s.songOf (ppq));
		worst = std::max (worst, off);
		offBeat += off > 4.0;
	}
	EXPECT_EQ (offBeat, 0) << "of " << wraps.size () - 5 << " wraps; up to " << worst
	                       << " samples from a beat of " << s.beat ();
}

// Fails as: turning the dry/wet or the effect's own knob in one jump zips.
TEST_F (LoopTransitions, EffectControlJumpsDoNotZip)
{
	struct Case
	{
		const char* name;
		int id;
		double from, to;
	};
	const Case cases[] = {{"dry/wet 1 -> 0", kParamDryWet, 1.0, 0.0},
	                      {"param 0 -> 1", kParamFxParam, 0.0, 1.0}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		// The knob jumps at eight moments, four samples of the tone's cycle apart, each in a session
		// of its own: the jump in the output depends on where in the cycle and the sweep it falls.
		double worst = 0.0, step = 0.0, steady = 0.0; // the largest ratio of jump to steady step
		for (int k = 0; k < 8; ++k)
		{
			Session s (tone);
			ASSERT_TRUE (s.p);
			s.set (kParamLoopSize, kQuarter);
			s.set (kParamFxOn, 1.0);
			s.set (kParamFxId, kPhaser);
			s.set (kParamFxParam, 0.5);
			s.set (kParamDryWet, 1.0);
			s.set (c.id, c.from);
			s.until (blockAt (1.4));
			s.set (kParamLoop, 1.0);
			s.until (blockAt (4.3) + k * kBlock);
			const size_t at = s.out.size ();
			s.set (c.id, c.to);
			s.until (blockAt (6.3));
			// The output's own steps with the knob where it was and where it went.
			const double calm = std::max (maxStep (s.out, at - kBeat / 2, at),
			                              maxStep (s.out, at + kBeat, at + 3 * kBeat / 2));
			const double jump = maxStep (s.out, at - kBlock, at + kBeat / 2);
			if (jump / calm > worst)
			{
				worst = jump / calm;
				step = jump;
				steady = calm;
			}
		}
		EXPECT_LE (worst, 1.5) << "a step of " << step << " where the steady output steps " << steady;
	}
}

// Fails as: a note played after the beat inside a block starts the loop on that earlier beat.
TEST_F (LoopTransitions, NoteStartsTheLoopNoEarlierThanItsOwnSample)
{
	Session s (ramp, kRate, 512);
	ASSERT_TRUE (s.p);
	s.blockLength = 512;
	s.set (kParamLoopSize, kQuarter);
	s.set (kParamFastSync, 0.0);
	const int64_t blockStart = 3 * kBeat - 102; // that block's beat falls at offset 102
	s.until (blockStart);
	s.noteAt (blockStart + 400, true);
	s.until (5 * kBeat);
	const int64_t from = s.at (blockStart), next = s.at (4 * kBeat);
	ASSERT_GE (from, 0);
	ASSERT_GE (next, 0);
	int64_t early = 0, firstEarly = -1;
	for (int64_t n = from; n < next; ++n)
		if (s.out[n] != s.in[n])
		{
			++early;
			firstEarly = firstEarly < 0 ? s.songAt[n] : firstEarly;
		}
	EXPECT_EQ (early, 0) << "loop heard from song sample " << firstEarly << "; the note is at "
	                     << blockStart + 400;
	// ... and the note does start it, on the next beat.
	EXPECT_NE (s.out[next + 1], s.in[next + 1]);
}

// Fails as: the same automation and notes sound different when the host changes its buffer size.
TEST_F (LoopTransitions, OutputDoesNotDependOnTheBlockSize)
{
	const int64_t total = 6 * kBeat;
	std::vector<float> reference;
	for (int size : {1, 16, 100, 256, 1024, 4096})
	{
		SCOPED_TRACE (testing::Message () << "blocks of " << size);
		Session s (ramp, kRate, 4096);
		ASSERT_TRUE (s.p);
		s.blockLength = size;
		s.set (kParamLoopSize, kQuarter);
		s.set (kParamFxId, kPhaser);
		s.noteAt (12345, true);
		s.setAt (33333, kParamLoopSize, kEighth);
		s.setAt (50001, kParamReverse, 1.0);
		s.setAt (61111, kParamFxOn, 1.0);
		s.noteAt (70001, false);
		s.noteAt (77777, true);
		s.setAt (99999, kParamReverse, 0.0);
		s.until (total);
		if (reference.empty ())
		{
			reference = s.out;
			continue;
		}
		int64_t differ = 0, first = -1;
		for (size_t n = 0; n < reference.size (); ++n)
			if (s.out[n] != reference[n])
			{
				++differ;
				first = first < 0 ? static_cast<int64_t> (n) : first;
			}
		EXPECT_EQ (differ, 0) << "from sample " << first << " on, against blocks of 1";
	}
}

// Fails as: switching bypass on and straight off again clicks.
TEST_F (LoopTransitions, BypassToggledTwiceWithinItsFadeDoesNotClick)
{
	// The loop plays a beat of silence while the input plays the tone, so bypass fades between
	// silence and the tone. Bypass goes on 200 samples into a block near a crest of the tone; the
	// second toggle, 100 samples later, falls in the next block, also near a crest.
	const int64_t tonesFrom = static_cast<int64_t> (2.5 * kBeat);
	auto signal = [&] (int64_t n) { return n < tonesFrom ? 0.0f : tone (n); };
	const int64_t block = crestBlock (blockAt (4.3), kBlock, 300);
	for (bool twice : {false, true})
	{
		SCOPED_TRACE (twice ? "on, then off 100 samples later" : "on once");
		Session s (signal);
		ASSERT_TRUE (s.p);
		s.set (kParamLoopSize, kQuarter);
		s.until (blockAt (1.4));
		s.set (kParamLoop, 1.0); // from beat 2: the silent beat before it
		const int64_t on = block + 200;
		s.setAt (on, kParamBypass, 1.0);
		if (twice)
			s.setAt (on + 100, kParamBypass, 0.0);
		s.until (on + kBeat);
		const int64_t n = s.at (on);
		EXPECT_LE (maxStep (s.out, n - kBlock, n + 4 * kFade), allowed) << "the tone's own step " << own;
	}
}

// Fails as: with free pitch off, a host relocation still moves the loop by the unheard pitch, off beat.
TEST_F (LoopTransitions, RelocationIgnoresAPitchThatIsNotHeard)
{
	for (double jump : {4.0, 2.5})
	{
		SCOPED_TRACE (testing::Message () << "jump by " << jump << " beats");
		std::vector<float> heard[2];
		for (bool pitched : {false, true})
		{
			Session s;
			ASSERT_TRUE (s.p);
			s.set (kParamLoopSize, kQuarter);
			s.set (kParamFreePitch, 0.0);
			s.set (kParamPitch, pitched ? 0.8 : 0.5);
			s.until (blockAt (1.4));
			s.set (kParamLoop, 1.0);
			s.until (blockAt (4.3));
			s.relocate (s.song + static_cast<int64_t> (jump * kBeat));
			s.until (s.song + 2 * kBeat);
			heard[pitched] = s.out;
		}
		const size_t from = static_cast<size_t> (blockAt (4.3));
		int64_t differ = 0;
		double shift = 0.0;
		for (size_t n = from; n < heard[0].size (); ++n)
			if (heard[0][n] != heard[1][n])
			{
				++differ;
				shift = std::max (shift, std::fabs (static_cast<double> (heard[1][n]) - heard[0][n]));
			}
		EXPECT_EQ (differ, 0) << "play position off by up to " << shift << " samples";
	}
}

// Fails as: a backwards loop taken in phase mid-bar clicks once on every pass, where the newest
// and the oldest captured samples of its take meet.
TEST_F (LoopTransitions, ReversedTakeInPhaseHasNoSeam)
{
	// 101.7 Hz does not fit the loop a whole number of times: the two ends of the take differ.
	auto low = [] (int64_t n) {
		return static_cast<float> (0.5 * std::sin (2.0 * M_PI * 101.7 * static_cast<double> (n) / kRate));
	};
	const double ownStep = 0.5 * 2.0 * M_PI * 101.7 / kRate;
	Session s (low);
	ASSERT_TRUE (s.p);
	s.set (kParamLoopSize, kHalf);
	s.set (kParamReverse, 1.0);
	s.until (2 * kBarLength + static_cast<int64_t> (2.6 * kBeat));
	s.set (kParamLoop, 1.0);
	const int64_t beat = 2 * kBarLength + 3 * kBeat; // the take starts here, half a loop in
	s.until (beat + 5 * 2 * kBeat);
	const int64_t start = s.at (beat);
	ASSERT_GE (start, 0);
	// The seam lies between the first two samples of every pass (indices o and o - 1).
	for (int pass = 1; pass <= 4; ++pass)
	{
		const size_t at = static_cast<size_t> (start + pass * 2 * kBeat);
		EXPECT_LE (maxStep (s.out, at - 3, at + 5), 1.25 * ownStep) << "pass " << pass;
	}
}

namespace {

// Song sample of a musical position at 120 BPM, not rounded to a block: moves placed there fall
// inside a block.
int64_t songBeat (double beats)
{
	return static_cast<int64_t> (beats * kBeat);
}

// How a case's loop plays before its transition.
struct Base
{
	bool reverse;
	double pitch; // the normalised pitch: 0.5 plays at speed 1, 1.0 at speed 2
};

// A transition's moves. The loop is switched on at beat 1.4 (so it starts on beat 2); each
// function schedules what the musician or the host does after that and runs the session to its end.
void justStart (Session& s, const Base&)
{
	s.until (songBeat (4));
}

void wrapMany (Session& s, const Base&)
{
	s.until (songBeat (10.1)); // four passes of half a bar and the next wrap
}

void stopOnTheBeat (Session& s, const Base&)
{
	s.setAt (songBeat (4.3), kParamLoop, 0.0); // the input returns on beat 5
	s.until (songBeat (6));
}

void retakeBeforeTheBeat (Session& s, const Base&)
{
	s.setAt (songBeat (4.3), kParamLoop, 0.0);
	s.setAt (songBeat (4.7), kParamLoop, 1.0); // on again before the stop takes effect on beat 5
	s.until (songBeat (7));
}

void retakeAfterTheBeat (Session& s, const Base&)
{
	s.setAt (songBeat (4.3), kParamLoop, 0.0); // stops on beat 5
	s.setAt (songBeat (5.3), kParamLoop, 1.0); // a new take on beat 6
	s.until (songBeat (8));
}

void barToHalf (Session& s, const Base&)
{
	s.setAt (songBeat (4.3), kParamLoopSize, kHalf); // the bar is recorded by beat 4
	s.until (songBeat (8.5));
}

void halfToQuarter (Session& s, const Base&)
{
	s.setAt (songBeat (4.3), kParamLoopSize, kQuarter);
	s.until (songBeat (7));
}

void quarterToBar (Session& s, const Base&)
{
	s.setAt (songBeat (3.3), kParamLoopSize, kBar); // grows on beat 4, then wraps on beats 8 and 12
	s.until (songBeat (12.5));
}

void reverseThereAndBack (Session& s, const Base& base)
{
	s.setAt (songBeat (4.3), kParamReverse, base.reverse ? 0.0 : 1.0);
	s.setAt (songBeat (6.3), kParamReverse, base.reverse ? 1.0 : 0.0);
	s.until (songBeat (8));
}

void pitchThereAndBack (Session& s, const Base& base)
{
	s.setAt (songBeat (4.3), kParamPitch, 0.75);
	s.setAt (songBeat (6.3), kParamPitch, base.pitch);
	s.until (songBeat (8));
}

// With dry/wet at 0 the effect's output is not heard: the output stays the plain loop.
void effectOnAndOff (Session& s, const Base&)
{
	s.set (kParamFxId, 0.0); // the gate
	s.set (kParamDryWet, 0.0);
	s.setAt (songBeat (4.3), kParamFxOn, 1.0);
	s.setAt (songBeat (6.3), kParamFxOn, 0.0);
	s.until (songBeat (8));
}

void effectChosen (Session& s, const Base&)
{
	s.set (kParamFxId, 0.0); // the gate
	s.set (kParamDryWet, 0.0);
	s.set (kParamFxOn, 1.0);
	s.setAt (songBeat (4.3), kParamFxId, kPhaser);
	s.until (songBeat (6));
}

void bypassOnAndOff (Session& s, const Base&)
{
	s.setAt (songBeat (4.3), kParamBypass, 1.0);
	s.setAt (songBeat (5.6), kParamBypass, 0.0);
	s.until (songBeat (7));
}

void transportStopAndStart (Session& s, const Base&)
{
	s.until (songBeat (4.3));
	s.stopped (26); // the transport starts again where it stopped
	s.until (songBeat (7));
}

void relocateByABar (Session& s, const Base&)
{
	s.until (songBeat (4.3));
	s.relocate (s.song + 4 * kBeat);
	s.until (s.song + 2 * kBeat);
}

void relocateByTwoAndAHalfBeats (Session& s, const Base&)
{
	s.until (songBeat (4.3));
	s.relocate (s.song + 5 * kBeat / 2);
	s.until (s.song + 2 * kBeat);
}

void tempoUp (Session& s, const Base&)
{
	s.until (songBeat (4.3));
	s.setTempo (140.0); // a beat of 18 900 samples: 450 cycles of the tone, which still fits
	s.until (s.song + 3 * 18900);
}

// Where stream sample n lies in the song, for the messages.
std::string where (const Session& s, size_t n)
{
	const int64_t song = s.songAt[n];
	return "stream sample " + std::to_string (n) + ", song sample " + std::to_string (song) + " (beat " +
	       std::to_string (song / kBeat) + " + " + std::to_string (song % kBeat) + " at 120 BPM)";
}

// The index of the largest step of v after its first sample.
size_t largestStepAt (const std::vector<float>& v)
{
	size_t at = 1;
	for (size_t n = 1; n < v.size (); ++n)
		if (std::fabs (v[n] - v[n - 1]) > std::fabs (v[at] - v[at - 1]))
			at = n;
	return at;
}

// The first ramp output that is no recorded input.
size_t firstUnrecorded (const Session& s)
{
	for (size_t n = 0; n < s.out.size (); ++n)
		if (!(s.out[n] >= 1.0f && s.out[n] <= s.in[n]))
			return n;
	return 0;
}

} // namespace

// Fails as: a move a musician or host makes while the loop plays (or the loop's own wraps) is
// heard as a click, a dropout, or audio that was never played into the plug-in.
TEST_F (LoopTransitions, EveryTransitionPlaysRecordedInputWithoutASharperStep)
{
	struct Transition
	{
		const char* name;
		double size;    // the loop size it starts with
		double fastest; // the highest speed it plays at speed 1
		void (*moves) (Session&, const Base&);
	};
	const double tritone = std::sqrt (2.0); // pitch 0.75: six semitones up
	const Transition transitions[] = {
	    {"start", kQuarter, 1.0, justStart},
	    {"wraps", kHalf, 1.0, wrapMany},
	    {"stop", kQuarter, 1.0, stopOnTheBeat},
	    {"re-take before the beat", kQuarter, 1.0, retakeBeforeTheBeat},
	    {"re-take after the beat", kQuarter, 1.0, retakeAfterTheBeat},
	    {"bar -> half", kBar, 1.0, barToHalf},
	    {"half -> quarter", kHalf, 1.0, halfToQuarter},
	    {"quarter -> bar", kQuarter, 1.0, quarterToBar},
	    {"reverse there and back", kQuarter, 1.0, reverseThereAndBack},
	    {"pitch 0.75 and back", kQuarter, tritone, pitchThereAndBack},
	    {"effect on and off, dry/wet 0", kQuarter, 1.0, effectOnAndOff},
	    {"gate -> phaser, dry/wet 0", kQuarter, 1.0, effectChosen},
	    {"bypass on and off", kQuarter, 1.0, bypassOnAndOff},
	    {"transport stop and start", kQuarter, 1.0, transportStopAndStart},
	    {"relocation by a bar", kQuarter, 1.0, relocateByABar},
	    {"relocation by 2.5 beats", kQuarter, 1.0, relocateByTwoAndAHalfBeats},
	    {"tempo 120 -> 140", kQuarter, 1.0, tempoUp},
	};
	// The tone ten samples on: beats, and the moves placed at tenths of a beat, fall near its
	// crests, where a jump is widest. Inverted at a zero crossing once the loops are recorded (and
	// before the moves): from there the loop and the live input are half a cycle apart, so any
	// switch between them that is not faded jumps by up to the full scale. (A bar recorded across
	// the inversion has a seam of its own, at its wrap.)
	int64_t flip = songBeat (4.15);
	while ((flip + 10) % 21 != 0)
		++flip;
	// Every transition both ways and at both speeds (speed 2: pitch 1.0, heard with free pitch on);
	// each combination is one a musician can make, so none is left out.
	for (const Transition& t : transitions)
		for (bool reverse : {false, true})
			for (double speed : {1.0, 2.0})
			{
				const Base base {reverse, speed == 1.0 ? 0.5 : 1.0};
				// The loop is read without interpolation: at speed r the play head moves up to ceil(r)
				// samples of the tone from one output sample to the next, and the step grows with it.
				const double bound = allowed * std::ceil (std::max (speed, t.fastest));
				SCOPED_TRACE (testing::Message () << t.name << (reverse ? ", reversed" : ", forwards")
				                                  << ", speed " << speed << ", steps up to " << bound);
				// The ramp on the left, the tone on the right (the loop plays both channels alike).
				Session s (ramp);
				ASSERT_TRUE (s.p);
				s.right = [flip] (int64_t n) { return n < flip ? tone (n + 10) : -tone (n + 10); };
				s.set (kParamLoopSize, t.size);
				s.set (kParamReverse, reverse ? 1.0 : 0.0);
				s.set (kParamFreePitch, 1.0);
				s.set (kParamPitch, base.pitch);
				s.setAt (songBeat (1.4), kParamLoop, 1.0);
				t.moves (s, base);
				// Fades blend recorded samples: they stay in [1, newest input] too.
				EXPECT_EQ (unrecorded (s, 0, s.out.size ()), 0)
				    << "first: " << s.out[firstUnrecorded (s)] << " at "
				    << where (s, firstUnrecorded (s)) << ", input " << s.in[firstUnrecorded (s)];
				EXPECT_LE (maxStep (s.outRight, 1, s.outRight.size ()), bound)
				    << "the tone's own step " << own << "; at " << where (s, largestStepAt (s.outRight))
				    << ": " << s.outRight[largestStepAt (s.outRight) - 1] << " -> "
				    << s.outRight[largestStepAt (s.outRight)];
				for (const auto* out : {&s.out, &s.outRight})
					EXPECT_LE (longestSilence (*out, 0, out->size ()), kFade);
			}
}
