// SPDX-License-Identifier: GPL-3.0-or-later
// The LV2 plug-in: its ports give the engine the values the VST 3 controller would, any port
// value or state data a host hands it has a defined outcome, atom input is read safely, the
// transport is understood as LV2 hosts mean it, and run() allocates nothing. Through the built
// shared object (tests/lv2/lv2rig.h) where the host's view matters.
#include "engine/vampletfx.h"
#include "lv2/atomreader.h"
#include "lv2/ports.h"
#include "lv2/transport.h"
#include "params/statechunk.h"
#include "tests/lv2/lv2rig.h"
#include "tests/support/alloc_counter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <vector>

using namespace vamplet;
using namespace vamplet::lv2;

namespace {

// The engine's values as the plug-in saves them.
std::vector<double> savedValues (lv2rig::Instance& plugin)
{
	std::vector<char> chunk;
	EXPECT_EQ (plugin.save (chunk), LV2_STATE_SUCCESS);
	double values[kNumEngineParams] = {};
	int count = 0;
	EXPECT_TRUE (parseChunk (chunk.data (), static_cast<int> (chunk.size ()), values, &count));
	return std::vector<double> (values, values + kNumEngineParams);
}

// A sawtooth input, left positive and right negative, `n` samples from song sample `frame`.
float sawtooth (int64_t frame)
{
	return static_cast<float> (frame % 1000) / 1000.0f;
}
void feedSawtooth (lv2rig::Instance& plugin, int64_t frame, int n)
{
	for (int i = 0; i < n; ++i)
		for (int c = 0; c < 2; ++c)
			plugin.in[c][static_cast<size_t> (i)] = sawtooth (frame + i) * (c ? -1.0f : 1.0f);
}
// How many left output samples are not the input's: the loop played where they are.
size_t loopedSamples (const std::vector<float>& out)
{
	size_t looped = 0;
	for (size_t i = 0; i < out.size (); ++i)
		looped += out[i] != sawtooth (static_cast<int64_t> (i));
	return looped;
}

} // namespace

// Every whole value of a stepped port (switch, list row, pitch step) reaches the engine as the
// value that plays it, and the loader's conversion back gives the same port value.
TEST (Lv2Ports, EveryStepOfAPortPlaysThatStep)
{
	for (int k = 0; k < kNumControlPorts; ++k)
	{
		const ControlPort p = controlPort (k);
		if (p.kind == PortKind::Continuous)
			continue;
		const ParamDesc& d = kParams[p.paramId];
		VampletFX fx;
		for (int step = static_cast<int> (p.minimum); step <= static_cast<int> (p.maximum); ++step)
		{
			double v = -1.0;
			ASSERT_TRUE (normalisedFromPort (p, static_cast<float> (step), &v));
			EXPECT_EQ (portFromNormalised (p, v), static_cast<float> (step)) << portSymbol (k) << " " << step;
			fx.setParameter (p.paramId, v);
			const double played = fx.getParameter (p.paramId);
			if (p.kind == PortKind::Enumeration)
			{
				EXPECT_EQ (displayRow (played, d.displayScale, d.numDisplay), step) << portSymbol (k);
			}
			else if (p.kind == PortKind::Toggle)
			{
				EXPECT_EQ (switchOn (played), step == 1) << portSymbol (k);
			}
			else if (p.kind == PortKind::Integer)
			{
				EXPECT_FLOAT_EQ (static_cast<float> (played), static_cast<float> ((step - p.minimum) / (p.maximum - p.minimum)));
			}
		}
	}
	// The bypass is inverted: enabled is bypass off.
	const ControlPort enabled = controlPort (portOfParam (kParamBypass));
	double v = -1.0;
	ASSERT_TRUE (normalisedFromPort (enabled, 1.0f, &v));
	EXPECT_EQ (v, 0.0);
	ASSERT_TRUE (normalisedFromPort (enabled, 0.0f, &v));
	EXPECT_EQ (v, 1.0);
}

