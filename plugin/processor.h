// SPDX-License-Identifier: GPL-3.0-or-later
// The audio processor component: declares the buses and hands each block to the block renderer
// (which applies every parameter point and note at its own sample and bypasses with a fade),
// translating the VST 3 buffers, parameter queues, events and process context; saves and restores
// the engine's parameter chunk through it. The timer routine answers the editor's tick with scope
// bytes and notes.
#pragma once

#include "engine/midiassign.h"
#include "engine/vampletfx.h"
#include "shell/blockrenderer.h"

#include "base/source/timer.h"
#include "public.sdk/source/vst/vstaudioeffect.h"

#include <atomic>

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

	// Reads the block's process context as the transport at the block's first sample; false when
	// the block has none.
	bool processVstTimeInfo (ProcessData& data);
	const ::vamplet::HostTimeInfo& blockTime () const { return blockStartTime; }

	::vamplet::VampletFX* getEngine () { return &renderer.engine (); }

	static const int kScopeMessageCapacity = vamplet::kScopeRingBytes;

private:
	// Hands the block's parameter points and notes to the renderer in the host's order.
	void gatherEvents (ProcessData& data);

	::vamplet::BlockRenderer renderer;
	::vamplet::VampletFX& engine () { return renderer.engine (); }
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
};

} // namespace Vst
} // namespace Steinberg
