// SPDX-License-Identifier: GPL-3.0-or-later
// Engine state: defaults, parameter mapping, loop-size table, state chunk, set-up.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <limits>
#include <vector>

#include "engine/vampletfx.h"
#include "loop_rig.h"

using vamplet::VampletFX;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN ();
constexpr double kInf = std::numeric_limits<double>::infinity ();

std::vector<double> chunkValues (VampletFX& fx, int32_t* version = nullptr, int32_t* count = nullptr)
{
	void* data = nullptr;
	const int32_t size = fx.getChunk (&data, true);
	EXPECT_EQ (size, 120);
	std::vector<double> values (14);
	if (version)
		std::memcpy (version, data, 4);
	if (count)
		std::memcpy (count, static_cast<char*> (data) + 4, 4);
	std::memcpy (values.data (), static_cast<char*> (data) + 8, 14 * 8);
	std::free (data);
	return values;
}

std::vector<unsigned char> makeChunk (int32_t version, int32_t count, const std::vector<double>& values)
{
	std::vector<unsigned char> bytes (8 + 8 * values.size ());
	std::memcpy (bytes.data (), &version, 4);
	std::memcpy (bytes.data () + 4, &count, 4);
	if (!values.empty ())
		std::memcpy (bytes.data () + 8, values.data (), 8 * values.size ());
	return bytes;
}

} // namespace

// The published defaults and the hidden triplet default, written out: a wrong start value in the
// parameter table fails here (the other default tests compare with that table).
TEST (EngineState, ChunkAfterConstructionHoldsTheStartValues)
{
	const double expected[vamplet::kNumEngineParams] = {0.0, 0.0, 0.5, 0.0, 0.0, 0.0, 0.5,
	                                                     1.0, 1.0, 0.0, 0.0, 1.0, 0.0, 1.0};
	VampletFX fx;
	int32_t version = 0, count = 0;
	const auto values = chunkValues (fx, &version, &count);
	EXPECT_EQ (version, 1);
	ASSERT_EQ (count, vamplet::kNumEngineParams);
	for (int id = 0; id < vamplet::kNumEngineParams; ++id)
	{
		EXPECT_EQ (values[static_cast<size_t> (id)], expected[id]) << "ID " << id;
		EXPECT_EQ (fx.getParameter (id), expected[id]) << "ID " << id;
	}
}

TEST (EngineState, EffectNumberIsSevenTimesValueTruncated)
{
	VampletFX fx;
	fx.setParameter (vamplet::kParamFxId, 3.0 / 7);
	EXPECT_EQ (fx.view ().slot.fxId, 3);
	EXPECT_FLOAT_EQ (fx.getParameter (vamplet::kParamFxId), 3.0f / 7);
	fx.setParameter (vamplet::kParamFxId, 1.0);
	EXPECT_EQ (fx.view ().slot.fxId, 7);
	for (int k = 0; k <= 7; ++k)
	{
		fx.setParameter (vamplet::kParamFxId, k / 7.0);
		EXPECT_EQ (fx.view ().slot.fxId, k) << "k=" << k;
	}
	// A value selecting the same effect changes nothing, not even the stored value.
	fx.setParameter (vamplet::kParamFxId, 0.0);
	fx.setParameter (vamplet::kParamFxId, 0.1);
	EXPECT_EQ (fx.view ().slot.fxId, 0);
	EXPECT_EQ (fx.getParameter (vamplet::kParamFxId), 0.0);
}

TEST (EngineState, EffectChangeOfPlayingSlotWaitsForTheBeat)
{
	// The rest of the change waits for the beat; what the effect does is heard at once, under the
	// change fade.
	vamplet::test::LoopRig rig;
	rig.fx.setParameter (vamplet::kParamLoop, 1.0); // the slot becomes the loop in play
	rig.renderUntil (30000);
	ASSERT_TRUE (rig.fx.view ().loopSounds);
	ASSERT_FALSE (rig.fx.view ().changeWaiting);
	rig.fx.setParameter (vamplet::kParamFxId, 2.0 / 7);
	EXPECT_TRUE (rig.fx.view ().changeWaiting);
	EXPECT_EQ (rig.fx.view ().changeFade.position, 0);
}