TEST (Lv2Ports, SymbolsAreValidAndUnique)
{
	for (int k = 0; k < kNumControlPorts; ++k)
	{
		const std::string s = portSymbol (k);
		ASSERT_FALSE (s.empty ());
		EXPECT_FALSE (std::isdigit (static_cast<unsigned char> (s[0]))) << s;
		for (char c : s)
			EXPECT_TRUE (std::isalnum (static_cast<unsigned char> (c)) || c == '_') << s;
		for (int j = 0; j < k; ++j)
			EXPECT_NE (portSymbol (j), s);
	}
}

// A host may set any float on a control port: out of range is held to the range, fractions on
// a stepped port go to the nearest step, NaN leaves the parameter as it was.
TEST (Lv2Plugin, AnyControlValueHasADefinedOutcome)
{
	const double kKeep = -1.0; // the start value stays
	struct Case
	{
		int id;
		float port;
		double engine; // the normalised value the engine then holds
	} cases[] = {
	    {kParamDryWet, 7.0f, 1.0},          {kParamDryWet, -3.0f, 0.0},
	    {kParamDryWet, NAN, kKeep},         {kParamDryWet, 0.25f, 0.25},
	    {kParamFxParam, INFINITY, 1.0},     {kParamFxParam, -INFINITY, 0.0},
	    {kParamLoopSize, 2.6f, 0.6},        {kParamLoopSize, 99.0f, 1.0},
	    {kParamLoopSize, -4.0f, 0.0},       {kParamLoopSize, NAN, kKeep},
	    {kParamFxId, 9.0f, 1.0},            {kParamFxId, 3.0f, 3.0 / 7.0},
	    {kParamPitch, 250.0f, 1.0},         {kParamPitch, 40.4f, 0.7},
	    {kParamPitch, -100.0f, 0.0},        {kParamReverse, 0.7f, 1.0},
	    {kParamReverse, 0.2f, 0.0},         {kParamReverse, NAN, kKeep},
	    {kParamFastSync, -1.0f, 0.0},       {kParamBypass, 0.0f, 1.0},
	    {kParamBypass, 0.3f, 1.0},          {kParamBypass, 12.0f, 0.0},
	    {kParamBypass, NAN, kKeep},
	};
	for (const Case& c : cases)
	{
		lv2rig::Instance plugin;
		ASSERT_TRUE (plugin.ok ());
		plugin.control (c.id) = c.port;
		plugin.run (64);
		const double expected = c.engine == kKeep ? kParams[c.id].startValue : c.engine;
		EXPECT_FLOAT_EQ (static_cast<float> (savedValues (plugin)[static_cast<size_t> (c.id)]), static_cast<float> (expected))
		    << kParams[c.id].title << " port " << c.port;
	}
}

// The ports apply when they change, so a restored state is not overwritten by ports the host
// left at their defaults, and a port moved later still applies.
TEST (Lv2Plugin, RestoredStateHoldsUntilAPortMoves)
{
	lv2rig::Instance source;
	ASSERT_TRUE (source.ok ());
	source.control (kParamDryWet) = 0.25f;
	source.control (kParamLoopSize) = 4.0f;
	source.run (32);
	std::vector<char> chunk;
	ASSERT_EQ (source.save (chunk), LV2_STATE_SUCCESS);

	lv2rig::Instance plugin;
	ASSERT_TRUE (plugin.ok ());
	ASSERT_EQ (plugin.restore (&chunk), LV2_STATE_SUCCESS);
	plugin.run (32);
	std::vector<double> values = savedValues (plugin);
	EXPECT_FLOAT_EQ (static_cast<float> (values[kParamDryWet]), 0.25f);
	EXPECT_FLOAT_EQ (static_cast<float> (values[kParamLoopSize]), 0.8f);
	plugin.control (kParamDryWet) = 0.5f;
	plugin.run (32);
	values = savedValues (plugin);
	EXPECT_FLOAT_EQ (static_cast<float> (values[kParamDryWet]), 0.5f);
	EXPECT_FLOAT_EQ (static_cast<float> (values[kParamLoopSize]), 0.8f);
}

