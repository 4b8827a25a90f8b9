// SPDX-License-Identifier: GPL-3.0-or-later
// The processor object driven directly: note velocities, the bypass and missing-bus rules,
// and the messages its timer routine sends to the connected peer.
#include "host/plugininstance.h"
#include "host/processbuffers.h"
#include "processorrig.h"
#include "tests/support/bundlerig.h"

#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

using rig::Block;
using rig::Processor;

std::vector<vamplet::NoteRecord> records (const std::vector<unsigned char>& bytes)
{
	std::vector<vamplet::NoteRecord> r (bytes.size () / 16);
	std::memcpy (r.data (), bytes.data (), r.size () * 16);
	return r;
}

} // namespace

TEST_F (Processor, NoteVelocitiesAreTruncatedAndNotesReachTheTimer)
{
	activate ();
	vamplet::host::EventList events (16);
	auto note = [&] (Event::EventTypes type, int16 pitch, float velocity, int32 offset) {
		Event e {};
		e.type = type;
		e.sampleOffset = offset;
		if (type == Event::kNoteOnEvent)
		{
			e.noteOn.pitch = pitch;
			e.noteOn.velocity = velocity;
		}
		else
		{
			e.noteOff.pitch = pitch;
			e.noteOff.velocity = velocity;
		}
		events.addEvent (e);
	};
	note (Event::kNoteOnEvent, 38, 1.0f, 3);
	note (Event::kNoteOnEvent, 40, 0.5f, 7);
	note (Event::kNoteOffEvent, 38, 0.5f, 9);
	Block block (2, 2, 64);
	block.data.inputEvents = &events;
	ASSERT_EQ (processor->process (block.data), kResultOk);

	tick ();
	// First tick: the host query, the notes, the scope bytes.
	ASSERT_EQ (peer->received.size (), 3u);
	EXPECT_EQ (peer->received[0].key, "askpresonus");
	EXPECT_EQ (peer->received[1].key, "MidiNote");
	EXPECT_EQ (peer->received[1].id, "BinaryMessage");
	EXPECT_EQ (peer->received[2].key, "AudioData");
	ASSERT_EQ (peer->received[1].bytes.size (), 48u);
	auto r = records (peer->received[1].bytes);
	EXPECT_EQ (r[0].kind, 1);
	EXPECT_EQ (r[0].pitch, 38);
	EXPECT_EQ (r[0].sampleOffset, 3);
	EXPECT_EQ (r[0].velocity, 127);
	EXPECT_EQ (r[1].kind, 1);
	EXPECT_EQ (r[1].velocity, 63);
	EXPECT_EQ (r[2].kind, 2);
	EXPECT_EQ (r[2].velocity, 63);

	// Second tick: the scope bytes only, even when there are none.
	peer->received.clear ();
	tick ();
	ASSERT_EQ (peer->received.size (), 1u);
	EXPECT_EQ (peer->received[0].key, "AudioData");
	EXPECT_TRUE (peer->received[0].bytes.empty ());
}

TEST_F (Processor, ScopeBytesThatWrapArriveInOrderInOneMessage)
{
	// The audio thread's part through the engine: silence up to 384 bytes before the end of the
	// ring (drained by a tick), then 484 samples whose display bytes run over its end.
	activate ();
	const int start = vamplet::VampletFX::kScopeSize - 384;
	std::vector<float> left (256), right (256);
	float* in[2] = {left.data (), right.data ()};
	float* out[2] = {left.data (), right.data ()};
	engine->setChannels (2, 2);
	for (int done = 0; done < start;)
	{
		const int n = std::min (256, start - done);
		std::fill (left.begin (), left.end (), 0.0f);
		std::fill (right.begin (), right.end (), 0.0f);
		engine->process (in, out, n);
		done += n;
	}
	tick ();
	peer->received.clear ();
	vamplet::HostTimeInfo playing;
	playing.playing = playing.ppqPosValid = playing.tempoValid = true;
	engine->setHostTime (playing);
	for (int done = 0; done < 484;)
	{
		const int n = std::min (256, 484 - done);
		for (int i = 0; i < n; ++i)
			left[i] = right[i] = static_cast<float> (((done + i) % 100 + 0.5) / 127.0);
		engine->process (in, out, n);
		done += n;
	}
	tick ();
	ASSERT_FALSE (peer->received.empty ());
	const auto& scope = peer->received.back ();
	ASSERT_EQ (scope.key, "AudioData");
	ASSERT_EQ (scope.bytes.size (), 484u);
	for (int i = 0; i < 484; ++i)
		ASSERT_EQ (int8_t (scope.bytes[i]), int8_t (i % 100)) << i;
}