TEST (EngineState, PitchRatioSpansAnOctaveEitherWay)
{
	struct Case
	{
		double value;
		double ratio;
	};
	const Case cases[] = {
	    {0.0, 0.5}, {0.5, 1.0}, {1.0, 2.0}, {0.75, std::sqrt (2.0)}, {0.25, std::sqrt (0.5)}};
	for (const auto& c : cases)
	{
		VampletFX fx;
		fx.setParameter (vamplet::kParamPitch, c.value);
		EXPECT_NEAR (fx.view ().slot.pitchRatio, c.ratio, 1e-6) << "value " << c.value;
		EXPECT_EQ (fx.view ().slot.pitchRatio, static_cast<double> (static_cast<float> (fx.view ().slot.pitchRatio)));
	}
	VampletFX fx;
	fx.setParameter (vamplet::kParamLoop, 1.0);
	fx.setParameter (vamplet::kParamPitch, 1.0);
	EXPECT_EQ (fx.view ().playSpeed, 2.0); // the slot in play follows at once
}

TEST (EngineState, LoopSizeTableAtBeatLength22050)
{
	struct Case
	{
		double value;
		double length;
	};
	const Case cases[] = {{0.0, 88200},  {0.2, 44100},   {0.4, 22050}, {0.6, 11025},
	                      {0.8, 5512.5}, {1.0, 2756.25}, {0.19, 88200}};
	for (const auto& c : cases)
	{
		VampletFX fx;
		ASSERT_EQ (fx.view ().beatLength, 22050.0);
		fx.setParameter (vamplet::kParamLoopSize, c.value);
		EXPECT_EQ (fx.view ().slot.length, c.length) << "value " << c.value;
		// adjustLoopSize recomputes from the stored single-precision value and lands on the same row.
		// A tempo of 60 (a beat of 44 100) leaves the length until adjustLoopSize doubles it.
		vamplet::HostTimeInfo time;
		fx.setHostTime (time);
		fx.processDouble (nullptr, nullptr, 0); // the first transport values adjust the length
		time.tempo = 60.0;
		fx.setHostTime (time);
		fx.processDouble (nullptr, nullptr, 0);
		ASSERT_TRUE (fx.view ().lengthNeedsUpdate);
		ASSERT_EQ (fx.view ().slot.length, c.length);
		fx.adjustLoopSize ();
		EXPECT_EQ (fx.view ().slot.length, 2 * c.length) << "value " << c.value;
		EXPECT_FALSE (fx.view ().lengthNeedsUpdate);
	}
	VampletFX fx;
	vamplet::Loop record = fx.view ().slot;
	fx.setSyncValue (&record, 1.3); // off the table: unchanged
	EXPECT_EQ (record.length, 22050.0);
	fx.setSyncValue (nullptr, 0.0); // no record: nothing
}

TEST (EngineState, SizeChangeOfPlayingLoopRequestsAChange)
{
	vamplet::test::LoopRig rig;
	VampletFX& fx = rig.fx;
	fx.setParameter (vamplet::kParamLoopSize, 0.4);
	fx.setParameter (vamplet::kParamLoop, 1.0);
	rig.renderUntil (30000);
	ASSERT_TRUE (fx.view ().loopSounds);
	fx.setParameter (vamplet::kParamLoopSize, 0.4); // the length in play: nothing to change
	EXPECT_FALSE (fx.view ().changeWaiting);
	fx.setParameter (vamplet::kParamLoopSize, 0.2);
	EXPECT_EQ (fx.view ().loopLength, 44100.0);
	EXPECT_TRUE (fx.view ().changeWaiting);
}

TEST (EngineState, SwitchAndStoredParameters)
{
	struct Case
	{
		int id;
		double value;
		double stored;
	};
	const Case cases[] = {
	    {12, 0.7, 1.0},  {12, 0.2, 0.0}, {13, 0.2, 0.0}, {13, 0.5, 1.0},   {3, 0.5, 1.0},
	    {4, 0.49, 0.0},  {9, 0.8, 0.0},  {10, 0.3, 0.3}, {11, 0.25, 0.25}, {6, 0.125, 0.125},
	    {7, 0.75, 0.75}, {8, 0.0, 0.0},  {14, 0.5, 0.0}, {-1, 0.5, 0.0},
	};
	for (const auto& c : cases)
	{
		VampletFX fx;
		fx.setParameter (c.id, c.value);
		EXPECT_EQ (fx.getParameter (c.id), c.stored) << "id " << c.id << " value " << c.value;
	}
}