TEST (Lv2Plugin, StateIsTheChunkAndBadDataIsRefused)
{
	lv2rig::Instance plugin;
	ASSERT_TRUE (plugin.ok ());
	plugin.control (kParamDryWet) = 0.25f;
	plugin.run (16);
	std::vector<char> saved;
	ASSERT_EQ (plugin.save (saved), LV2_STATE_SUCCESS);
	ASSERT_EQ (saved.size (), static_cast<size_t> (kChunkBytes));
	EXPECT_EQ (plugin.savedKey, plugin.urids (kStateChunkUri));
	EXPECT_EQ (plugin.savedType, plugin.urids (LV2_ATOM__Chunk));

	std::vector<char> badVersion = saved, notFinite = saved, badCount = saved;
	badVersion[0] = 2;
	const double nan = NAN;
	std::memcpy (notFinite.data () + kChunkHeaderBytes + 8 * kParamPitch, &nan, sizeof (nan));
	badCount[4] = 99;
	const std::vector<char> truncated (saved.begin (), saved.begin () + kChunkBytes - 1);
	const std::vector<char> headerOnly (saved.begin (), saved.begin () + kChunkHeaderBytes);
	const std::vector<char> empty;
	struct Case
	{
		const char* what;
		const std::vector<char>* bytes;
		const char* type;
		LV2_State_Status status;
	} cases[] = {
	    {"truncated", &truncated, LV2_ATOM__Chunk, LV2_STATE_ERR_UNKNOWN},
	    {"header only", &headerOnly, LV2_ATOM__Chunk, LV2_STATE_ERR_UNKNOWN},
	    {"empty", &empty, LV2_ATOM__Chunk, LV2_STATE_ERR_UNKNOWN},
	    {"another version", &badVersion, LV2_ATOM__Chunk, LV2_STATE_ERR_UNKNOWN},
	    {"a count beyond the table", &badCount, LV2_ATOM__Chunk, LV2_STATE_ERR_UNKNOWN},
	    {"a NaN value", &notFinite, LV2_ATOM__Chunk, LV2_STATE_ERR_UNKNOWN},
	    {"not a chunk", &saved, LV2_ATOM__String, LV2_STATE_ERR_BAD_TYPE},
	    {"missing", nullptr, LV2_ATOM__Chunk, LV2_STATE_ERR_NO_PROPERTY},
	};
	for (const Case& c : cases)
	{
		EXPECT_EQ (plugin.restore (c.bytes, 0, plugin.urids (c.type)), c.status) << c.what;
		plugin.run (16);
		std::vector<char> again;
		ASSERT_EQ (plugin.save (again), LV2_STATE_SUCCESS);
		EXPECT_EQ (again, saved) << c.what << " changed the state";
	}
	// A whole chunk with a different value is taken.
	std::vector<char> other = saved;
	const double wet = 0.75;
	std::memcpy (other.data () + kChunkHeaderBytes + 8 * kParamDryWet, &wet, sizeof (wet));
	EXPECT_EQ (plugin.restore (&other), LV2_STATE_SUCCESS);
	plugin.run (16);
	EXPECT_EQ (savedValues (plugin)[kParamDryWet], 0.75);
}

