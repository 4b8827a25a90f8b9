// SPDX-License-Identifier: GPL-3.0-or-later
// The audio processor component: declares the buses, renders each block with the looper engine
// span by span (every parameter point and note applied at its own sample, each span with the
// transport as the host would describe its first sample), bypasses with a fade, and
// saves/restores the engine's parameter chunk. The timer routine answers the editor's tick with
// scope bytes and notes.
#pragma once

#include "dsp/crossfader2.h"
#include "engine/midiassign.h"
#include "engine/vampletfx.h"
#include "plugin/statemailbox.h"

#include "base/source/timer.h"
#include "public.sdk/source/vst/vstaudioeffect.h"

#include <atomic>
#include <vector>

namespace Steinberg {
namespace Vst {

class Vamplet : public AudioEffect,
                public ITimerCallback
{
public:
	Vamplet ();
	~Vamplet () override;

	tresult receiveText (const char8* text) SMTG_OVERRIDE;
	tresult PLUGIN_API initialize (FUnknown* context) SMTG_OVERRIDE;
	tresult PLUGIN_API terminate () SMTG_OVERRIDE;
	tresult PLUGIN_API notify (IMessage* message) SMTG_OVERRIDE;
	tresult PLUGIN_API setActive (TBool state) SMTG_OVERRIDE;
	tresult PLUGIN_API setState (IBStream* state) SMTG_OVERRIDE;
	tresult PLUGIN_API getState (IBStream* state) SMTG_OVERRIDE;
	tresult PLUGIN_API setBusArrangements (SpeakerArrangement* inputs, int32 numIns,
	                                       SpeakerArrangement* outputs, int32 numOuts) SMTG_OVERRIDE;
	tresult PLUGIN_API canProcessSampleSize (int32 symbolicSampleSize) SMTG_OVERRIDE;
	tresult PLUGIN_API setupProcessing (ProcessSetup& setup) SMTG_OVERRIDE;
	tresult PLUGIN_API process (ProcessData& data) SMTG_OVERRIDE;
	uint32 PLUGIN_API getProcessContextRequirements () SMTG_OVERRIDE;

	void onTimer (Timer* timer) SMTG_OVERRIDE;

	// Takes the block's process context as the transport at the block's first sample.
	void processVstTimeInfo (ProcessData& data);
	const ::vamplet::HostTimeInfo& blockTime () const { return blockStartTime; }

	::vamplet::VampletFX* getEngine () const { return engine; }

	static const int kScopeMessageCapacity = vamplet::kScopeRingBytes;

private:
	// A parameter point or a note of the block, applied at its sample.
	struct BlockEvent
	{
		int32 offset;
		int32 order; // the host's order among events at one offset: parameters first, then notes
		enum Kind : int32
		{
			kParameter,
			kNoteOn,
			kNoteOff
		} kind;
		int32 id; // parameter ID, or note pitch
		double value; // parameter value, or note velocity (0..127)
	};
	// Gathers every point of every parameter queue and every note of the block, in the order they
	// apply: by sample offset, then as the host listed them. Events beyond the list's capacity
	// (fixed at activation) apply at the block's start.
	int32 gatherEvents (ProcessData& data);
	void applyEvent (const BlockEvent& e);
	void applyRestoredState ();
	// The transport as the host would describe it `offset` samples into the block.
	void timeInfoAt (int32 offset);
	// Renders samples [from, from + count) with bypass and its fade.
	void renderSpan (ProcessData& data, int32 from, int32 count);
	// Renders samples [from, from + count) of the block with the engine; channels beyond the
	// second get silence.
	void render (ProcessData& data, int32 from, int32 count);
	void publishEngineValues ();
	template <typename Sample>
	void renderBlock (ProcessData& data, int32 from, int32 count, int32 inChannels, int32 outChannels,
	                  const std::vector<Sample>& silence);
	void renderPiece (float** in, float** out, int32 n);
	void renderPiece (double** in, double** out, int32 n);
	// Copies input to output for samples [from, from + count) (silence without an input).
	void bypassCopy (ProcessData& data, int32 from, int32 count);
	// Bypass crossfade: keeps `count` samples from `from` of what bypass would output, then mixes
	// them with the engine's output already in the outputs.
	void keepDry (ProcessData& data, int32 from, int32 count);
	void mixBypassFade (ProcessData& data, int32 from, int32 count, bool intoBypass);
	void clearOutputs (ProcessData& data);

	::vamplet::VampletFX* engine;
	bool askHostPending;

	// MIDI learn from the window. The user-interface thread asks (learnRequest), the audio thread
	// arms or disarms the engine at its next block and hands back the note it learned
	// (learnedNote); the timer routine then writes it to the table file and tells the window.
	// fileTable is the user-interface thread's copy of the assign table, as the file holds it.
	enum LearnRequest : int
	{
		kLearnNone,
		kLearnArm,
		kLearnCancel
	};
	std::atomic<int> learnRequest {kLearnNone};
	std::atomic<int> learnedNote {-1};
	::vamplet::MidiAssignTable fileTable;
	void takeLearnRequest ();
	void sendLoopNotes ();
	void sendLearning (bool on);
	::vamplet::HostTimeInfo blockStartTime;
	bool haveContext = false;

	// The block's events, sized at activation (never on the audio thread).
	static const int32 kEventCapacity = 4096;
	std::vector<BlockEvent> events;

	// Silent input channels for blocks that arrive without an input bus or with fewer input
	// channels than the output; sized in setActive, never on the audio thread.
	std::vector<float> silence32;
	std::vector<double> silence64;
	int32 silenceLength () const { return static_cast<int32> (silence32.size ()); }

	::vamplet::StateMailbox restoreMailbox;
	::vamplet::PublishedValues engineValues;

	// Switching bypass crossfades between the engine's output and the input over the fade
	// length of the engine's own crossfades. `bypassed` is the state the output is heading
	// for; the first block after activation takes it without a fade.
	::vamplet::Crossfader2 bypassFade;
	bool bypassed = false;
	bool bypassKnown = false;
	// The first samples of the dry signal while a bypass fade runs (the engine may render in
	// place over the input); sized to the fade in setActive.
	std::vector<float> dryLeft, dryRight;
};

} // namespace Vst
} // namespace Steinberg
