// SPDX-License-Identifier: GPL-3.0-or-later
// The audio thread fills the scope ring and the note list while the user-interface thread's
// timer drains them. Run concurrently, the bytes and notes that arrive must be exactly those a
// strictly alternating run delivers: in order, none lost, none twice. Built with
// ThreadSanitizer in CI, where any unsynchronised access fails the test.
#include "host/processbuffers.h"
#include "processorrig.h"

#include "public.sdk/source/common/memorystream.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <chrono>
#include <thread>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr int kBlock = 128;
constexpr int kBlocks = 6000; // about 17 seconds of audio
constexpr double kRate = 44100.0;

struct Received
{
	std::vector<unsigned char> scope;
	std::vector<unsigned char> notes;
};

class Feeder
{
public:
	explicit Feeder (Vamplet* p) : processor (p), block (2, 2, kBlock), events (8) {}

	// One block with a running transport, a ramp that sweeps the display range, and one
	// note whose offset counts the blocks.
	void run (int index)
	{
		for (int i = 0; i < kBlock; ++i)
		{
			const int n = index * kBlock + i;
			const float v = float ((n % 251) - 125) / 128.0f;
			block.in[0][i] = v;
			block.in[1][i] = v;
		}
		ProcessContext ctx {};
		ctx.state = ProcessContext::kPlaying | ProcessContext::kTempoValid |
		            ProcessContext::kProjectTimeMusicValid | ProcessContext::kBarPositionValid;
		ctx.tempo = 120.0;
		ctx.sampleRate = kRate;
		ctx.timeSigNumerator = ctx.timeSigDenominator = 4;
		ctx.projectTimeSamples = int64 (index) * kBlock;
		ctx.projectTimeMusic = double (index) * kBlock / 22050.0;
		ctx.barPositionMusic = std::floor (ctx.projectTimeMusic / 4.0) * 4.0;
		events.clear ();
		Event e {};
		e.type = Event::kNoteOnEvent;
		e.sampleOffset = index;
		e.noteOn.pitch = int16 (index % 128);
		e.noteOn.velocity = 0.5f;
		events.addEvent (e);
		block.data.processContext = &ctx;
		block.data.inputEvents = &events;
		processor->process (block.data);
		block.data.processContext = nullptr;
	}

private:
	Vamplet* processor;
	rig::Block block;
	vamplet::host::EventList events;
};

Received collect (const rig::RecordingPeer& peer)
{
	Received r;
	for (const auto& m : peer.received)
	{
		auto& dst = m.key == "AudioData" ? r.scope : r.notes;
		if (m.key != "askpresonus")
			dst.insert (dst.end (), m.bytes.begin (), m.bytes.end ());
	}
	return r;
}

using Handover = rig::Processor;

} // namespace

TEST_F (Handover, ConcurrentTimerSeesWhatAnAlternatingRunSees)
{
	// Reference: one thread, a timer tick after every block.
	activate (kBlock);
	{
		Feeder feeder (processor);
		for (int b = 0; b < kBlocks; ++b)
		{
			feeder.run (b);
			tick ();
		}
	}
	const Received reference = collect (*peer);
	ASSERT_GT (reference.scope.size (), size_t (kBlocks) * kBlock / 2);
	ASSERT_EQ (reference.notes.size (), size_t (kBlocks) * 16);

	// The same blocks from an audio thread while another thread ticks.
	rig::ProcessorRig concurrent;
	concurrent.activate (kBlock);
	std::atomic<bool> done {false};
	std::atomic<int> ticks {0};
	std::thread ui ([&] {
		while (!done.load ())
		{
			concurrent.tick ();
			ticks.fetch_add (1);
			std::this_thread::sleep_for (std::chrono::microseconds (300));
		}
		concurrent.tick ();
	});
	std::thread audio ([&] {
		Feeder feeder (concurrent.processor);
		int mark = 0;
		for (int b = 0; b < kBlocks; ++b)
		{
			feeder.run (b);
			// Stay well inside what the ring and the note list hold between two ticks (128
			// blocks), however busy the machine: every 32 blocks, wait until a whole tick has
			// run since the last wait.
			if (b % 32 == 31)
			{
				while (ticks.load () < mark + 2)
					std::this_thread::yield ();
				mark = ticks.load ();
			}
		}
		done.store (true);
	});
	audio.join ();
	ui.join ();
	const Received got = collect (*concurrent.peer);

	EXPECT_EQ (got.scope.size (), reference.scope.size ());
	EXPECT_TRUE (got.scope == reference.scope) << "scope bytes differ in order or content";
	EXPECT_EQ (got.notes.size (), reference.notes.size ());
	EXPECT_TRUE (got.notes == reference.notes) << "notes differ in order or content";
}

