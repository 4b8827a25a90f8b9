// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugin/processor.h"

#include "engine/vampletfx.h"
#include "plugin/ids.h"
#include "plugin/midiassignfile.h"
#include "plugin/userfolders.h"
#include "vst3/streamread.h"

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace Steinberg {
namespace Vst {

using vamplet::VampletFX;

namespace {

int32 channelCount (SpeakerArrangement arr)
{
	return static_cast<int32> (std::bitset<64> (arr).count ());
}

template <typename Sample>
Sample* channel (AudioBusBuffers& bus, int32 c);
template <>
float* channel<float> (AudioBusBuffers& bus, int32 c)
{
	return bus.channelBuffers32[c];
}
template <>
double* channel<double> (AudioBusBuffers& bus, int32 c)
{
	return bus.channelBuffers64[c];
}

// The block's own sample size says what its buffers hold (a host may send 64-bit blocks
// although the setup asked for 32-bit ones).
size_t sampleBytes (const ProcessData& data)
{
	return data.symbolicSampleSize == kSample64 ? sizeof (double) : sizeof (float);
}

void* rawChannel (const ProcessData& data, AudioBusBuffers& bus, int32 c)
{
	return data.symbolicSampleSize == kSample64 ? static_cast<void*> (bus.channelBuffers64[c])
	                                            : static_cast<void*> (bus.channelBuffers32[c]);
}

// The bus's channel array and each of its channels are there: hosts may hand over a bus whose
// buffers are missing (a null array or null channels).
bool hasChannelBuffers (const ProcessData& data, const AudioBusBuffers& bus)
{
	void* const* channels = data.symbolicSampleSize == kSample64
	                            ? reinterpret_cast<void* const*> (bus.channelBuffers64)
	                            : reinterpret_cast<void* const*> (bus.channelBuffers32);
	if (!channels)
		return false;
	for (int32 c = 0; c < bus.numChannels; ++c)
		if (!channels[c])
			return false;
	return true;
}

bool hasOutput (const ProcessData& data)
{
	return data.numOutputs > 0 && data.outputs && data.outputs[0].numChannels > 0 &&
	       hasChannelBuffers (data, data.outputs[0]);
}

bool hasInput (const ProcessData& data)
{
	return data.numInputs > 0 && data.inputs && data.inputs[0].numChannels > 0 &&
	       hasChannelBuffers (data, data.inputs[0]);
}

} // namespace

Vamplet::Vamplet () : engine (new VampletFX ()), askHostPending (true)
{
	setControllerClass (vamplet::kControllerUID);
	// The per-user files: the settings folder is made when missing, and the engine gets the
	// MIDI-assign table from its file.
	vamplet::prepareSettingsFolder ();
	vamplet::MidiAssignFile::load (engine->assignTable ());
	fileTable = engine->assignTable ();
	publishEngineValues ();
}

Vamplet::~Vamplet ()
{
	// The engine's changes to the assign table (a learned note) go back to the file.
	vamplet::MidiAssignFile::save (engine->assignTable ());
	delete engine;
}

tresult Vamplet::receiveText (const char8*)
{
	return kResultOk;
}

tresult PLUGIN_API Vamplet::initialize (FUnknown* context)
{
	tresult result = AudioEffect::initialize (context);
	if (result != kResultOk)
		return result;
	addAudioInput (STR16 ("Stereo In"), SpeakerArr::kStereo);
	addAudioOutput (STR16 ("Stereo Out"), SpeakerArr::kStereo);
	addEventInput (STR16 ("MIDI In"), 16);
	addEventOutput (STR16 ("MIDI Out Vamplet"), 16);
	return kResultOk;
}

tresult PLUGIN_API Vamplet::terminate ()
{
	return AudioEffect::terminate ();
}

tresult PLUGIN_API Vamplet::setBusArrangements (SpeakerArrangement* inputs, int32 numIns,
                                                SpeakerArrangement* outputs, int32 numOuts)
{
	if (numIns != 1 || numOuts != 1 || !inputs || !outputs)
		return kResultFalse;
	// Before initialize there are no buses to compare with or rebuild.
	AudioBus* firstInput = getAudioInput (0);
	if (!firstInput)
		return kResultFalse;

	const SpeakerArrangement in = inputs[0];
	const SpeakerArrangement out = outputs[0];
	const int32 inChannels = channelCount (in);
	const int32 outChannels = channelCount (out);

	if (inChannels == 1 && outChannels == 1)
	{
		if (firstInput->getArrangement () != in)
		{
			removeAudioBusses ();
			addAudioInput (STR16 ("Mono In"), in);
			addAudioOutput (STR16 ("Mono Out"), in);
		}
		return kResultOk;
	}
	if (inChannels == 2 && outChannels == 2)
	{
		removeAudioBusses ();
		addAudioInput (STR16 ("Stereo In"), in);
		addAudioOutput (STR16 ("Stereo Out"), out);
		return kResultOk;
	}
	// Anything else falls back to the stereo pair and is refused.
	if (firstInput->getArrangement () != SpeakerArr::kStereo)
	{
		removeAudioBusses ();
		addAudioInput (STR16 ("Stereo In"), SpeakerArr::kStereo);
		addAudioOutput (STR16 ("Stereo Out"), SpeakerArr::kStereo);
	}
	return kResultFalse;
}

tresult PLUGIN_API Vamplet::canProcessSampleSize (int32 symbolicSampleSize)
{
	return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API Vamplet::setupProcessing (ProcessSetup& setup)
{
	// A refused setup keeps the previous one; the base class would take over the block size and
	// rate before refusing the sample size.
	if (canProcessSampleSize (setup.symbolicSampleSize) != kResultTrue)
		return kResultFalse;
	return AudioEffect::setupProcessing (setup);
}

tresult PLUGIN_API Vamplet::setActive (TBool state)
{
	if (state)
	{
		const int32 maxBlock = std::max<int32> (1, processSetup.maxSamplesPerBlock);
		// Silent channels stand in for a missing input; both widths, since a host may hand
		// 64-bit buffers against the announced setup.
		if (silenceLength () != maxBlock)
		{
			silence32.assign (static_cast<size_t> (maxBlock), 0.0f);
			silence64.assign (static_cast<size_t> (maxBlock), 0.0);
		}
		engine->resume (processSetup.sampleRate, maxBlock);
		if (events.size () != static_cast<size_t> (kEventCapacity))
			events.resize (static_cast<size_t> (kEventCapacity));
		applyRestoredState ();
		// The bypass fade takes the engine's fade length at this rate.
		const double rate = processSetup.sampleRate;
		bypassFade.setSamplerate ((std::isfinite (rate) && rate > 0.0 && rate < 1.0e7) ? int (rate) : 0);
		const size_t fade = static_cast<size_t> (std::max (bypassFade.size, 0));
		if (dryLeft.size () != fade)
		{
			dryLeft.assign (fade, 0.0f);
			dryRight.assign (fade, 0.0f);
		}
		bypassKnown = false;
	}
	else
		engine->suspend ();
	return AudioEffect::setActive (state);
}

uint32 PLUGIN_API Vamplet::getProcessContextRequirements ()
{
	using R = IProcessContextRequirements;
	return R::kNeedSystemTime | R::kNeedContinousTimeSamples | R::kNeedProjectTimeMusic |
	       R::kNeedBarPositionMusic | R::kNeedCycleMusic | R::kNeedSamplesToNextClock | R::kNeedTempo |
	       R::kNeedTimeSignature | R::kNeedChord | R::kNeedFrameRate | R::kNeedTransportState;
}

//------------------------------------------------------------------------
// State: the engine's chunk (version, count, the parameter values in ID order).
//------------------------------------------------------------------------

tresult PLUGIN_API Vamplet::getState (IBStream* state)
{
	if (!state)
		return kResultFalse;
	// The values the audio thread last left the engine with, and over them a restore it has not
	// applied yet, as the engine will keep it: what plays now or from the next block on.
	double values[vamplet::kNumEngineParams];
	restoreMailbox.inspect ([&] (const double* waiting, int count) {
		engineValues.read (values);
		for (int id = 0; id < count; ++id)
			values[id] = VampletFX::storedParameter (id, waiting[id], values[id]);
	});
	unsigned char chunk[vamplet::kChunkBytes];
	vamplet::writeChunk (values, chunk);
	int32 written = 0;
	tresult result = state->write (chunk, vamplet::kChunkBytes, &written);
	if (result == kResultOk && written != vamplet::kChunkBytes)
		result = kResultFalse;
	return result;
}

tresult PLUGIN_API Vamplet::setState (IBStream* state)
{
	if (!state)
		return kResultFalse;
	// Read at most one whole chunk; parseChunk decides whether what arrived is complete.
	unsigned char bytes[vamplet::kChunkBytes];
	const int32 total = readUpTo (state, bytes, vamplet::kChunkBytes);
	double values[vamplet::kNumEngineParams];
	int count = 0;
	if (!vamplet::parseChunk (bytes, total, values, &count))
		return kResultFalse;
	// The audio thread applies the values at the start of its next block (or activation does).
	restoreMailbox.post (values, count);
	return kResultOk;
}

void Vamplet::applyRestoredState ()
{
	double values[vamplet::kNumEngineParams];
	if (int count = restoreMailbox.beginTake (values))
	{
		engine->applyChunkValues (values, count);
		publishEngineValues ();
		restoreMailbox.endTake ();
	}
}

// Audio thread (or the main thread while no block is processed).
void Vamplet::publishEngineValues ()
{
	double values[vamplet::kNumEngineParams];
	for (int id = 0; id < vamplet::kNumEngineParams; ++id)
		values[id] = engine->getParameter (id);
	engineValues.publish (values);
}

//------------------------------------------------------------------------
// Audio thread
//------------------------------------------------------------------------

void Vamplet::processVstTimeInfo (ProcessData& data)
{
	ProcessContext* ctx = data.processContext;
	haveContext = ctx != nullptr;
	if (!ctx)
		return;
	vamplet::HostTimeInfo& t = blockStartTime;
	const uint32 s = ctx->state;
	t.playing = (s & ProcessContext::kPlaying) != 0;
	t.timeInfoValid = true;
	t.cycleActive = (s & ProcessContext::kCycleActive) != 0;
	t.ppqPosValid = (s & ProcessContext::kProjectTimeMusicValid) != 0;
	t.tempoValid = (s & ProcessContext::kTempoValid) != 0;
	t.tempo = t.tempoValid ? ctx->tempo : vamplet::kDefaultTempo;
	t.timeSigNumerator = static_cast<double> (ctx->timeSigNumerator);
	t.timeSigDenominator = static_cast<double> (ctx->timeSigDenominator);
	t.samplePos = ctx->projectTimeSamples;
	t.ppqPos = t.ppqPosValid ? ctx->projectTimeMusic : 0.0;
	t.sampleRate = ctx->sampleRate;
	t.samplesPerBeat = t.tempo == 0.0 ? vamplet::kDefaultSamplesPerBeat : t.sampleRate * 60.0 / t.tempo;
	t.cycleStartPos = ctx->cycleStartMusic;
	t.cycleEndPos = ctx->cycleEndMusic;
	engine->setHostTime (t);
}

int32 Vamplet::gatherEvents (ProcessData& data)
{
	int32 count = 0;
	int32 order = 0;
	const int32 end = std::max<int32> (data.numSamples, 0);
	auto add = [&] (BlockEvent e) {
		e.offset = std::clamp<int32> (e.offset, 0, end);
		e.order = order++;
		if (count < static_cast<int32> (events.size ()))
			events[static_cast<size_t> (count++)] = e;
		else
			applyEvent (e); // no room left: at the block's start
	};
	if (IParameterChanges* changes = data.inputParameterChanges)
	{
		const int32 queues = changes->getParameterCount ();
		for (int32 q = 0; q < queues; ++q)
		{
			IParamValueQueue* queue = changes->getParameterData (q);
			if (!queue)
				continue;
			const auto id = static_cast<int32> (queue->getParameterId ());
			const int32 points = queue->getPointCount ();
			for (int32 i = 0; i < points; ++i)
			{
				int32 offset = 0;
				ParamValue value = 0;
				if (queue->getPoint (i, offset, value) == kResultTrue)
					add ({offset, 0, BlockEvent::kParameter, id, value});
			}
		}
	}
	if (IEventList* list = data.inputEvents)
	{
		const int32 n = list->getEventCount ();
		for (int32 i = 0; i < n; ++i)
		{
			Event e {};
			if (list->getEvent (i, e) != kResultOk)
				continue;
			if (e.type == Event::kNoteOnEvent)
				add ({e.sampleOffset, 0, BlockEvent::kNoteOn, e.noteOn.pitch,
				      static_cast<double> (static_cast<int> (e.noteOn.velocity * 127.0f))});
			else if (e.type == Event::kNoteOffEvent)
				add ({e.sampleOffset, 0, BlockEvent::kNoteOff, e.noteOff.pitch,
				      static_cast<double> (static_cast<int> (127.0f * e.noteOff.velocity))});
		}
	}
	// By sample, then as the host listed them (std::sort allocates nothing).
	std::sort (events.begin (), events.begin () + count, [] (const BlockEvent& a, const BlockEvent& b) {
		return a.offset != b.offset ? a.offset < b.offset : a.order < b.order;
	});
	return count;
}

void Vamplet::applyEvent (const BlockEvent& e)
{
	switch (e.kind)
	{
		case BlockEvent::kParameter:
			engine->setParameter (e.id, e.value);
			break;
		case BlockEvent::kNoteOn:
		{
			const bool wasLearning = engine->learning ();
			engine->noteOn (e.id, static_cast<int> (e.value), e.offset);
			if (wasLearning && !engine->learning ())
				learnedNote.store (e.id, std::memory_order_release);
			break;
		}
		case BlockEvent::kNoteOff:
			engine->noteOff (e.id, static_cast<int> (e.value), e.offset);
			break;
	}
}

void Vamplet::timeInfoAt (int32 offset)
{
	if (!haveContext)
		return;
	vamplet::HostTimeInfo t = blockStartTime;
	// As a host that had sent a block starting here would describe it: the song position runs
	// on only while playing, and the host's cycle wraps back to its start once the position
	// reaches its end.
	const bool rateUsable = std::isfinite (t.sampleRate) && t.sampleRate > 0.0;
	if (offset > 0 && t.playing)
	{
		t.samplePos += offset;
		if (t.ppqPosValid && rateUsable && std::isfinite (t.tempo) && t.tempo > 0.0)
		{
			t.ppqPos += offset * t.tempo / (60.0 * t.sampleRate);
			const double cycleLength = t.cycleEndPos - t.cycleStartPos;
			if (t.cycleActive && cycleLength > 0.0 && t.ppqPos >= t.cycleEndPos)
			{
				t.ppqPos -= cycleLength;
				if (t.ppqPos >= t.cycleEndPos)
					t.ppqPos = t.cycleStartPos + std::fmod (t.ppqPos - t.cycleStartPos, cycleLength);
				const double samples = t.ppqPos * 60.0 / t.tempo * t.sampleRate;
				if (std::isfinite (samples))
					t.samplePos = std::llround (samples);
			}
		}
	}
	engine->setHostTime (t);
}

// The engine's entry point for each sample width.
void Vamplet::renderPiece (float** in, float** out, int32 n)
{
	engine->process (in, out, n);
}

void Vamplet::renderPiece (double** in, double** out, int32 n)
{
	engine->processDouble (in, out, n);
}

template <typename Sample>
void Vamplet::renderBlock (ProcessData& data, int32 from, int32 count, int32 inChannels,
                           int32 outChannels, const std::vector<Sample>& silence)
{
	// Hosts may send blocks longer than announced: render them in pieces the engine's
	// conversion buffers can take, each with the transport of its own first sample, so the
	// block sounds as the same audio would in announced-size blocks.
	const int32 piece = std::max<int32> (1, std::min (engine->maxBlockSize (), silenceLength ()));
	for (int32 done = from; done < from + count; done += piece)
	{
		timeInfoAt (done);
		Sample* in[2];
		Sample* out[2];
		for (int32 c = 0; c < 2; ++c)
		{
			in[c] = c < inChannels ? channel<Sample> (data.inputs[0], c) + done
			                       : const_cast<Sample*> (silence.data ());
			out[c] = c < outChannels ? channel<Sample> (data.outputs[0], c) + done : nullptr;
		}
		renderPiece (in, outChannels > 0 ? out : nullptr, std::min (piece, from + count - done));
	}
}

void Vamplet::render (ProcessData& data, int32 from, int32 count)
{
	const bool haveInput = hasInput (data);
	const int32 inChannels = haveInput ? std::min (data.inputs[0].numChannels, 2) : 0;
	const bool haveOutput = hasOutput (data);
	const int32 outChannels = haveOutput ? std::min (data.outputs[0].numChannels, 2) : 0;

	// A block without input channels gets one silent channel; a mono input feeds both sides
	// of a stereo output (the engine reads channel 0 for both). A block without an output is
	// rendered all the same: the engine captures it and its loop moves on.
	engine->setChannels (std::max<int32> (inChannels, 1), outChannels);

	if (data.symbolicSampleSize == kSample64)
		renderBlock (data, from, count, inChannels, outChannels, silence64);
	else
		renderBlock (data, from, count, inChannels, outChannels, silence32);

	if (!haveOutput)
		return;
	// The engine serves two channels; any further ones are silent, never stale.
	AudioBusBuffers& out = data.outputs[0];
	const size_t width = sampleBytes (data);
	for (int32 c = 2; c < out.numChannels; ++c)
		if (void* dst = rawChannel (data, out, c))
			std::memset (static_cast<char*> (dst) + from * width, 0,
			             static_cast<size_t> (count) * width);
}

void Vamplet::clearOutputs (ProcessData& data)
{
	AudioBusBuffers& out = data.outputs[0];
	const size_t bytes = static_cast<size_t> (data.numSamples) * sampleBytes (data);
	for (int32 c = 0; c < out.numChannels; ++c)
		if (void* dst = rawChannel (data, out, c))
			std::memset (dst, 0, bytes);
}

namespace {

// The input channel that bypass copies to output channel c, or -1 for silence.
int32 bypassSource (const ProcessData& data, int32 c)
{
	const int32 inChannels = hasInput (data) ? data.inputs[0].numChannels : 0;
	if (inChannels <= 0)
		return -1;
	return data.outputs[0].numChannels <= inChannels ? c : 0;
}

} // namespace

void Vamplet::bypassCopy (ProcessData& data, int32 from, int32 count)
{
	AudioBusBuffers& out = data.outputs[0];
	const size_t width = sampleBytes (data);
	const size_t bytes = static_cast<size_t> (count) * width;
	for (int32 c = 0; c < out.numChannels; ++c)
	{
		auto* dst = static_cast<char*> (rawChannel (data, out, c));
		if (!dst)
			continue;
		dst += from * width;
		const int32 source = bypassSource (data, c);
		const auto* src =
		    source < 0 ? nullptr : static_cast<const char*> (rawChannel (data, data.inputs[0], source));
		if (!src)
			std::memset (dst, 0, bytes); // nothing to pass through
		else if (src + from * width != dst)
			std::memmove (dst, src + from * width, bytes);
	}
}

void Vamplet::keepDry (ProcessData& data, int32 from, int32 count)
{
	float* dry[2] = {dryLeft.data (), dryRight.data ()};
	for (int32 c = 0; c < 2; ++c)
	{
		const int32 source = bypassSource (data, std::min (c, data.outputs[0].numChannels - 1));
		const void* src = source < 0 ? nullptr : rawChannel (data, data.inputs[0], source);
		for (int32 i = 0; i < count; ++i)
		{
			if (!src)
				dry[c][i] = 0.0f;
			else if (data.symbolicSampleSize == kSample64)
				dry[c][i] = static_cast<float> (static_cast<const double*> (src)[from + i]);
			else
				dry[c][i] = static_cast<const float*> (src)[from + i];
		}
	}
}

void Vamplet::mixBypassFade (ProcessData& data, int32 from, int32 count, bool intoBypass)
{
	AudioBusBuffers& out = data.outputs[0];
	const int32 channels = std::min (out.numChannels, 2);
	const bool wide = data.symbolicSampleSize == kSample64;
	auto get = [&] (int32 c, int32 i) {
		void* p = rawChannel (data, out, std::min (c, channels - 1));
		return wide ? static_cast<float> (static_cast<double*> (p)[from + i])
		            : static_cast<float*> (p)[from + i];
	};
	auto put = [&] (int32 c, int32 i, float v) {
		if (c >= channels)
			return;
		void* p = rawChannel (data, out, c);
		if (wide)
			static_cast<double*> (p)[from + i] = v;
		else
			static_cast<float*> (p)[from + i] = v;
	};
	for (int32 i = 0; i < count; ++i)
	{
		const float engineLeft = get (0, i), engineRight = get (1, i);
		// The fade runs from the old signal to the new one.
		float left = intoBypass ? dryLeft[i] : engineLeft;
		float right = intoBypass ? dryRight[i] : engineRight;
		if (intoBypass)
			bypassFade.process (left, right, engineLeft, engineRight);
		else
			bypassFade.process (left, right, dryLeft[i], dryRight[i]);
		put (0, i, left);
		put (1, i, right);
	}
}

tresult PLUGIN_API Vamplet::process (ProcessData& data)
{
	// 1. Transport at the block's start and a restored state; then every parameter point and
	//    note of the block, each applied at its own sample between the spans it separates.
	processVstTimeInfo (data);
	applyRestoredState ();
	takeLearnRequest ();
	engine->startProcessMIDI ();
	const int32 count = gatherEvents (data);
	const int32 n = data.numSamples;
	int32 next = 0;
	auto applyUpTo = [&] (int32 offset) {
		while (next < count && events[static_cast<size_t> (next)].offset <= offset)
			applyEvent (events[static_cast<size_t> (next++)]);
	};
	if (data.numOutputs > 0 && data.outputs)
		data.outputs[0].silenceFlags = 0;

	if (n <= 0 || silenceLength () <= 0)
	{
		// A block of no samples still hands the transport values to the engine; before activation
		// there is nothing to render with.
		applyUpTo (std::numeric_limits<int32>::max ());
		if (n == 0)
			engine->process (nullptr, nullptr, 0);
		else if (n > 0 && hasOutput (data))
			clearOutputs (data);
	}
	else
	{
		// 2. Audio, span by span.
		for (int32 from = 0; from < n;)
		{
			applyUpTo (from);
			const int32 to = next < count ? std::min (events[static_cast<size_t> (next)].offset, n) : n;
			renderSpan (data, from, to - from);
			from = to;
		}
		applyUpTo (std::numeric_limits<int32>::max ()); // at the block's end: from the next block on
	}
	engine->endProcessMIDI ();
	publishEngineValues (); // for a state save
	return kResultOk;
}

void Vamplet::renderSpan (ProcessData& data, int32 from, int32 count)
{
	const double bypass = engine->getParameter (vamplet::kParamBypass);
	const bool bypassNow = !(bypass < 0.5); // at 0.5 and above, or not a number
	if (!hasOutput (data))
	{
		// Nothing to hear: the engine still takes the span unless bypassed.
		if (!bypassNow)
			render (data, from, count);
		return;
	}
	if (!bypassKnown)
		bypassed = bypassNow;
	else if (bypassNow != bypassed)
	{
		// Switched: fade from where the output is now. Switched back while a fade runs, the fade
		// turns round from the mix it has reached.
		bypassed = bypassNow;
		bypassFade.turnRound ();
	}
	bypassKnown = true;
	const int32 fading = std::min (count, std::max (0, bypassFade.size - bypassFade.position));
	if (fading > 0)
		keepDry (data, from, fading);
	if (bypassNow)
	{
		// The engine plays on under the fade; after it, the input passes untouched.
		if (fading > 0)
		{
			render (data, from, fading);
			mixBypassFade (data, from, fading, true);
		}
		bypassCopy (data, from + fading, count - fading);
	}
	else
	{
		render (data, from, count);
		if (fading > 0)
			mixBypassFade (data, from, fading, false);
	}
}

//------------------------------------------------------------------------
// Messages and the timer routine (user-interface thread)
//------------------------------------------------------------------------

void Vamplet::takeLearnRequest ()
{
	switch (learnRequest.exchange (kLearnNone, std::memory_order_acquire))
	{
		case kLearnArm:
			engine->setSampleIdToAssign (0);
			break;
		case kLearnCancel:
			engine->cancelLearn ();
			break;
		default:
			break;
	}
}

tresult PLUGIN_API Vamplet::notify (IMessage* message)
{
	if (!message)
		return kInvalidArgument;
	if (FIDStringsEqual (message->getMessageID (), "IntMessage"))
	{
		int64 value = 0;
		if (IAttributeList* attrs = message->getAttributes ())
		{
			if (attrs->getInt ("linuxtimer", value) == kResultOk)
				onTimer (nullptr);
			else if (attrs->getInt ("midilearn", value) == kResultOk)
			{
				// Armed or disarmed at the start of the next block; the window shows it at once.
				learnRequest.store (value != 0 ? kLearnArm : kLearnCancel, std::memory_order_release);
				sendLearning (value != 0);
				return kResultOk;
			}
		}
	}
	return AudioEffect::notify (message);
}

void Vamplet::sendLearning (bool on)
{
	if (IMessage* msg = allocateMessage ())
	{
		msg->setMessageID ("IntMessage");
		msg->getAttributes ()->setInt ("learning", on ? 1 : 0);
		sendMessage (msg);
		msg->release ();
	}
}

void Vamplet::sendLoopNotes ()
{
	unsigned char notes[vamplet::kMidiNotes];
	const int count = fileTable.notesOf (0, notes);
	if (IMessage* msg = allocateMessage ())
	{
		msg->setMessageID ("BinaryMessage");
		msg->getAttributes ()->setBinary ("LoopNotes", notes, static_cast<uint32> (count));
		sendMessage (msg);
		msg->release ();
	}
}

void Vamplet::onTimer (Timer*)
{
	// 0. A note learned on the audio thread: into the table file (only the changed entry,
	// atomically) and to the window.
	const int learned = learnedNote.exchange (-1, std::memory_order_acquire);
	if (learned >= 0 && learned < vamplet::kMidiNotes)
	{
		fileTable.slot[learned] = 0;
		fileTable.changed[learned] = true;
		vamplet::MidiAssignFile::save (fileTable);
		sendLearning (false);
		sendLoopNotes ();
	}

	// 1. The one-time host query.
	if (askHostPending)
	{
		IMessage* msg = allocateMessage ();
		tresult sent = kResultFalse;
		if (msg)
		{
			msg->setMessageID ("IntMessage");
			msg->getAttributes ()->setInt ("askpresonus", 1);
			sent = sendMessage (msg);
			msg->release ();
		}
		if (!msg || sent != kResultOk)
			askHostPending = false;
	}

	// 2. Notes the engine saw since the last tick. Without a message the notes stay listed
	// and go out with later ones.
	if (engine->notes ().takePendingFlag ())
	{
		if (IMessage* msg = allocateMessage ())
		{
			unsigned char notes[vamplet::NoteList::kBytes];
			const int bytes = engine->notes ().take (notes, sizeof (notes));
			msg->setMessageID ("BinaryMessage");
			msg->getAttributes ()->setBinary ("MidiNote", notes, static_cast<uint32> (bytes));
			sendMessage (msg);
			msg->release ();
		}
	}

	// 3. Oscilloscope bytes written since the last tick; sent even when there are none.
	int8_t scope[kScopeMessageCapacity];
	const int n = engine->readScope (scope, kScopeMessageCapacity - 1);
	if (IMessage* msg = allocateMessage ())
	{
		msg->setMessageID ("BinaryMessage");
		msg->getAttributes ()->setBinary ("AudioData", scope, static_cast<uint32> (n));
		sendMessage (msg);
		msg->release ();
	}
}

} // namespace Vst
} // namespace Steinberg