// A position inside a run applies from its frame: the run sounds as two runs split there, the
// second starting with that position, with notes after the split at their frames.
TEST (Lv2Plugin, APositionInsideARunSoundsAsARunSplitThere)
{
	lv2rig::Instance whole, split;
	ASSERT_TRUE (whole.ok () && split.ok ());
	constexpr int kBlock = 500, kSplit = 173;
	for (lv2rig::Instance* p : {&whole, &split})
	{
		p->control (kParamLoopSize) = 5.0f; // 1/32 bar
		p->control (kParamLoop) = 1.0f;
	}
	std::vector<float> wholeOut, splitOut;
	double beat = 0.0;
	int64_t frame = 0;
	for (int b = 0; b < 300; ++b)
	{
		// A tempo that changes at the split point of every block, and a note there now and then.
		const double bpmBefore = 120.0, bpmAfter = b % 2 ? 150.0 : 120.0;
		const double splitBeat = beat + kSplit * bpmBefore / (60.0 * 44100.0);
		const bool noteNow = b % 40 == 20;
		for (lv2rig::Instance* p : {&whole, &split})
			feedSawtooth (*p, frame, kBlock);

		whole.clearSequence ();
		whole.position (0, frame, beat, bpmBefore);
		whole.position (kSplit, frame + kSplit, splitBeat, bpmAfter);
		if (noteNow)
			whole.note (kSplit + 10, LV2_MIDI_MSG_NOTE_OFF, 60, 0);
		whole.connect (0, 0);
		whole.run (kBlock);

		split.clearSequence ();
		split.position (0, frame, beat, bpmBefore);
		split.connect (0, 0);
		split.run (kSplit);
		split.clearSequence ();
		split.position (0, frame + kSplit, splitBeat, bpmAfter);
		if (noteNow)
			split.note (10, LV2_MIDI_MSG_NOTE_OFF, 60, 0);
		split.connect (kSplit, kSplit);
		split.run (kBlock - kSplit);

		wholeOut.insert (wholeOut.end (), whole.out[0].begin (), whole.out[0].begin () + kBlock);
		splitOut.insert (splitOut.end (), split.out[0].begin (), split.out[0].begin () + kBlock);
		beat = splitBeat + (kBlock - kSplit) * bpmAfter / (60.0 * 44100.0);
		frame += kBlock;
	}
	ASSERT_EQ (wholeOut, splitOut);
	// The loop played (the output left the input), so the comparison says something.
	EXPECT_GT (loopedSamples (wholeOut), wholeOut.size () / 4);
}

// Notes on their own port play as they do beside the transport on one port: the plug-in reads
// the two ports side by side in frame order, notes before, between and after the positions.
TEST (Lv2Plugin, NotesOnTheirOwnPortPlayAsBesideTheTransport)
{
	lv2rig::Instance onePort, twoPorts;
	ASSERT_TRUE (onePort.ok () && twoPorts.ok ());
	twoPorts.connectNotePort ();
	constexpr int kBlock = 500, kSplit = 173;
	constexpr uint8_t kAssigned = 36; // in the default assign table: a note-on starts a loop
	std::vector<float> oneOut, twoOut;
	int64_t frame = 0;
	for (int b = 0; b < 200; ++b)
	{
		const double beat = static_cast<double> (frame) * 120.0 / (60.0 * 44100.0);
		const double splitBeat = static_cast<double> (frame + kSplit) * 120.0 / (60.0 * 44100.0);
		for (lv2rig::Instance* p : {&onePort, &twoPorts})
		{
			feedSawtooth (*p, frame, kBlock);
			p->clearSequence ();
			p->position (0, frame, beat, 120.0);
		}
		twoPorts.clearNotes ();
		// Notes before the split (where a beat line follows them closely, so that a note taken
		// late would start or stop the loop a beat later), at it and after it.
		struct Note
		{
			int block, frame;
			uint8_t status;
		};
		constexpr Note kNotes[] = {{44, 40, LV2_MIDI_MSG_NOTE_ON},   {88, 90, LV2_MIDI_MSG_NOTE_OFF},
		                           {132, 140, LV2_MIDI_MSG_NOTE_ON}, {150, 400, LV2_MIDI_MSG_NOTE_OFF},
		                           {170, kSplit, LV2_MIDI_MSG_NOTE_ON}};
		const Note* note = nullptr;
		for (const Note& n : kNotes)
			note = n.block == b ? &n : note;
		const bool noteNow = note != nullptr;
		const int noteFrame = noteNow ? note->frame : 0;
		const uint8_t status = noteNow ? note->status : 0;
		if (noteNow && noteFrame <= kSplit)
		{
			onePort.note (noteFrame, status, kAssigned, 100);
			twoPorts.portNote (noteFrame, status, kAssigned, 100);
		}
		for (lv2rig::Instance* p : {&onePort, &twoPorts})
			p->position (kSplit, frame + kSplit, splitBeat, 120.0);
		if (noteNow && noteFrame > kSplit)
		{
			onePort.note (noteFrame, status, kAssigned, 100);
			twoPorts.portNote (noteFrame, status, kAssigned, 100);
		}
		for (lv2rig::Instance* p : {&onePort, &twoPorts})
		{
			p->connect (0, 0);
			p->run (kBlock);
		}
		oneOut.insert (oneOut.end (), onePort.out[0].begin (), onePort.out[0].begin () + kBlock);
		twoOut.insert (twoOut.end (), twoPorts.out[0].begin (), twoPorts.out[0].begin () + kBlock);
		frame += kBlock;
	}
	ASSERT_EQ (oneOut, twoOut);
	// The notes started a loop (the output left the input), so the comparison says something.
	EXPECT_GT (loopedSamples (oneOut), oneOut.size () / 10);
}

