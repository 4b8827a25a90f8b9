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

#include <bitset>

namespace Steinberg {
namespace Vst {

using vamplet::VampletFX;

namespace {

int32 channelCount (SpeakerArrangement arr)
{
	return static_cast<int32> (std::bitset<64> (arr).count ());
}

// The format-neutral view of a bus's buffers for the block's sample size.
void* const* busChannels (const ProcessData& data, const AudioBusBuffers& bus)
{
	return data.symbolicSampleSize == kSample64 ? reinterpret_cast<void* const*> (bus.channelBuffers64)
	                                            : reinterpret_cast<void* const*> (bus.channelBuffers32);
}

} // namespace

Vamplet::Vamplet () : askHostPending (true)
{
	setControllerClass (vamplet::kControllerUID);
	// The per-user files: the settings folder is made when missing, and the engine gets the
	// MIDI-assign table from its file.
	vamplet::prepareSettingsFolder ();
	vamplet::MidiAssignFile::load (engine ().assignTable ());
	fileTable = engine ().assignTable ();
}

Vamplet::~Vamplet ()
{
	// The engine's changes to the assign table (a learned note) go back to the file.
	vamplet::MidiAssignFile::save (engine ().assignTable ());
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
		renderer.activate (processSetup.sampleRate, processSetup.maxSamplesPerBlock);
	else
		renderer.deactivate ();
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
	unsigned char chunk[vamplet::kChunkBytes];
	renderer.saveState (chunk);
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
	// The audio thread applies the values at the start of its next block (or activation does).
	return renderer.restoreState (bytes, total) ? kResultOk : kResultFalse;
}

//------------------------------------------------------------------------
// Audio thread
//------------------------------------------------------------------------

bool Vamplet::processVstTimeInfo (ProcessData& data)
{
	ProcessContext* ctx = data.processContext;
	if (!ctx)
		return false;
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
	return true;
}

void Vamplet::gatherEvents (ProcessData& data)
{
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
					renderer.addParameter (offset, id, value);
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
				renderer.addNoteOn (e.sampleOffset, e.noteOn.pitch, static_cast<int32> (e.noteOn.velocity * 127.0f));
			else if (e.type == Event::kNoteOffEvent)
				renderer.addNoteOff (e.sampleOffset, e.noteOff.pitch,
				                     static_cast<int32> (127.0f * e.noteOff.velocity));
		}
	}
}

tresult PLUGIN_API Vamplet::process (ProcessData& data)
{
	// The transport at the block's start, a learn request from the window, then every parameter
	// point and note of the block, each applied at its own sample between the spans it separates.
	takeLearnRequest ();
	const bool haveTime = processVstTimeInfo (data);
	renderer.beginBlock (haveTime ? &blockStartTime : nullptr, data.numSamples);
	gatherEvents (data);
	vamplet::AudioBlock block;
	block.numSamples = data.numSamples;
	block.wide = data.symbolicSampleSize == kSample64;
	if (data.numInputs > 0 && data.inputs)
	{
		block.inChannels = data.inputs[0].numChannels;
		block.in = busChannels (data, data.inputs[0]);
	}
	if (data.numOutputs > 0 && data.outputs)
	{
		data.outputs[0].silenceFlags = 0;
		block.outChannels = data.outputs[0].numChannels;
		block.out = busChannels (data, data.outputs[0]);
	}
	renderer.render (block);
	if (renderer.learnedNote () >= 0)
		learnedNote.store (renderer.learnedNote (), std::memory_order_release);
	return kResultOk;
}

//------------------------------------------------------------------------
// Messages and the timer routine (user-interface thread)
//------------------------------------------------------------------------

void Vamplet::takeLearnRequest ()
{
	switch (learnRequest.exchange (kLearnNone, std::memory_order_acquire))
	{
		case kLearnArm:
			engine ().setSampleIdToAssign (0);
			break;
		case kLearnCancel:
			engine ().cancelLearn ();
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
	if (engine ().notes ().takePendingFlag ())
	{
		if (IMessage* msg = allocateMessage ())
		{
			unsigned char notes[vamplet::NoteList::kBytes];
			const int bytes = engine ().notes ().take (notes, sizeof (notes));
			msg->setMessageID ("BinaryMessage");
			msg->getAttributes ()->setBinary ("MidiNote", notes, static_cast<uint32> (bytes));
			sendMessage (msg);
			msg->release ();
		}
	}

	// 3. Oscilloscope bytes written since the last tick; sent even when there are none.
	int8_t scope[kScopeMessageCapacity];
	const int n = engine ().readScope (scope, kScopeMessageCapacity - 1);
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
