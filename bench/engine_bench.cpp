// SPDX-License-Identifier: GPL-3.0-or-later
// Engine cost per second of stereo audio at 48 kHz in blocks of 128 samples: the transport
// stopped (input passed through), the transport running with the loop off (capture and
// pass-through), a playing loop without effect, and a playing loop through each of the eight
// loop effects at full wet; each loop case again on a decaying tail (a 20 ms burst, then
// silence, so the effects' memories decay towards zero); and several instances processed block
// by block in turn, as a host runs them. One iteration processes one second of audio per
// instance; the "realtime" counter is seconds of audio per second of processing, per instance.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/vampletfx.h"

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 128;
constexpr int kBlocksPerSecond = 375; // 375 x 128 = 48 000 samples
constexpr double kTempo = 120.0;

enum class Mode
{
	kStopped,
	kLoopOff,
	kPlainLoop,
	kEffect
};
enum class Input
{
	kMusic,
	kTail
};

// One second of a stereo test signal with transients and tones, so every effect has work
// (and no stage sinks into denormals on silence).
struct TestSignal
{
	std::vector<float> left, right;
	explicit TestSignal (Input input)
	: left (kBlock * kBlocksPerSecond), right (kBlock * kBlocksPerSecond)
	{
		uint32_t seed = 12345;
		for (size_t n = 0; n < left.size (); ++n)
		{
			const double t = static_cast<double> (n) / kRate;
			const double beatT = std::fmod (t, 0.5);
			seed = seed * 1664525u + 1013904223u;
			const double noise = static_cast<double> (seed >> 8) / 8388608.0 - 1.0;
			const double kick = 0.6 * std::sin (2.0 * M_PI * 60.0 * beatT) * std::exp (-beatT * 18.0);
			const double tone = 0.2 * std::sin (2.0 * M_PI * 220.0 * t) + 0.05 * noise;
			left[n] = static_cast<float> (kick + tone);
			right[n] = static_cast<float> (kick - tone);
			// A tail: only the first 20 ms of each second sound.
			if (input == Input::kTail && t >= 0.02)
				left[n] = right[n] = 0.0f;
		}
	}
};

class EngineRun
{
public:
	EngineRun (Mode mode, int effect, Input input)
	: fx (new vamplet::VampletFX ()), out (2, std::vector<float> (kBlock)), signal (input)
	{
		fx->resume (kRate, kBlock);
		if (mode == Mode::kStopped)
			return;
		playing = true;
		if (mode == Mode::kLoopOff)
		{
			runSecond ();
			return;
		}
		fx->setParameter (vamplet::kParamLoopSize, 0.2); // half a bar
		fx->setParameter (vamplet::kParamFxOn, mode == Mode::kEffect ? 1.0 : 0.0);
		fx->setParameter (vamplet::kParamFxId, effect / 7.0);
		fx->setParameter (vamplet::kParamFxParam, 0.5);
		fx->setParameter (vamplet::kParamDryWet, 1.0);
		runSecond (); // capture, switch on, let the loop start on the beat
		fx->setParameter (vamplet::kParamLoop, 1.0);
		runSecond ();
	}

	void runSecond ()
	{
		for (int b = 0; b < kBlocksPerSecond; ++b)
			runBlock (b);
	}

	// Block b of the second.
	void runBlock (int b)
	{
		float* outs[2] = {out[0].data (), out[1].data ()};
		float* ins[2] = {signal.left.data () + b * kBlock, signal.right.data () + b * kBlock};
		vamplet::HostTimeInfo t;
		t.timeInfoValid = true;
		t.playing = playing;
		t.tempoValid = true;
		t.tempo = kTempo;
		t.sampleRate = kRate;
		t.samplesPerBeat = 60.0 * kRate / kTempo;
		t.ppqPosValid = true;
		t.ppqPos = static_cast<double> (position) / t.samplesPerBeat;
		t.samplePos = position;
		fx->setHostTime (t);
		fx->process (ins, outs, kBlock);
		if (playing)
			position += kBlock;
	}

	bool loopPlaying () const { return fx->view ().loopSounds; }
	bool transportRunning () const { return fx->view ().transportPlaying; }

private:
	std::unique_ptr<vamplet::VampletFX> fx;
	std::vector<std::vector<float>> out;
	TestSignal signal;
	bool playing = false;
	int64_t position = 0;
};

// `instances` engines in one process, each fed its blocks in turn as a host does.
void engineSecond (benchmark::State& state, Mode mode, int effect, Input input, int instances)
{
	std::vector<std::unique_ptr<EngineRun>> runs;
	for (int k = 0; k < instances; ++k)
	{
		runs.push_back (std::make_unique<EngineRun> (mode, effect, input));
		const bool loopExpected = mode == Mode::kPlainLoop || mode == Mode::kEffect;
		if (loopExpected != runs.back ()->loopPlaying () ||
		    (mode != Mode::kStopped) != runs.back ()->transportRunning ())
		{
			state.SkipWithError ("the engine is not in the state the case names");
			return;
		}
	}
	for (auto _ : state)
	{
		for (int b = 0; b < kBlocksPerSecond; ++b)
			for (auto& run : runs)
				run->runBlock (b);
	}
	// One second of audio per instance and iteration: the rate of this counter is the realtime
	// factor of one instance.
	state.counters["realtime"] = benchmark::Counter (static_cast<double> (instances),
	                                                 benchmark::Counter::kIsIterationInvariantRate);
}

const char* const kEffectNames[] = {"gate",   "bit_reducer", "autopan", "hipass",
                                    "phaser", "time_expand", "reverb",  "delay"};

} // namespace

int main (int argc, char** argv)
{
	auto add = [] (const std::string& name, Mode mode, int effect, Input input, int instances = 1) {
		benchmark::RegisterBenchmark (("engine/" + name).c_str (), engineSecond, mode, effect, input,
		                              instances)
		    ->Unit (benchmark::kMillisecond);
	};
	add ("transport_stopped", Mode::kStopped, 0, Input::kMusic);
	for (Input input : {Input::kMusic, Input::kTail})
	{
		const std::string suffix = input == Input::kTail ? "_tail" : "";
		add ("loop_off" + suffix, Mode::kLoopOff, 0, input);
		add ("loop_plain" + suffix, Mode::kPlainLoop, 0, input);
		for (int k = 0; k < 8; ++k)
			add (std::string ("loop_") + kEffectNames[k] + suffix, Mode::kEffect, k, input);
	}
	add ("instances_8_loop_plain", Mode::kPlainLoop, 0, Input::kMusic, 8);
	add ("instances_8_loop_reverb", Mode::kEffect, 6, Input::kMusic, 8);
	benchmark::Initialize (&argc, argv);
	if (benchmark::ReportUnrecognizedArguments (argc, argv))
		return 1;
	benchmark::RunSpecifiedBenchmarks ();
	benchmark::Shutdown ();
	return 0;
}