// run() with notes, positions, port changes and malformed events allocates nothing.
TEST (Lv2Plugin, RunAllocatesNothing)
{
	lv2rig::Instance plugin;
	ASSERT_TRUE (plugin.ok ());
	plugin.connect (0, 0);
	plugin.connectNotify (4096);
	std::size_t allocations = 0;
	int64_t frame = 0;
	for (int b = 0; b < 400; ++b)
	{
		plugin.clearSequence ();
		plugin.position (0, frame, frame * 120.0 / (60.0 * 44100.0), b < 200 ? 120.0 : 133.0, b % 100 < 90);
		plugin.note (b % 256, b % 3 ? LV2_MIDI_MSG_NOTE_ON : LV2_MIDI_MSG_NOTE_OFF, 60, 100);
		plugin.note (300, 0xB0, 7, 100); // a controller: ignored
		plugin.position (400, frame + 400, (frame + 400) * 120.0 / (60.0 * 44100.0), 120.0);
		plugin.control (kParamLoop) = b % 50 < 25 ? 1.0f : 0.0f;
		plugin.control (kParamLoopSize) = static_cast<float> (b % 6);
		plugin.control (kParamFxOn) = b % 70 < 35 ? 1.0f : 0.0f;
		plugin.control (kParamFxId) = static_cast<float> (b / 50 % 8);
		plugin.control (kParamBypass) = b % 150 < 140 ? 1.0f : 0.0f;
		// The window's learn switch and question, answered on the notify port.
		if (b % 40 == 0)
			plugin.learn (10, b % 80 == 0);
		if (b % 30 == 0)
			plugin.askLearnState (20);
		plugin.resetNotify ();
		alloc_counter::Counting counting;
		plugin.run (lv2rig::kMaxBlock);
		allocations += counting.stop ();
		frame += lv2rig::kMaxBlock;
	}
	EXPECT_EQ (allocations, 0u);
}

// MIDI learn from the window: armed by its patch:Set, the next note-on plays the loop and the
// notify port says so; a patch:Get is answered with the state; cancelled, a note learns nothing.
// A notify buffer too small for the answer gets an empty sequence.
TEST (Lv2Plugin, LearnsTheLoopNoteForTheWindow)
{
	// The learned note goes to the assignment file: a HOME of the test's own.
	std::string home = (std::filesystem::temp_directory_path () / "lv2-learn-XXXXXX").string ();
	ASSERT_NE (mkdtemp (home.data ()), nullptr);
	setenv ("HOME", home.c_str (), 1);
	{
		lv2rig::Instance plugin;
		ASSERT_TRUE (plugin.ok ());
		plugin.connectNotify (4096);
		auto runWith = [&] (auto events) {
			plugin.clearSequence ();
			events ();
			plugin.resetNotify ();
			plugin.run (lv2rig::kMaxBlock);
			return plugin.notified ();
		};

		auto quiet = runWith ([] {});
		EXPECT_EQ (quiet.events, 0) << "nothing to report";
		auto asked = runWith ([&] { plugin.askLearnState (0); });
		EXPECT_TRUE (asked.hasLearning && !asked.learning && asked.hasNotes);
		const auto before = asked.notes;
		EXPECT_EQ (std::count (before.begin (), before.end (), 97), 0);

		auto armed = runWith ([&] { plugin.learn (0, true); });
		EXPECT_TRUE (armed.hasLearning && armed.learning);
		auto cancelled = runWith ([&] {
			plugin.learn (5, false);
			plugin.note (20, LV2_MIDI_MSG_NOTE_ON, 98, 100);
		});
		EXPECT_TRUE (cancelled.hasLearning && !cancelled.learning);
		EXPECT_EQ (std::count (cancelled.notes.begin (), cancelled.notes.end (), 98), 0);

		// A note before the switch in the same run is not learned; the one after it is.
		auto learned = runWith ([&] {
			plugin.note (0, LV2_MIDI_MSG_NOTE_ON, 96, 100);
			plugin.learn (10, true);
			plugin.note (20, LV2_MIDI_MSG_NOTE_ON, 97, 100);
		});
		EXPECT_TRUE (learned.hasLearning && !learned.learning);
		EXPECT_EQ (std::count (learned.notes.begin (), learned.notes.end (), 97), 1);
		EXPECT_EQ (std::count (learned.notes.begin (), learned.notes.end (), 96), 0);

		plugin.connectNotify (40);
		auto cramped = runWith ([&] { plugin.askLearnState (0); });
		EXPECT_EQ (cramped.events, 0);
	}
	std::filesystem::remove_all (home);
}