TEST (EngineState, OutOfRangeValuesAreClampedAndNaNHandled)
{
	struct Case
	{
		int id;
		double value;
		double stored;
	};
	const Case cases[] = {
	    // clamped into [0, 1]
	    {2, 7.0, 1.0},
	    {2, -3.0, 0.0},
	    {7, kInf, 1.0},
	    {6, -kInf, 0.0},
	    {10, 2.0, 1.0},
	    {1, 1.5, 1.0},
	    {11, -0.5, 0.0},
	    // NaN: continuous controls keep their value ...
	    {1, kNaN, 0.0},
	    {2, kNaN, 0.5},
	    {5, kNaN, 0.0},
	    {6, kNaN, 0.5},
	    {7, kNaN, 1.0},
	    {11, kNaN, 1.0},
	    // ... switches count it as on
	    {0, kNaN, 1.0},
	    {3, kNaN, 1.0},
	    {4, kNaN, 1.0},
	    {8, kNaN, 1.0},
	    {10, kNaN, 1.0},
	    {12, kNaN, 1.0},
	    {13, kNaN, 1.0},
	};
	for (const auto& c : cases)
	{
		VampletFX fx;
		fx.setParameter (c.id, c.value);
		EXPECT_EQ (fx.getParameter (c.id), c.stored) << "id " << c.id << " value " << c.value;
	}
	VampletFX fx;
	fx.setParameter (vamplet::kParamLoopSize, 5.0); // clamped to 1.0: a thirty-second, not "off the table"
	EXPECT_EQ (fx.view ().slot.length, 2756.25);
	fx.setParameter (vamplet::kParamPitch, kNaN);
	EXPECT_EQ (fx.view ().slot.pitchRatio, 1.0);
	// Whatever arrives, the chunk stays finite.
	for (double v : chunkValues (fx))
		EXPECT_TRUE (std::isfinite (v));
}

TEST (EngineState, SetChunkAppliesAtMostFourteenValuesInsideTheBlock)
{
	std::vector<double> twenty (20, 1.0);
	twenty[14] = 0.25; // would land on nothing; must not be read as an ID
	auto bytes = makeChunk (1, 20, twenty);
	VampletFX a;
	EXPECT_EQ (a.setChunk (bytes.data (), static_cast<int> (bytes.size ()), false), 1);
	for (int id = 0; id < 14; ++id)
	{
		if (id == 9)
			continue;
		EXPECT_EQ (a.getParameter (id), 1.0) << id;
	}

	bytes = makeChunk (1, 3, {1.0, 0.2, 1.0, 1.0});
	VampletFX b;
	b.setChunk (bytes.data (), static_cast<int> (bytes.size ()), false);
	EXPECT_EQ (b.getParameter (vamplet::kParamLoop), 1.0);
	EXPECT_FLOAT_EQ (b.getParameter (vamplet::kParamLoopSize), 0.2f);
	EXPECT_EQ (b.getParameter (vamplet::kParamPitch), 1.0);
	EXPECT_EQ (b.getParameter (vamplet::kParamReverse), 0.0); // beyond the count

	// Count 14 but only two values inside the block: only IDs 0 and 1.
	bytes = makeChunk (1, 14, std::vector<double> (14, 1.0));
	VampletFX c;
	c.setChunk (bytes.data (), 8 + 8 * 2 + 7, false);
	EXPECT_EQ (c.getParameter (vamplet::kParamLoop), 1.0);
	EXPECT_EQ (c.getParameter (vamplet::kParamLoopSize), 1.0);
	EXPECT_EQ (c.getParameter (vamplet::kParamPitch), 0.5);

	VampletFX d;
	EXPECT_EQ (d.setChunk (nullptr, 120, false), 0);
	EXPECT_EQ (d.setChunk (bytes.data (), 7, false), 0);
	bytes = makeChunk (1, -5, std::vector<double> (14, 1.0));
	EXPECT_EQ (d.setChunk (bytes.data (), static_cast<int> (bytes.size ()), false), 1);
	EXPECT_EQ (chunkValues (d), chunkValues (*std::make_unique<VampletFX> ()));
}

TEST (EngineState, ParseChunkAcceptsOnlyWellFormedChunks)
{
	const std::vector<double> good (14, 0.25);
	struct Case
	{
		const char* name;
		std::vector<unsigned char> bytes;
		int size;
		bool ok;
	};
	std::vector<double> withNaN = good;
	withNaN[13] = kNaN;
	std::vector<double> withInf = good;
	withInf[0] = kInf;
	const auto full = makeChunk (1, 14, good);
	const Case cases[] = {
	    {"full", full, 120, true},
	    {"one value", makeChunk (1, 1, {0.5}), 16, true},
	    {"trailing bytes", full, 120, true},
	    {"version 2", makeChunk (2, 14, good), 120, false},
	    {"count 0", makeChunk (1, 0, {}), 8, false},
	    {"count 15", makeChunk (1, 15, std::vector<double> (15, 0.25)), 128, false},
	    {"negative count", makeChunk (1, -1, good), 120, false},
	    {"truncated", full, 119, false},
	    {"header only", full, 8, false},
	    {"short header", full, 7, false},
	    {"NaN", makeChunk (1, 14, withNaN), 120, false},
	    {"infinity", makeChunk (1, 14, withInf), 120, false},
	};
	for (const auto& c : cases)
	{
		double out[14];
		std::fill (out, out + 14, -1.0);
		int count = -1;
		EXPECT_EQ (vamplet::parseChunk (c.bytes.data (), c.size, out, &count), c.ok) << c.name;
		if (!c.ok)
		{
			EXPECT_EQ (count, -1) << c.name;
			EXPECT_EQ (out[0], -1.0) << c.name;
		}
	}
	double out[14];
	int count = 0;
	EXPECT_FALSE (vamplet::parseChunk (nullptr, 120, out, &count));
}