TEST_F (Handover, AFloodOfNotesKeepsTheOldestInOrderAndCountsTheRest)
{
	// Each block brings more notes than the list holds, while the timer drains it from another
	// thread: every note that arrives is whole, in order and sent once; the others are counted.
	constexpr int kFloodBlocks = 2000;
	constexpr int kNotesPerBlock = 200;
	constexpr int kFrames = 256;
	activate (kFrames);
	std::atomic<bool> done {false};
	std::thread ui ([&] {
		while (!done.load ())
			tick ();
		tick ();
	});
	std::thread audio ([&] {
		rig::Block block (2, 2, kFrames);
		vamplet::host::EventList events (kNotesPerBlock);
		for (int b = 0; b < kFloodBlocks; ++b)
		{
			events.clear ();
			for (int i = 0; i < kNotesPerBlock; ++i)
			{
				Event e {};
				e.type = Event::kNoteOnEvent;
				e.sampleOffset = i;
				e.noteOn.pitch = int16 (b);
				e.noteOn.velocity = 0.5f;
				events.addEvent (e);
			}
			block.data.inputEvents = &events;
			processor->process (block.data);
		}
		done.store (true);
	});
	audio.join ();
	ui.join ();

	const std::vector<unsigned char> bytes = collect (*peer).notes;
	ASSERT_EQ (bytes.size () % 16, 0u);
	std::vector<vamplet::NoteRecord> notes (bytes.size () / 16);
	std::memcpy (notes.data (), bytes.data (), bytes.size ());
	long last = -1;
	for (const auto& n : notes)
	{
		ASSERT_EQ (n.kind, 1);
		ASSERT_EQ (n.velocity, 63);
		const long order = long (n.pitch) * kNotesPerBlock + n.sampleOffset;
		ASSERT_GT (order, last) << "a note out of order or sent twice";
		last = order;
	}
	const uint32_t dropped = engine->notes ().droppedCount ();
	EXPECT_GT (dropped, 0u);
	EXPECT_EQ (notes.size () + dropped, size_t (kFloodBlocks) * kNotesPerBlock);
}

namespace {

std::vector<char> chunkOf (const double (&values)[vamplet::kNumEngineParams])
{
	std::vector<char> chunk (vamplet::kChunkBytes);
	const int32_t header[2] = {vamplet::kChunkVersion, vamplet::kNumEngineParams};
	std::memcpy (chunk.data (), header, sizeof (header));
	std::memcpy (chunk.data () + sizeof (header), values, sizeof (values));
	return chunk;
}

// What a fresh engine keeps of these values: switches as 0 or 1, single-precision values
// rounded, the program slot ignored.
std::vector<char> keptBy (const double (&values)[vamplet::kNumEngineParams])
{
	rig::ProcessorRig fresh;
	fresh.engine->applyChunkValues (values, vamplet::kNumEngineParams);
	double kept[vamplet::kNumEngineParams];
	for (int id = 0; id < vamplet::kNumEngineParams; ++id)
		kept[id] = fresh.engine->getParameter (id);
	return chunkOf (kept);
}

} // namespace

TEST_F (Handover, ASaveRightAfterARestoreHoldsTheRestoredStateAsTheEngineKeepsIt)
{
	// The audio thread processes without pause while the main thread restores one of two
	// states and saves at once: each save must hold the state just restored, mapped as the
	// engine maps it, whether or not the audio thread has applied it yet.
	const double first[vamplet::kNumEngineParams] = {0.0, 0.3, 0.1, 0.6, 0.0, 3.0 / 7, 0.3,
	                                                 0.7, 1.0, 0.4, 0.0, 0.9, 0.7,     0.2};
	const double second[vamplet::kNumEngineParams] = {0.7, 0.61, 0.9, 0.2, 0.8, 5.0 / 7, 0.1,
	                                                  0.2, 0.0,  0.0, 1.0, 0.3, 0.1,     0.8};
	const std::vector<char> states[2] = {chunkOf (first), chunkOf (second)};
	const std::vector<char> expected[2] = {keptBy (first), keptBy (second)};
	ASSERT_NE (expected[0], states[0]) << "the engine maps some of the posted values";

	activate (kBlock);
	std::atomic<bool> done {false};
	std::thread audio ([&] {
		rig::Block block (2, 2, kBlock);
		while (!done.load ())
			processor->process (block.data);
	});
	constexpr int kRounds = 20000;
	int wrong = 0;
	for (int i = 0; i < kRounds; ++i)
	{
		const int k = i % 2;
		std::vector<char> restored = states[k];
		IPtr<MemoryStream> in = owned (new MemoryStream (restored.data (), TSize (restored.size ())));
		ASSERT_EQ (processor->setState (in), kResultOk);
		IPtr<MemoryStream> out = owned (new MemoryStream ());
		ASSERT_EQ (processor->getState (out), kResultOk);
		const std::vector<char> saved (out->getData (), out->getData () + out->getSize ());
		wrong += saved != expected[k];
	}
	done.store (true);
	audio.join ();
	EXPECT_EQ (wrong, 0) << "of " << kRounds << " saves";
}

TEST (SavedState, TheMappingOfAWaitingRestoreIsTheEngines)
{
	// A save maps values the engine has not applied yet; it must map them exactly as the
	// engine does, from any starting state.
	const double values[] = {0.0,
	                         1e-9,
	                         0.2,
	                         3.0 / 7,
	                         0.4999999999,
	                         0.5,
	                         0.7,
	                         1.0,
	                         -1.0,
	                         2.0,
	                         std::numeric_limits<double>::quiet_NaN ()};
	const double moved[vamplet::kNumEngineParams] = {1.0, 0.8, 0.9, 1.0, 1.0, 6.0 / 7, 0.1,
	                                                 0.2, 0.0, 0.0, 1.0, 0.3, 1.0,     0.0};
	for (bool fromMoved : {false, true})
		for (int id = -1; id <= vamplet::kNumEngineParams; ++id)
		{
			vamplet::VampletFX engine;
			if (fromMoved)
				engine.applyChunkValues (moved, vamplet::kNumEngineParams);
			for (double v : values)
			{
				const double before = engine.getParameter (id);
				const double mapped = vamplet::VampletFX::storedParameter (id, v, before);
				engine.setParameter (id, v);
				EXPECT_EQ (mapped, engine.getParameter (id)) << "ID " << id << " at " << v;
			}
		}
}