TEST (Lv2Transport, PositionsMeanWhatLv2HostsMean)
{
	struct Case
	{
		const char* what;
		TransportPosition p;
		bool playing;
		double tempo, ppq, numerator, denominator;
		int64_t sample;
	};
	TransportPosition fourFour;
	fourFour.hasFrame = fourFour.hasSpeed = fourFour.hasBeat = fourFour.hasBeatsPerMinute = true;
	fourFour.frame = 1000, fourFour.speed = 1.0, fourFour.beat = 6.0, fourFour.beatsPerMinute = 120.0;
	TransportPosition sixEight = fourFour; // beats are eighths; 180 eighths a minute is 90 quarters
	sixEight.hasBeatUnit = sixEight.hasBeatsPerBar = true;
	sixEight.beatUnit = 8.0, sixEight.beatsPerBar = 6.0, sixEight.beat = 9.0, sixEight.beatsPerMinute = 180.0;
	TransportPosition barOnly; // no time:beat: the bar and the beat in it, in 3/4
	barOnly.hasBar = barOnly.hasBarBeat = barOnly.hasBeatsPerBar = barOnly.hasSpeed = true;
	barOnly.bar = 2, barOnly.barBeat = 1.5, barOnly.beatsPerBar = 3.0, barOnly.speed = 1.0;
	TransportPosition stopped;
	stopped.hasSpeed = true;
	stopped.speed = 0.0;
	const Case cases[] = {
	    {"4/4", fourFour, true, 120.0, 6.0, 4.0, 4.0, 1000},
	    {"6/8", sixEight, true, 90.0, 4.5, 6.0, 8.0, 1000},
	    {"bar and beat", barOnly, true, kDefaultTempo, 7.5, 3.0, 4.0, 0},
	    {"only the speed", stopped, false, kDefaultTempo, 0.0, 4.0, 4.0, 0},
	};
	for (const Case& c : cases)
	{
		Transport t;
		EXPECT_EQ (t.time (), nullptr);
		t.take (c.p, 44100.0);
		ASSERT_NE (t.time (), nullptr);
		const HostTimeInfo& i = *t.time ();
		EXPECT_EQ (i.playing, c.playing) << c.what;
		EXPECT_DOUBLE_EQ (i.tempo, c.tempo) << c.what;
		EXPECT_DOUBLE_EQ (i.ppqPos, c.ppq) << c.what;
		EXPECT_EQ (i.timeSigNumerator, c.numerator) << c.what;
		EXPECT_EQ (i.timeSigDenominator, c.denominator) << c.what;
		EXPECT_EQ (i.samplePos, c.sample) << c.what;
	}

	// A later position with only some fields keeps the others; the transport runs on while
	// playing and stands while stopped.
	Transport t;
	t.take (sixEight, 44100.0);
	t.take (stopped, 44100.0);
	EXPECT_FALSE (t.time ()->playing);
	EXPECT_DOUBLE_EQ (t.time ()->tempo, 90.0);
	EXPECT_EQ (t.time ()->timeSigDenominator, 8.0);
	t.advance (44100);
	EXPECT_DOUBLE_EQ (t.time ()->ppqPos, 4.5);
	t.take (fourFour, 44100.0); // keeps the 6/8 beat unit: beat 6 in eighths is three quarters
	EXPECT_DOUBLE_EQ (t.time ()->ppqPos, 3.0);
	t.advance (29400); // 2/3 s at 60 quarters a minute
	EXPECT_DOUBLE_EQ (t.time ()->ppqPos, 3.0 + 29400 * 60.0 / (60.0 * 44100.0));
	EXPECT_EQ (t.time ()->samplePos, 1000 + 29400);
}