TEST (EngineState, ChunkRoundTripsThroughParseAndApply)
{
	VampletFX a;
	const double set[][2] = {{1, 0.6}, {2, 0.75}, {3, 1.0},  {4, 1.0},  {5, 5.0 / 7}, {6, 0.3},
	                         {7, 0.4}, {8, 0.0},  {10, 0.0}, {11, 0.6}, {12, 1.0},    {13, 0.0}};
	for (const auto& s : set)
		a.setParameter (static_cast<int> (s[0]), s[1]);
	void* data = nullptr;
	const int32_t size = a.getChunk (&data, false);
	double values[14];
	int count = 0;
	ASSERT_TRUE (vamplet::parseChunk (data, size, values, &count));
	std::free (data);
	ASSERT_EQ (count, 14);
	VampletFX b;
	b.applyChunkValues (values, count);
	EXPECT_EQ (chunkValues (a), chunkValues (b));
	EXPECT_EQ (b.view ().slot.fxId, 5);
	EXPECT_EQ (b.view ().slot.length, 11025.0);
}

TEST (EngineState, ResumeAllocatesOnceAndReplacesConversionBuffersOnNewBlockSize)
{
	VampletFX fx;
	EXPECT_EQ (fx.view ().conversionInput, nullptr);
	fx.resume (44100, 256);
	ASSERT_NE (fx.view ().captureBuffer[0], nullptr);
	ASSERT_NE (fx.view ().loopBuffer[1], nullptr);
	EXPECT_EQ (fx.view ().captureLength, 576002); // a bar at 20 BPM and 48 kHz, and two samples
	EXPECT_EQ (fx.view ().loopBufferLength, 576002);
	EXPECT_EQ (fx.view ().captureBuffer[1][576001], 0.0f);
	// One sample captured and taken live into a loop started on the first beat.
	vamplet::HostTimeInfo time;
	time.playing = time.ppqPosValid = time.tempoValid = true;
	fx.setHostTime (time);
	fx.setParameter (vamplet::kParamLoop, 1.0);
	double left = 0.5, right = -0.5, sink[2];
	double* in[2] = {&left, &right};
	double* out[2] = {&sink[0], &sink[1]};
	fx.processDouble (in, out, 1);
	ASSERT_EQ (fx.view ().captureBuffer[0][0], 0.5f);
	ASSERT_EQ (fx.view ().loopBuffer[1][0], -0.5f);
	const float* capture = fx.view ().captureBuffer[0];
	const float* loop = fx.view ().loopBuffer[0];
	const double* conversion = fx.view ().conversionInput;

	fx.resume (48000, 256);
	EXPECT_EQ (fx.view ().conversionInput, conversion);
	EXPECT_EQ (fx.view ().sampleRate, 48000.0);
	fx.setBlockSize (256);
	EXPECT_EQ (fx.view ().conversionInput, conversion);
	fx.setBlockSize (512);
	EXPECT_NE (fx.view ().conversionInput, conversion);
	EXPECT_EQ (fx.maxBlockSize (), 512);
	EXPECT_EQ (fx.view ().captureBuffer[0], capture);
	EXPECT_EQ (fx.view ().loopBuffer[0], loop);
	EXPECT_EQ (fx.view ().captureBuffer[0][0], 0.5f);
	EXPECT_EQ (fx.view ().loopBuffer[1][0], -0.5f);
}