TEST_F (Processor, TimerRunsOnlyOnTheTickMessage)
{
	IMessage* msg = newMessage ();
	msg->setMessageID ("IntMessage");
	msg->getAttributes ()->setInt ("somethingelse", 1);
	EXPECT_EQ (processor->notify (msg), kResultFalse);
	msg->setMessageID ("BinaryMessage");
	msg->getAttributes ()->setBinary ("linuxtimer", "x", 1); // wrong type: not a tick
	processor->notify (msg);
	msg->release ();
	EXPECT_TRUE (peer->received.empty ());
	EXPECT_EQ (processor->notify (nullptr), kInvalidArgument);
}

TEST_F (Processor, BypassCopiesMonoInputToBothOutputs)
{
	activate ();
	engine->setParameter (vamplet::kParamBypass, 1.0);
	Block block (1, 2, 32);
	for (int i = 0; i < 32; ++i)
		block.in[0][i] = float (i + 1);
	ASSERT_EQ (processor->process (block.data), kResultOk);
	EXPECT_EQ (block.out[0], block.in[0]);
	EXPECT_EQ (block.out[1], block.in[0]);
	EXPECT_EQ (block.outBus.silenceFlags, 0u);
}

TEST_F (Processor, SixtyFourBitBlocksBypassWholeAndSilenceBeforeActivation)
{
	// Never activated: nothing to render with, so the output is silence, not stale memory.
	Block early (2, 2, 16);
	early.out[0].assign (16, 0.3f);
	ASSERT_EQ (processor->process (early.data), kResultOk);
	EXPECT_EQ (early.out[0], std::vector<float> (16, 0.0f));

	// A 64-bit block although the setup was 32-bit: bypass copies whole 8-byte samples.
	activate ();
	engine->setParameter (vamplet::kParamBypass, 1.0);
	std::vector<double> in (32), outL (32, 9.0), outR (32, 9.0);
	for (int i = 0; i < 32; ++i)
		in[i] = 0.001 * (i + 1);
	double* inPtr[1] = {in.data ()};
	double* outPtr[2] = {outL.data (), outR.data ()};
	AudioBusBuffers inBus {}, outBus {};
	inBus.numChannels = 1;
	inBus.channelBuffers64 = inPtr;
	outBus.numChannels = 2;
	outBus.channelBuffers64 = outPtr;
	ProcessData data {};
	data.symbolicSampleSize = kSample64;
	data.numSamples = 32;
	data.numInputs = data.numOutputs = 1;
	data.inputs = &inBus;
	data.outputs = &outBus;
	ASSERT_EQ (processor->process (data), kResultOk);
	EXPECT_EQ (outL, in);
	EXPECT_EQ (outR, in);
}

TEST_F (Processor, MissingInputIsSilenceAndNoOutputStillTakesChanges)
{
	activate ();
	// An output bus without an input bus renders silence instead of reading nothing.
	Block noInput (0, 2, 64);
	noInput.out[0].assign (64, 0.7f);
	noInput.out[1].assign (64, 0.7f);
	ASSERT_EQ (processor->process (noInput.data), kResultOk);
	for (int c = 0; c < 2; ++c)
		for (float s : noInput.out[c])
			ASSERT_EQ (s, 0.0f);

	// A block without outputs still delivers its parameter changes.
	vamplet::host::ParameterChanges changes;
	changes.addChange (7, 0, 0.25);
	ProcessData data {};
	data.inputParameterChanges = &changes;
	ASSERT_EQ (processor->process (data), kResultOk);
	EXPECT_DOUBLE_EQ (engine->getParameter (vamplet::kParamDryWet), 0.25);
}

TEST (ProcessorLifecycle, ArrangementsBeforeInitializeAreRefused)
{
	TestHome home;
	auto* p = new Vamplet;
	SpeakerArrangement in = SpeakerArr::kMono, out = SpeakerArr::kMono;
	EXPECT_EQ (p->setBusArrangements (&in, 1, &out, 1), kResultFalse);
	EXPECT_EQ (p->getBusCount (kAudio, kInput), 0);
	p->release ();
}