namespace {

struct Sequence
{
	lv2rig::UridMap urids;
	AtomUrids u;
	std::vector<uint64_t> buffer = std::vector<uint64_t> (512, 0);
	LV2_Atom_Forge forge {};
	LV2_Atom_Forge_Frame frame {};

	Sequence ()
	{
		u.map (urids.map);
		lv2_atom_forge_init (&forge, &urids.map);
		lv2_atom_forge_set_buffer (&forge, bytes (), buffer.size () * 8);
		lv2_atom_forge_sequence_head (&forge, &frame, 0);
	}
	uint8_t* bytes () { return reinterpret_cast<uint8_t*> (buffer.data ()); }
	LV2_Atom_Sequence* seq () { return reinterpret_cast<LV2_Atom_Sequence*> (buffer.data ()); }
	// The byte offset where the next event goes.
	uint32_t end () { return static_cast<uint32_t> (sizeof (LV2_Atom) + seq ()->atom.size); }
	void note (int64_t at, uint8_t status, uint8_t pitch, uint8_t velocity, uint32_t size = 3)
	{
		const uint8_t msg[3] = {status, pitch, velocity};
		lv2_atom_forge_frame_time (&forge, at);
		lv2_atom_forge_atom (&forge, size, u.midiEvent);
		lv2_atom_forge_write (&forge, msg, size);
	}
	void tempo (int64_t at, LV2_URID type)
	{
		LV2_Atom_Forge_Frame object;
		lv2_atom_forge_frame_time (&forge, at);
		lv2_atom_forge_object (&forge, &object, 0, u.timePosition);
		lv2_atom_forge_key (&forge, u.timeBeatsPerMinute);
		if (type == u.atomInt)
			lv2_atom_forge_int (&forge, 100);
		else if (type == u.atomLong)
			lv2_atom_forge_long (&forge, 100);
		else if (type == u.atomFloat)
			lv2_atom_forge_float (&forge, 100.0f);
		else if (type == u.atomDouble)
			lv2_atom_forge_double (&forge, 100.0);
		else
			lv2_atom_forge_string (&forge, "100", 3);
		lv2_atom_forge_pop (&forge, &object);
	}
	std::vector<AtomEvent> read (int* skipped = nullptr)
	{
		std::vector<AtomEvent> events;
		const int s = readSequence (seq (), u, [&] (const AtomEvent& e) { events.push_back (e); });
		if (skipped)
			*skipped = s;
		return events;
	}
};

} // namespace

TEST (Lv2Atoms, NotesAndNumbersAreReadInEveryFormHostsSend)
{
	Sequence s;
	s.note (5, LV2_MIDI_MSG_NOTE_ON | 3, 60, 100);
	s.note (6, LV2_MIDI_MSG_NOTE_ON, 61, 0); // velocity 0: a note off
	s.note (7, LV2_MIDI_MSG_NOTE_OFF, 62, 64);
	s.note (8, LV2_MIDI_MSG_CONTROLLER, 7, 1);  // not a note
	s.note (9, LV2_MIDI_MSG_NOTE_ON, 200, 1);   // a data byte with the status bit
	s.note (10, LV2_MIDI_MSG_NOTE_ON, 60, 1, 2); // too short
	for (LV2_URID type : {s.u.atomInt, s.u.atomLong, s.u.atomFloat, s.u.atomDouble})
		s.tempo (11, type);
	s.tempo (12, 0); // a string: no tempo
	const std::vector<AtomEvent> events = s.read ();
	ASSERT_EQ (events.size (), 8u);
	EXPECT_TRUE (events[0].kind == AtomEvent::kNoteOn && events[0].pitch == 60 && events[0].velocity == 100 &&
	             events[0].frame == 5);
	EXPECT_TRUE (events[1].kind == AtomEvent::kNoteOff && events[1].pitch == 61);
	EXPECT_TRUE (events[2].kind == AtomEvent::kNoteOff && events[2].pitch == 62 && events[2].velocity == 64);
	for (int i = 3; i < 7; ++i)
	{
		EXPECT_EQ (events[static_cast<size_t> (i)].kind, AtomEvent::kPosition);
		EXPECT_TRUE (events[static_cast<size_t> (i)].position.hasBeatsPerMinute);
		EXPECT_EQ (events[static_cast<size_t> (i)].position.beatsPerMinute, 100.0);
	}
	EXPECT_FALSE (events[7].position.hasBeatsPerMinute);
}