TEST (EngineState, LoopSwitchWithTransportStopped)
{
	vamplet::test::LoopRig rig;
	VampletFX& fx = rig.fx;
	rig.playing = false;
	rig.render (256);
	fx.setParameter (vamplet::kParamLoopSize, 0.4);
	fx.setParameter (vamplet::kParamLoop, 1.0);
	EXPECT_TRUE (fx.view ().slot.active);
	EXPECT_TRUE (fx.view ().slotInPlay);
	EXPECT_EQ (fx.view ().loopLength, 22050.0);
	EXPECT_TRUE (fx.view ().loopState == vamplet::LoopState::kArmed);
	// A loop that played when the transport stopped waits armed; switched off, it is idle at once.
	rig.playing = true;
	rig.renderUntil (30000);
	ASSERT_TRUE (fx.view ().loopSounds);
	rig.playing = false;
	rig.render (256);
	fx.setParameter (vamplet::kParamLoop, 0.0);
	EXPECT_FALSE (fx.view ().slot.active);
	EXPECT_TRUE (fx.view ().loopState == vamplet::LoopState::kIdle); // no beat to wait for
	EXPECT_FALSE (fx.view ().loopSounds);
	EXPECT_EQ (fx.getParameter (vamplet::kParamLoop), 0.0);

	// A loop shorter than the wrap fade (441 samples) is doubled until the fade fits: a tempo
	// giving a beat of 2 000 samples.
	rig.bpm = 60.0 * 44100.0 / 2000.0;
	rig.render (256);
	ASSERT_EQ (fx.view ().beatLength, 2000.0);
	fx.setParameter (vamplet::kParamLoopSize, 1.0); // 250 samples
	fx.setParameter (vamplet::kParamLoop, 1.0);
	EXPECT_EQ (fx.view ().slot.length, 250.0);
	EXPECT_EQ (fx.view ().loopLength, 500.0);
}

TEST (EngineState, ReadScopeCopiesInOrderAcrossTheRingEnd)
{
	// The ring read up to three bytes before its end, then six display bytes 10..15 written.
	VampletFX fx;
	fx.resume (44100, 256);
	const int start = VampletFX::kScopeSize - 3;
	std::vector<double> in (256), sink (256);
	double* ins[2] = {in.data (), in.data ()};
	double* outs[2] = {sink.data (), sink.data ()};
	std::vector<int8_t> drained (VampletFX::kScopeSize);
	for (int done = 0; done < start;)
	{
		const int n = std::min (256, start - done);
		fx.processDouble (ins, outs, n); // transport stopped: silence
		done += n;
		fx.readScope (drained.data (), VampletFX::kScopeSize);
	}
	vamplet::HostTimeInfo time;
	time.playing = time.ppqPosValid = true;
	fx.setHostTime (time);
	for (int i = 0; i < 6; ++i)
		in[i] = (10 + i + 0.5) / 127.0;
	fx.processDouble (ins, outs, 6);
	int8_t out[16] = {};
	EXPECT_EQ (fx.readScope (out, 4), 4); // capacity limits the copy
	EXPECT_EQ (fx.readScope (out + 4, 16), 2);
	for (int i = 0; i < 6; ++i)
		EXPECT_EQ (out[i], 10 + i);
	EXPECT_EQ (fx.readScope (out, 16), 0);
	EXPECT_EQ (fx.scopeSpace (), VampletFX::kScopeSize - 1); // read up to where it was written
}

TEST (EngineState, BuffersHoldABarAtTwentyBeatsPerMinuteAtTheirRate)
{
	// {rate, samples per channel}: 44.1 and 48 kHz share a size; past 2^23 samples slow loops
	// are halved; a rate that is no number is sized for 192 kHz.
	const double cases[][2] = {{44100, 576002},   {48000, 576002},   {96000, 1152002},
	                           {192000, 2304002}, {768000, 8388608}, {NAN, 2304002}};
	for (const auto& c : cases)
	{
		VampletFX fx;
		fx.resume (c[0], 256);
		EXPECT_EQ (fx.view ().captureLength, c[1]) << c[0];
		EXPECT_EQ (fx.view ().loopBufferLength, c[1]) << c[0];
	}
	// A one-bar loop at 20 BPM and 192 kHz fits whole; at 19 BPM it is halved.
	for (double bpm : {20.0, 19.0})
	{
		VampletFX fx;
		fx.resume (192000, 256);
		vamplet::HostTimeInfo time;
		time.playing = true;
		time.tempo = bpm;
		time.sampleRate = 192000;
		fx.setHostTime (time);
		fx.setParameter (vamplet::kParamLoopSize, 0.0);
		std::vector<float> l (256), r (256);
		float* io[2] = {l.data (), r.data ()};
		fx.process (io, io, 256);
		fx.setParameter (vamplet::kParamLoop, 1.0);
		fx.process (io, io, 256);
		ASSERT_TRUE (fx.view ().loopSounds) << bpm;
		EXPECT_EQ (fx.view ().loopEnd, bpm == 20.0 ? 2304000.0 : 4 * 192000 * 60 / 19.0 / 2) << bpm;
	}
}