TEST_F (Processor, ZeroLengthBlocksStillTakeTheTransport)
{
	activate ();
	ProcessContext context {};
	context.state =
	    ProcessContext::kPlaying | ProcessContext::kTempoValid | ProcessContext::kProjectTimeMusicValid;
	context.tempo = 90.0;
	context.sampleRate = 44100.0;
	Block empty (2, 2, 0);
	empty.data.processContext = &context;
	ASSERT_EQ (processor->process (empty.data), kResultOk);
	EXPECT_TRUE (engine->view ().transportPlaying);
	EXPECT_DOUBLE_EQ (engine->view ().tempo, 90.0);
}

TEST_F (Processor, OutputsWithoutASourceAreSilent)
{
	activate ();
	// Bypassed without an input bus: silence, not what the buffer held.
	engine->setParameter (vamplet::kParamBypass, 1.0);
	Block noInput (0, 2, 64);
	for (auto& c : noInput.out)
		c.assign (64, 0.7f);
	ASSERT_EQ (processor->process (noInput.data), kResultOk);
	for (const auto& c : noInput.out)
		EXPECT_EQ (c, std::vector<float> (64, 0.0f));

	// Rendered onto a bus wider than stereo: channels beyond the second are silent.
	engine->setParameter (vamplet::kParamBypass, 0.0);
	Block wide (2, 4, 64);
	for (auto& c : wide.out)
		c.assign (64, 0.7f);
	for (int i = 0; i < 64; ++i)
		wide.in[0][i] = wide.in[1][i] = 0.25f;
	ASSERT_EQ (processor->process (wide.data), kResultOk);
	EXPECT_EQ (wide.out[0], wide.in[0]);
	EXPECT_EQ (wide.out[1], wide.in[1]);
	EXPECT_EQ (wide.out[2], std::vector<float> (64, 0.0f));
	EXPECT_EQ (wide.out[3], std::vector<float> (64, 0.0f));
}

//------------------------------------------------------------------------
// Through the built bundle, in our host with a running transport.
//------------------------------------------------------------------------

namespace {

using vamplet::host::PluginInstance;
using vamplet::host::Transport;

// Left input names its sample: a ramp of small steps, exact in single precision.
float origin (int64_t n)
{
	return float (n % 40000) / 65536.0f;
}

class ProcessorInHost : public ::testing::Test
{
protected:
	std::unique_ptr<PluginInstance> start (double rate, int announced, int capacity = 0)
	{
		return vamplet::test::startVamplet (rate, announced, false, capacity);
	}

	// Renders `total` samples (both channels carry the ramp, the right one negated) in blocks
	// of `block`; `before(position)` may queue changes for the block starting there.
	template <typename Before>
	std::vector<float> render (PluginInstance& p, int64_t total, int block, Before before)
	{
		return vamplet::test::renderStereo (p, total, block, origin, before);
	}

	TestHome home;
};

} // namespace

TEST_F (ProcessorInHost, BlocksLongerThanAnnouncedRenderLikeAnnouncedBlocks)
{
	// A host announces 256 samples and sends 1024. Each case switches its loop on inside beat 1
	// and compares the long-block render with the same audio in announced-size blocks.
	struct Case
	{
		const char* name;
		double rate, tempo;
		double size; // loop size parameter
		bool reverse;
		double cycleEnd; // quarter notes; 0: no host cycle
	};
	const Case cases[] = {
	    {"quarter", 44100.0, 120.0, 0.4, false, 0.0},
	    {"reversed quarter", 44100.0, 120.0, 0.4, true, 0.0},
	    {"one bar", 48000.0, 120.0, 0.0, false, 0.0},
	    // A beat of 16 384 samples; the cycle end (86 272 samples) falls inside a long block.
	    {"quarter in a cycle", 48000.0, 175.78125, 0.4, false, 5.265625},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		const int64_t beat = int64_t (c.rate * 60.0 / c.tempo);
		const int64_t total = (10 * beat / 1024 + 1) * 1024;
		const int64_t switchAt = (beat + beat / 3) / 1024 * 1024;
		std::vector<float> outs[2];
		for (int k = 0; k < 2; ++k)
		{
			auto p = start (c.rate, 256, 1024);
			ASSERT_TRUE (p);
			Transport& t = p->transport ();
			t.tempo = c.tempo;
			t.cycleActive = c.cycleEnd > 0.0;
			t.cycleStart = 0.0;
			t.cycleEnd = c.cycleEnd;
			p->setParameter (vamplet::kParamLoopSize, c.size);
			p->setParameter (vamplet::kParamReverse, c.reverse ? 1.0 : 0.0);
			outs[k] = render (*p, total, k == 0 ? 256 : 1024, [&] (int64_t pos) {
				if (pos == switchAt)
					p->setParameter (vamplet::kParamLoop, 1.0);
			});
		}
		ASSERT_EQ (outs[0].size (), outs[1].size ());
		int64_t firstDifference = -1;
		for (size_t n = 0; n < outs[0].size () && firstDifference < 0; ++n)
			if (outs[0][n] != outs[1][n])
				firstDifference = int64_t (n);
		EXPECT_EQ (firstDifference, -1)
		    << "announced " << outs[0][size_t (std::max<int64_t> (0, firstDifference))] << ", long "
		    << outs[1][size_t (std::max<int64_t> (0, firstDifference))];
		// The loop did play.
		EXPECT_NE (outs[0][size_t (5 * beat + 5000)], origin (5 * beat + 5000));
	}
}