// Sizes that claim more than there is stop the reading there; nothing past the sequence is read
// (the sanitizer builds check that too).
TEST (Lv2Atoms, MalformedInputIsSkippedSafely)
{
	struct Case
	{
		const char* what;
		// Corrupts a sequence of: note at 1, tempo object at 2, note at 3.
		void (*corrupt) (Sequence&, uint32_t tempoAt);
		size_t events;
		int skipped;
	} cases[] = {
	    {"intact", [] (Sequence&, uint32_t) {}, 3, 0},
	    {"an event larger than the sequence",
	     [] (Sequence& s, uint32_t at) {
		     reinterpret_cast<LV2_Atom_Event*> (s.bytes () + at)->body.size = 1u << 30;
	     },
	     1, 1},
	    {"a property larger than its object",
	     [] (Sequence& s, uint32_t at) {
		     auto* prop = reinterpret_cast<LV2_Atom_Property_Body*> (s.bytes () + at + sizeof (LV2_Atom_Event) +
		                                                             sizeof (LV2_Atom_Object_Body));
		     prop->value.size = 1000;
	     },
	     2, 1},
	    {"a number shorter than its type",
	     [] (Sequence& s, uint32_t at) {
		     auto* prop = reinterpret_cast<LV2_Atom_Property_Body*> (s.bytes () + at + sizeof (LV2_Atom_Event) +
		                                                             sizeof (LV2_Atom_Object_Body));
		     prop->value.size = 2;
	     },
	     3, 0},
	    {"an object shorter than its header",
	     [] (Sequence& s, uint32_t at) { reinterpret_cast<LV2_Atom_Event*> (s.bytes () + at)->body.size = 4; }, 2, 0},
	    {"a sequence timed in beats",
	     [] (Sequence& s, uint32_t) { s.seq ()->body.unit = s.urids (LV2_ATOM__beatTime); }, 0, 0},
	    {"not a sequence", [] (Sequence& s, uint32_t) { s.seq ()->atom.type = s.u.atomObject; }, 0, 0},
	    {"a sequence cut inside an event header",
	     [] (Sequence& s, uint32_t at) { s.seq ()->atom.size = at - static_cast<uint32_t> (sizeof (LV2_Atom)) + 8; },
	     1, 0},
	    {"a size below the sequence header", [] (Sequence& s, uint32_t) { s.seq ()->atom.size = 4; }, 0, 0},
	};
	for (const Case& c : cases)
	{
		Sequence s;
		s.note (1, LV2_MIDI_MSG_NOTE_ON, 60, 100);
		const uint32_t tempoAt = s.end ();
		s.tempo (2, s.u.atomDouble);
		s.note (3, LV2_MIDI_MSG_NOTE_OFF, 60, 0);
		c.corrupt (s, tempoAt);
		int skipped = -1;
		const std::vector<AtomEvent> events = s.read (&skipped);
		EXPECT_EQ (events.size (), c.events) << c.what;
		EXPECT_EQ (skipped, c.skipped) << c.what;
	}
	// A null port (connection optional) reads as empty.
	Sequence s;
	EXPECT_EQ (readSequence (nullptr, s.u, [] (const AtomEvent&) { FAIL (); }), 0);
}
