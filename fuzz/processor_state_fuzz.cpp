// SPDX-License-Identifier: GPL-3.0-or-later
// Processor setState with arbitrary bytes: refused or applied, then a block is processed with
// the restored values and every engine parameter stays a finite value in [0, 1]; the state
// saved afterwards is a whole 120-byte chunk.
#include "fuzz/fuzzrig.h"

#include "engine/vampletfx.h"
#include "plugin/processor.h"

#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <cmath>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr int kBlock = 16;

// Holds one active processor with a stereo input and output bus wired into ProcessData and a
// playing transport at 120 BPM; it is used as a static, and its bus pointers point into its own
// arrays, so it must not be copied or moved.
struct Rig
{
	Rig ()
	{
		vamplet::fuzz::scratchHome ();
		host = new HostApplication;
		processor = new Vamplet;
		// The processor is initialized, then set up with kBlock as the block size, then activated,
		// before any process call.
		processor->initialize (host);
		ProcessSetup setup {kRealtime, kSample32, kBlock, 44100.0};
		processor->setupProcessing (setup);
		processor->setActive (true);
		for (int c = 0; c < 2; ++c)
		{
			inPtr[c] = in[c];
			outPtr[c] = out[c];
		}
		inBus.numChannels = outBus.numChannels = 2;
		inBus.channelBuffers32 = inPtr;
		outBus.channelBuffers32 = outPtr;
		context.state = ProcessContext::kPlaying | ProcessContext::kTempoValid |
		                ProcessContext::kProjectTimeMusicValid;
		context.tempo = 120.0;
		context.sampleRate = 44100.0;
		data.numSamples = kBlock;
		data.symbolicSampleSize = kSample32;
		data.numInputs = data.numOutputs = 1;
		data.inputs = &inBus;
		data.outputs = &outBus;
		data.processContext = &context;
	}

	void processBlock ()
	{
		for (int i = 0; i < kBlock; ++i)
			in[0][i] = in[1][i] = 0.25f * std::sin (0.1f * static_cast<float> (position + i));
		context.projectTimeSamples = position;
		// At 120 BPM and 44100 Hz a quarter note is 22050 samples, so this is the position in
		// quarter notes: sample 44100 gives 2.0.
		context.projectTimeMusic = static_cast<double> (position) / 22050.0;
		processor->process (data);
		// Advancing by one block keeps the transport moving forward across fuzz inputs.
		position += kBlock;
	}

	HostApplication* host;
	Vamplet* processor;
	float in[2][kBlock] {};
	float out[2][kBlock] {};
	float* inPtr[2];
	float* outPtr[2];
	AudioBusBuffers inBus {}, outBus {};
	ProcessContext context {};
	ProcessData data {};
	int64 position = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
	// Built once, so each input starts from whatever state earlier inputs left behind.
	static Rig rig;
	auto stream = vamplet::fuzz::streamFrom (data, size);
	// The result is not checked, because refusing the bytes and applying them are both accepted
	// outcomes.
	rig.processor->setState (&stream);
	rig.processBlock ();

	vamplet::VampletFX* engine = rig.processor->getEngine ();
	for (int id = 0; id < vamplet::kNumEngineParams; ++id)
	{
		const double v = engine->getParameter (id);
		FUZZ_CHECK (std::isfinite (v) && v >= 0.0 && v <= 1.0);
	}
	for (int c = 0; c < 2; ++c)
		for (float s : rig.out[c])
			FUZZ_CHECK (std::isfinite (s));

	MemoryStream saved;
	FUZZ_CHECK (rig.processor->getState (&saved) == kResultOk);
	// Whatever setState got, the saved state must be exactly one kChunkBytes chunk.
	FUZZ_CHECK (saved.getSize () == vamplet::kChunkBytes);
	return 0;
}