TEST_F (ProcessorInHost, BypassSwitchedWhileALoopPlaysCrossfades)
{
	// A slow ramp (no wrap in this stretch) looped a quarter at a time; bypass goes on inside
	// beat 3 and off inside beat 5. A hard cut would jump by the distance between the loop and
	// the live input (several hundredths); the 10 ms crossfade moves in small steps.
	const int64_t beat = 22050, fade = 441;
	auto ramp = [] (int64_t n) { return float (n) / 262144.0f; };
	auto p = start (44100.0, 256);
	ASSERT_TRUE (p);
	p->setParameter (vamplet::kParamLoopSize, 0.4);
	p->setParameter (vamplet::kParamLoop, 1.0);
	const int64_t on = (3 * beat + 5000) / 256 * 256, off = (5 * beat + 3000) / 256 * 256;
	std::vector<float> out;
	for (int64_t pos = 0; pos < 6 * beat; pos += 256)
	{
		if (pos == on || pos == off)
			p->setParameter (vamplet::kParamBypass, pos == on ? 1.0 : 0.0);
		for (int i = 0; i < 256; ++i)
			p->input32 (0, 0)[i] = p->input32 (0, 1)[i] = ramp (pos + i);
		ASSERT_TRUE (p->processBlock (256));
		out.insert (out.end (), p->output32 (0, 0), p->output32 (0, 0) + 256);
	}
	auto largestStep = [&] (int64_t from, int64_t to) {
		float step = 0.0f;
		for (int64_t n = from; n < to; ++n)
			step = std::max (step, std::fabs (out[size_t (n)] - out[size_t (n - 1)]));
		return step;
	};
	const float intoBypass = std::fabs (out[size_t (on - 1)] - ramp (on));
	const float outOfBypass = std::fabs (out[size_t (off + 2 * fade)] - ramp (off + 2 * fade));
	ASSERT_GT (intoBypass, 0.05f);
	ASSERT_GT (outOfBypass, 0.05f);
	EXPECT_LT (largestStep (on, on + 2 * fade), intoBypass / 8) << "hard cut " << intoBypass;
	EXPECT_LT (largestStep (off, off + 2 * fade), outOfBypass / 8) << "hard cut " << outOfBypass;
	// Once the fade is over, bypassed output is exactly the input.
	for (int64_t n = on + fade; n < off; ++n)
		ASSERT_EQ (out[size_t (n)], ramp (n)) << n;
}

TEST_F (ProcessorInHost, LoopStartsOnTheSampleWhereTheHostPutsTheBeat)
{
	// 48 kHz, 120 BPM, 512-sample blocks: a beat every 24 000 samples, mostly inside a block.
	// A quarter loop switched on half a beat early starts on the beat: the start fade's first
	// sample is still the live input, the next one already leans towards the loop.
	for (int64_t beatNumber : {3, 17, 39})
	{
		auto p = start (48000.0, 512);
		ASSERT_TRUE (p);
		p->setParameter (vamplet::kParamLoopSize, 0.4);
		const int64_t beatAt = beatNumber * 24000;
		const int64_t switchAt = (beatAt - 12000) / 512 * 512;
		const auto out = render (*p, beatAt + 2048, 512, [&] (int64_t pos) {
			if (pos == switchAt)
				p->setParameter (vamplet::kParamLoop, 1.0);
		});
		int64_t departure = -1;
		for (int64_t n = 0; n < int64_t (out.size ()) && departure < 0; ++n)
			if (out[size_t (n)] != origin (n))
				departure = n;
		EXPECT_EQ (departure, beatAt + 1) << "beat " << beatNumber;
	}
}
