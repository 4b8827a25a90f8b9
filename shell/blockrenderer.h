// SPDX-License-Identifier: GPL-3.0-or-later
// What every plug-in format's shell hands the looper engine, the same way in each: a host block
// rendered span by span with every parameter point and note applied at its own sample (each span
// with the transport as the host would describe its first sample), bypass with a crossfade, and
// the state chunk handed between the host's main thread and the audio thread without a lock on
// the audio side. A shell translates its format's buffers, events and transport into these calls
// and nothing more, so the formats sound the same, sample for sample.
#pragma once

#include "dsp/crossfader2.h"
#include "engine/vampletfx.h"
#include "params/statechunk.h"
#include "shell/statemailbox.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vamplet {

// One block's audio as the host hands it. A bus is missing when its channel array is null, it
// has no channels, or any of its channels is null (hosts send all of these).
struct AudioBlock
{
	int32_t numSamples = 0;
	bool wide = false; // 64-bit samples
	int32_t inChannels = 0;
	void* const* in = nullptr;
	int32_t outChannels = 0;
	void* const* out = nullptr;
};

class BlockRenderer
{
public:
	BlockRenderer ();
	~BlockRenderer ();

	VampletFX& engine () { return *fx; }

	// Main thread, not processing: sizes every buffer for blocks of up to maxBlock samples at
	// this rate and applies a restored state; the first block takes the bypass state unfaded.
	void activate (double sampleRate, int32_t maxBlock);
	void deactivate ();

	// Audio thread, once per block: the transport at the block's first sample (null when the
	// host gives none), then the block's events in the host's order, then the audio.
	void beginBlock (const HostTimeInfo* time, int32_t numSamples);
	void addParameter (int32_t offset, int32_t id, double value);
	void addNoteOn (int32_t offset, int32_t pitch, int32_t velocity);
	void addNoteOff (int32_t offset, int32_t pitch, int32_t velocity);
	void render (const AudioBlock& block);
	// The note a MIDI learn took in the last block, or -1.
	int32_t learnedNote () const { return learned; }

	// Main thread: the state as the host saves it (what plays now, or from the next block on),
	// and a restore, applied at the start of the next block (or at activation). A chunk that
	// is not a whole valid one is refused and changes nothing.
	void saveState (unsigned char (&chunk)[kChunkBytes]);
	bool restoreState (const void* bytes, int32_t size);

	// The block's event list holds this many; later ones apply at the block's start.
	static constexpr int32_t kEventCapacity = 4096;

private:
	struct BlockEvent
	{
		int32_t offset;
		int32_t order; // the host's order among events at one offset
		enum Kind : int32_t
		{
			kParameter,
			kNoteOn,
			kNoteOff
		} kind;
		int32_t id; // parameter ID, or note pitch
		double value; // parameter value, or note velocity (0..127)
	};
	void add (BlockEvent e);
	void applyEvent (const BlockEvent& e);
	void applyRestoredState ();
	void publishEngineValues ();
	// The transport as the host would describe it `offset` samples into the block.
	void timeInfoAt (int32_t offset);
	void renderSpan (const AudioBlock& block, int32_t from, int32_t count);
	void renderEngine (const AudioBlock& block, int32_t from, int32_t count);
	template <typename Sample>
	void renderPieces (const AudioBlock& block, int32_t from, int32_t count, int32_t inChannels,
	                   int32_t outChannels, const std::vector<Sample>& silence);
	void bypassCopy (const AudioBlock& block, int32_t from, int32_t count);
	void keepDry (const AudioBlock& block, int32_t from, int32_t count);
	void mixBypassFade (const AudioBlock& block, int32_t from, int32_t count, bool intoBypass);
	void clearOutputs (const AudioBlock& block);
	int32_t silenceLength () const { return static_cast<int32_t> (silence32.size ()); }

	std::unique_ptr<VampletFX> fx;

	HostTimeInfo blockStartTime;
	bool haveTime = false;
	int32_t blockSamples = 0;
	int32_t eventCount = 0;
	int32_t eventOrder = 0;
	int32_t learned = -1;
	// Sized at activation, never on the audio thread.
	std::vector<BlockEvent> events;
	// Silent input channels for blocks without an input or with fewer input channels than
	// output ones; both widths, since a host may hand 64-bit buffers against its setup.
	std::vector<float> silence32;
	std::vector<double> silence64;

	StateMailbox restoreMailbox;
	PublishedValues engineValues;

	// Switching bypass crossfades between the engine's output and the input over the fade
	// length of the engine's own crossfades. `bypassed` is the state the output is heading
	// for; the first block after activation takes it without a fade.
	Crossfader2 bypassFade;
	bool bypassed = false;
	bool bypassKnown = false;
	// The first samples of the dry signal while a bypass fade runs (the engine may render in
	// place over the input); sized to the fade at activation.
	std::vector<float> dryLeft, dryRight;
};

} // namespace vamplet
