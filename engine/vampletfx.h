// SPDX-License-Identifier: GPL-3.0-or-later
// VampletFX: the looper engine. It records the stereo input continuously while the host's
// transport runs and, when the loop is switched on, replays the most recent fraction of a bar
// on the host's beat grid. It knows nothing of any plug-in API: the processor copies the host's
// transport values into `hostTime`, hands parameter changes to `setParameter` and audio to
// `process`/`processDouble`.
//
// Threads: everything runs on the audio thread except construction, destruction, resume and
// suspend (activation, outside processing) and `readScope`, which the UI-thread timer calls.
#pragma once

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/looplife.h"
#include "engine/midiassign.h"
#include "engine/notelist.h"
#include "params/parameters.h"
#include "params/statechunk.h"
#include "engine/stepsequencer.h"
#include "dsp/autopan.h"
#include "dsp/bitreducer.h"
#include "dsp/controlglide.h"
#include "dsp/crossfader2.h"
#include "dsp/delay.h"
#include "dsp/grainclock.h"
#include "dsp/divisions.h"
#include "dsp/highlifefilter.h"
#include "dsp/loopgate.h"
#include "dsp/paramsmooth.h"
#include "dsp/phaser.h"
#include "dsp/reverb/revmodel.h"
#include "dsp/timebase.h"

namespace vamplet {

// Playback speed for a normalised pitch value: one octave either way, 0 -> 0.5, 0.5 -> 1,
// 1 -> 2, in single precision. The control and its automation track both go through here.
inline float pitchRatioFor (float value)
{
	return std::pow (2.0f, pitchSemitones (value) / kSemitonesPerOctave);
}

// The host's transport values, written by the processor before each block. The time
// signature is taken but not used: the grid counts every bar as four beats.
struct HostTimeInfo
{
	bool playing = false;
	bool timeInfoValid = false;
	bool cycleActive = false;
	bool ppqPosValid = false;
	bool tempoValid = false;
	double tempo = kDefaultTempo;
	double timeSigNumerator = 4.0;
	double timeSigDenominator = 4.0;
	int64_t samplePos = 0;
	double ppqPos = 0.0;
	double sampleRate = kDefaultSampleRate;
	double samplesPerBeat = kDefaultSamplesPerBeat;
	double cycleStartPos = 0.0;
	double cycleEndPos = 0.0;
};

// A parameter's start value (params/parameters.h) in the width the engine keeps it.
constexpr float startFloat (int id)
{
	return static_cast<float> (kParams[id].startValue);
}

// The loop slot's settings; the controls start at their described start values.
struct Loop
{
	bool active = false;
	double length = kDefaultSamplesPerBeat; // samples, from sizeValue through the loop-size table
	float sizeValue = startFloat (kParamLoopSize);
	double pitchRatio = 1.0; // for the pitch start value 0.5
	float pitchValue = startFloat (kParamPitch);
	bool reverse = switchOn (kParams[kParamReverse].startValue);
	bool fxOn = switchOn (kParams[kParamFxOn].startValue);
	int32_t id = 0;
	int32_t fxId =
	    static_cast<int32_t> (static_cast<float> (kEffectIndexScale) * startFloat (kParamFxId));
	float fxIdValue = startFloat (kParamFxId);
	float dryWet = startFloat (kParamDryWet);
	float param = startFloat (kParamFxParam);
	float freePitch = startFloat (kParamFreePitch); // any value other than 0 means on
};

class VampletFX
{
public:
	// Capture and loop buffers hold one bar at the slowest tempo a loop keeps whole at its rate
	// (slower tempos halve the loop until it fits), sized for at least 48 kHz and at most 2^23
	// samples per channel; a rate that is no usable number gets the size for 192 kHz.
	static constexpr double kSlowestWholeLoopTempo = 20.0;
	static constexpr double kSmallestBufferRate = 48000.0;
	static constexpr double kFallbackBufferRate = 192000.0;
	static constexpr int32_t kBufferLength = 8388608; // the largest buffer, samples per channel
	static int32_t bufferLengthFor (double rate);
	static constexpr int kScopeSize = kScopeRingBytes;

	VampletFX ();
	~VampletFX ();
	VampletFX (const VampletFX&) = delete;
	VampletFX& operator= (const VampletFX&) = delete;

	// ---- Life cycle (not on the audio thread) ----
	// Allocates the capture and loop buffers once, and the conversion buffers when they are
	// missing or the block size changed. Contents and loop state survive later calls.
	void resume (double sampleRate, int maxBlockSize);
	void suspend ();
	void setSampleRate (double rate);
	void setBlockSize (int size);

	// The largest block the engine is prepared for (resume).
	int32_t maxBlockSize () const { return blockSize; }

	// ---- The host (audio thread, before each block or span) ----
	// The host's transport values for the samples that follow.
	void setHostTime (const HostTimeInfo& time) { hostTime = time; }
	// The channel counts of the buses the next blocks arrive with (at most two are served).
	void setChannels (int inputs, int outputs)
	{
		numInputChannels = inputs;
		numOutputChannels = outputs;
	}

	// ---- Parameters (audio thread, at the sample they apply from) ----
	// Values are normalised: clamped into [0, 1]. A NaN counts as "on" for the switches of the
	// parameter description and leaves continuous controls as they were.
	void setParameter (int id, double value);
	double getParameter (int id) const;
	// The loop length of a loop record for a loop-size value; recomputed for the slot.
	void setSyncValue (Loop* loop, double value);
	void adjustLoopSize ();

	// ---- State chunk (params/statechunk.h: version 1, count 14, 14 doubles in ID order) ----
	// Returns the size; *data is a malloc block the caller releases with free().
	int32_t getChunk (void** data, bool isPreset);
	// What getParameter(id) returns after setParameter(id, value) on an engine whose
	// getParameter(id) returned current: the mapping of the table above, without an engine.
	static double storedParameter (int id, double value, double current);
	// Applies the values wholly inside `size` bytes, at most 14, through setParameter.
	// Null data or size < 8 applies nothing and returns 0; otherwise returns 1.
	int32_t setChunk (void* data, int size, bool isPreset);
	// Applies values parsed by parseChunk (IDs 0..count-1) through setParameter. Same thread
	// rules as setParameter: the audio thread, or while no block is being processed.
	void applyChunkValues (const double* values, int count);

	// ---- Oscilloscope ring (audio thread writes, UI-thread timer reads) ----
	// Copies up to `capacity` unread display bytes (oldest first) into dst, advances the read
	// index past them and returns how many were copied. Never blocks; safe concurrently with
	// process(). Call from one consumer thread only. While the transport stands the engine
	// writes one zero byte per sample (silence), never touching bytes not yet read.
	int readScope (int8_t* dst, int capacity);
	// Display bytes the audio thread can write before the ring is full.
	int scopeSpace () const;

	// ---- Audio (audio thread) ----
	// Renders a span of samples with the transport, channels and parameters set before it.
	// Spans longer than maxBlockSize are left unprocessed. process() converts through the
	// conversion buffers and writes back only the outputs (input and output may be one buffer).
	// Without output channels the span is still heard: captured, and the loop moves on.
	void process (float** inputs, float** outputs, int n);
	void processDouble (double** inputs, double** outputs, int n);

	// ---- MIDI notes (audio thread, at the sample they sound at) ----
	void startProcessMIDI ();
	void noteOn (int pitch, int velocity, int sampleOffset);
	void noteOff (int pitch, int velocity, int sampleOffset);
	void endProcessMIDI ();
	// Learn (the next note-on drives the slot), clear and reset change the table and mark what
	// they changed; the plug-in writes the marked entries back to the table file.
	void setSampleIdToAssign (int slot);
	void clearMidiAssign (int slot);
	void resetMidiAssign (int);
	bool learning () const { return learnMode; }
	// Disarms a learn that no note has answered yet.
	void cancelLearn () { learnMode = false; }
	// Which slot each note drives; the defaults until the plug-in hands the file's table over.
	MidiAssignTable& assignTable () { return midiAssign; }
	const MidiAssignTable& assignTable () const { return midiAssign; }
	// Notes for the editor, drained by the processor's timer (user-interface thread).
	NoteList& notes () { return pendingNotes; }

	// The autopan period in samples for a "param" value: two beats down to a thirty-second of a
	// bar in halving steps (never 0); 22,050 for a value off the table.
	uint64_t setAutopanRate (double value) const;

	// ---- Automation recorder (vampletfx_recorder.cpp; audio thread, or no block running) ----
	// Tracks of the step sequencer and the control each one can take the place of.
	enum AutomationTrack : int
	{
		kTrackLoopSize = 0,
		kTrackDryWet,
		kTrackParam,
		kTrackPitch,
		kAutomationTracks
	};
	// Each track's default is the start value of the control it stands in for.
	static constexpr double kAutomationDefaults[kAutomationTracks] = {
	    kParams[kParamLoopSize].startValue, kParams[kParamDryWet].startValue,
	    kParams[kParamFxParam].startValue, kParams[kParamPitch].startValue};
	// The step sequencer whose tracks are recorded, edited, saved and restored.
	StepSequencer& automation () { return sequencer; }
	const StepSequencer& automation () const { return sequencer; }
	// Enables the loop-size track for v = 0 when it holds recorded data.
	void handleRecall (double v);
	// Clear every track (or the loop-size track only), then take the loop length from the slot.
	void clearAllAutomation ();
	void clearCurrentAutomation ();
	// Save and restore the four tracks: step values, speed, enabled and empty flags. Restored
	// tracks are marked loaded, so the first hand change of their control keeps them enabled.
	void copyStepSequencerToData (LoopSequencerData& data);
	void copyStepSequencerFromData (const LoopSequencerData& data);
	// The loop-size track's length in samples for a normalised value; the triplet grid
	// (parameter 12) selects the finer table with thirds of a beat.
	double getSyncValue (double value) const;
	// Inputs of the effect stage: the control's value, or an enabled track's in its place.
	float automatedParam (float param) const;
	float automatedDryWet (float dryWet) const;

	// ---- A read-only view of the engine's inner state, for tests and tools ----
	struct View
	{
		LoopState loopState;
		bool loopSounds;    // the loop, not the dry input, makes the output
		bool changeWaiting; // a change waits for the next beat
		bool transportPlaying;
		double tempo;
		double beatLength;
		double sampleRate;
		double playPosition;
		double playSpeed;
		bool reverse; // the loop plays backwards
		double loopLength;
		double loopEnd;
		double barPhase;
		bool lengthNeedsUpdate;
		int32_t recordFrom; // the current take is recorded at [recordFrom, recordIndex)
		int32_t recordIndex;
		int64_t captureValid;
		int32_t captureWriteIndex;
		int32_t captureLength;
		int32_t loopBufferLength;
		double lastOutputLeft;
		const float* captureBuffer[2];
		const float* loopBuffer[2];
		const double* conversionInput; // null until resume
		const Loop& slot;
		bool slotInPlay; // the slot is the loop in play (switched on at least once)
		const double* automationValue; // the last value taken from each track
		// The loop effects' blocks and the fades, as they are now.
		const GrainClock& grains;
		const LoopGate& gate;
		const Phaser& phaser;
		const Delay& delay;
		const CParamSmooth& cutoffSmoother;
		const CParamSmooth& resonanceSmoother;
		const CHighLifeFilter& hipassLeft;
		const CHighLifeFilter& hipassRight;
		const Crossfader2& wrapFade;
		const Crossfader2& changeFade;
	};
	View view () const;

private:
	// ---- Parameter handlers (through setParameter) ----
	void handleLoop (int id, float value);
	void handleValue (int id, double value);
	void handlePitch (int id, float value);
	void handleReverse (int id, float value);
	void handleFx (int id, float value);
	void handleFxId (int id, float value);
	void handleParam (int id, double value);
	void handleDryWet (int id, double value);
	void handleFreePitch (int id, double value);

	// ---- Audio and transport ----
	void processVampletFX (double** inputs, double** outputs, int n);
	// Takes `hostTime` into the engine at the start of a block; false when the block's values
	// were ignored (pre-roll before the song start).
	bool processVstTimeInfo (int blockLength);
	// The song position in whole samples the host's position stands for.
	uint64_t songSampleFromHost (double ppq, int64_t samplePos) const;
	// The transport started (the loop restarts with it when switched on) or stopped (the output
	// fades to the dry input).
	void hostSequencerPlay ();
	void hostSequencerStop ();
	// Applies a changed length, direction or effect to the sounding loop on the beat: the play
	// position is taken again from the grid.
	void changeLoop ();
	void addNoteOn (int pitch, int velocity, int sampleOffset);
	void addNoteOff (int pitch, int velocity, int sampleOffset);

	// ---- Set-up and transport view ----
	int32_t numOutputChannels = 2;
	int32_t numInputChannels = 2;
	double sampleRate = kDefaultSampleRate;
	int32_t blockSize = 256;
	double tempo = kDefaultTempo;
	bool transportPlaying = false;
	HostTimeInfo hostTime;
	double loopOnThreshold = 0.5;
	double lastOutputLeft = 0.0;
	double lastOutputRight = 0.0;
	bool outputStarted = false; // a sample has been rendered since construction
	// Conversion buffers for single-precision blocks: two channels of blockSize doubles each,
	// null until resume.
	double* floatInputBuffers[2] = {nullptr, nullptr};
	double* floatOutputBuffers[2] = {nullptr, nullptr};

	// ---- Buffers and loop position ----
	float* captureBuffer[2] = {nullptr, nullptr};
	int32_t captureLength = 0;
	int32_t captureWriteIndex = 0;
	float* loopBuffer[2] = {nullptr, nullptr};
	int32_t loopBufferLength = 0;
	double playPosition = 0.0;
	double playSpeed = 1.0;
	bool cycleActive = false;
	double beatLength = kDefaultSamplesPerBeat;
	double ppqPosition = 0.0;
	double cycleStart = 0.0;
	double cycleEnd = 0.0;
	// The loop's life (engine/looplife.h); changed only by the transitions in vampletfx_life.cpp.
	LoopState loopState = LoopState::kIdle;
	// A change of length, direction, pitch or effect waits for the next beat.
	bool changeWaiting = false;
	double currentLength = kDefaultSamplesPerBeat;
	double loopStart = 0.0;
	double loopEnd = 0.0;
	// The loop buffer holds the current take's recording at indices [recordFrom, recordIndex);
	// while `recording`, the live input goes on filling it at recordIndex.
	bool recording = false;
	int32_t recordFrom = 0;
	int32_t recordIndex = 0;
	// Samples captured since the transport last started (or the song position jumped), up to the
	// ring's length: older ring slots hold audio from another place in the song, or nothing.
	int64_t captureValid = 0;
	// The last loop sample took the live input in place of the loop buffer (Live, unrecorded).
	bool heardLive = false;
	Loop slot;
	Loop* currentLoop = nullptr;
	bool firstTimeInfo = true;
	bool reverseActive = false;
	int32_t playDirection = 1;

	// ---- Further position and control values ----
	double barPhase = 0.0;
	bool lengthNeedsUpdate = false;
	double bypassValue = kParams[kParamBypass].startValue;
	float loopSwitchValue = startFloat (kParamLoop);
	int8_t scopeBuffer[kScopeSize] = {};
	std::atomic<int32_t> scopeWriteIndex {0};
	std::atomic<int32_t> scopeReadIndex {0};
	float knobSpeed = startFloat (kParamKnobSpeed);
	float tripletGrid = switchOn (kParams[kParamTriplet].startValue) ? 1.0f : 0.0f;
	float fastSync = switchOn (kParams[kParamFastSync].startValue) ? 1.0f : 0.0f;
	int64_t lastSamplePos = 0;
	int32_t lastBlockLength = 0;
	// The song position in whole samples at the next block's start: carried on from the end of
	// the last block while the host's blocks follow each other, so the grid cannot move with
	// the block size or with a musical position rounded coarser than a sample.
	uint64_t songPosition = 0;
	bool songPositionKnown = false;

	// ---- De-click crossfades (each runs while position < size - 1) ----
	Crossfader2 stopFade;           // loop stop on a beat: last output -> dry input
	Crossfader2 startFade;          // loop start: live input -> loop
	Crossfader2 wrapFade;           // play position wraps at the loop end (or start, backwards)
	Crossfader2 transportStopFade;  // transport stops while the loop plays
	Crossfader2 transportStartFade; // transport starts with the loop on: silence -> loop
	Crossfader2 changeFade;         // a change moves the play position; effect changes
	Crossfader2 sourceFade;         // a live loop switches between the input and its recording

	GrainClock grains;          // the time-expansion read position; runs under every playing loop
	uint64_t autopanPeriod = 0; // setAutopanRate of autopanPeriodParam at autopanPeriodBeat
	float autopanPeriodParam = -1.0f;
	double autopanPeriodBeat = 0.0;
	CHighLifeFilter hipassLeft, hipassRight;
	CParamSmooth cutoffSmoother {4.0f, 44100.0f};
	CParamSmooth resonanceSmoother {4.0f, 44100.0f};

	ControlGlide paramGlide;  // the effect's "param" as the effect stage hears it
	ControlGlide dryWetGlide; // the dry/wet mix likewise
	LoopGate gate;
	BitReducer bitReducer;
	AutoPan autopan;
	Phaser phaser;
	revmodel reverb;
	Delay delay {88200};

	StepSequencer sequencer; // for the loop slot (id 0)
	// The last value taken from each track (the defaults from construction on).
	double automationValue[kAutomationTracks] = {};

	NoteList pendingNotes;
	MidiAssignTable midiAssign;
	bool learnMode = false;
	int32_t learnSlot = -1;

	// ---- The block's samples (vampletfx_audio.cpp) ----
	// The block's channels: with one input (output) channel both sides read (write) channel 0.
	struct BlockIo
	{
		const double* inL;
		const double* inR;
		double* outL;
		double* outR;
	};
	// The beat clock in a block: whole samples since the song start, the next beat's sample, the
	// bar, the host's cycle, and the first sample at which the automation has anything to do.
	struct BlockClock
	{
		uint64_t songPosition = 0;
		uint64_t nextBeat = 0;     // the first whole sample at or after the next beat
		uint64_t bar = 0;
		double beat = 0.0;
		bool everySampleBeat = false; // no musical position: requests are served at once
		bool cycleWraps = false;
		uint64_t cycleStart = 0;
		uint64_t cycleEnd = 0;
		int nextIntake = 0;
		bool isBeat () const { return everySampleBeat || songPosition == nextBeat; }
	};
	// Up to kSpanLength loop samples between the loop's events, rendered in three passes: the
	// loop read (with the capture, the live recording and the clocks), the effect stage, the
	// de-click fades and the output.
	static constexpr int kSpanLength = 64;
	struct LoopSpan
	{
		double plainLeft[kSpanLength]; // the loop as read
		double plainRight[kSpanLength];
		double left[kSpanLength];     // what the effect works on (the loop, the grains or the
		double right[kSpanLength];    // held samples), then its result mixed with the loop
		double position[kSpanLength]; // the play position of each sample
		int32_t source[kSpanLength];  // the index an effect that reads the loop elsewhere read
	};
	// What stays fixed for the loop's samples between events.
	struct LoopSetup
	{
		GrainClock::Bounds grainBounds;
		double speed = 1.0;   // the speed heard (the grain clock's)
		double advance = 1.0; // the play position's step (the bit reducer plays 2.0 at 1.99)
		int direction = 1;
		double bar = 0.0;
		uint64_t recordLimit = 0; // live recording ends at two bars
		int32_t lastIndex = 0;
		bool effect = false;
		int32_t source = -1; // an effect that reads the loop elsewhere (time expansion, bit reducer)
		int32_t hold = 1;    // the bit reducer's hold length
	};
	// The loop position state, kept in locals while a span is read.
	struct LoopCursor
	{
		double play;
		double barPhase;
		GrainClock grains;
		int32_t recordIndex;
		bool recording;
	};

	void passThroughStopped (const BlockIo& io, int n);
	BlockClock startBlockClock ();
	// One sample with every decision, in order: automation intake, capture, fast-sync start, beat
	// (stop, start, change), the dry or loop sample, the clock.
	void processEventSample (const BlockIo& io, int i, BlockClock& clock);
	void captureInput (double left, double right)
	{
		if (captureWriteIndex >= captureLength)
			captureWriteIndex = 0;
		captureBuffer[0][captureWriteIndex] = static_cast<float> (left);
		captureBuffer[1][captureWriteIndex] = static_cast<float> (right);
		++captureWriteIndex;
		if (captureValid < captureLength)
			++captureValid;
	}
	void renderDrySample (const BlockIo& io, int i);
	// The loop's events at this sample (the live take, the wraps, the pitch track), then the
	// sample itself.
	void renderLoopSample (const BlockIo& io, int i, BlockClock& clock);
	// A loop sample read while the take is not complete: the input in place of what is not
	// recorded (span slot 0), and the heard source's switch when it changes.
	void hearLiveTake (LoopSpan& span, double inL, double inR, const LoopSetup& setup);
	void advanceClock (BlockClock& clock, double& phase);
	// The beat at or after song sample s.
	uint64_t beatAtOrAfter (uint64_t s, double beat) const;
	// Samples from i on in which nothing can be decided but a beat, a wrap or the end of a live
	// pass (the runs stop before those); 0 when sample i needs every decision.
	int quietRunLength (int i, int n, const BlockClock& clock) const;
	// Runs of the dry and the loop path; each returns the samples rendered, stopping before a beat
	// with a decision waiting or a wrap.
	int renderDryRun (const BlockIo& io, int i, int count, BlockClock& clock);
	int renderLoopRun (const BlockIo& io, int i, int count, BlockClock& clock);
	LoopSetup loopSetup (const BlockClock& clock, double speed) const;
	LoopCursor loadCursor () const;
	void storeCursor (const LoopCursor& cursor);
	// One loop sample into span slot k: live recording, the bar-phase fold, the read, the grain
	// clock, the effect's source, the positions moved on.
	void readLoopSample (LoopSpan& span, int k, double inL, double inR, LoopCursor& cursor,
	                     const LoopSetup& setup);
	// The effect stage: replaces span.left/right by the chosen effect mixed against the plain
	// loop by dry/wet.
	void applyLoopEffect (LoopSpan& span, int count);
	// The de-click fades, the output and the last output pair.
	void writeLoopOutput (const BlockIo& io, int i, const LoopSpan& span, int count);
	bool anyLoopFadeRuns () const;

	// ---- The loop's life (vampletfx_life.cpp): every state change and every fade start ----
	// The requests waiting for a beat, served in order: stop, start, change.
	void serveBeat (const BlockClock& clock);
	// A loop shorter than a beat starts at once, in phase with its own length.
	void serveFastSync (const BlockClock& clock);
	// Starts the loop at song sample `songSample`: in phase with the grid of its length, or from
	// the last loop length of capture.
	void startLoop (uint64_t songSample, bool inPhase);
	// The take of a new loop: what of it comes from the capture ring, where live recording
	// begins, where the play head starts.
	void takeInPhase (int64_t offset);
	void takeRecent ();
	// Crossfades the `fade` loop samples before index o into the capture that preceded index o's
	// sample (capture index `end` closes the take), so a take copied in two stretches has no seam.
	void joinSeam (int64_t o, int64_t length, int64_t fade, int64_t end);
	// Samples of captured audio before the newest one that a take may use.
	int64_t captureAvailable () const;
	// The loop buffer holds the whole loop from index 0.
	bool takeComplete () const;
	// Live recording reached the loop's grid line: a take that began between grid lines records
	// itself afresh from there; a take that holds the whole loop is Looping from now on.
	void advanceTake ();
	// A loop length doubled until the wrap fade fits in one pass.
	double withRoomForTheWrapFade (double length) const;
	// A live take that now holds the whole loop is Looping.
	void finishTake ();
	// The play head crossed the loop end (forwards) or start (backwards).
	void wrapPlayHead ();
	// The heard source of a live loop changed (input <-> recording).
	void switchHeardSource (bool live);
	// The loop moves to a musical position after a host jump.
	void relocate (double ppq);
	// The tempo changed while a loop sounds: it keeps its musical phase and takes the new length
	// at the next beat.
	void followTempo (double oldBeat);
	// An effect switched on or off, or another chosen, while the loop sounds: heard at once, faded.
	void effectChanged ();
	// The automation recorder moves the play head: back to 0 on a bar line, or folded into a
	// shorter loop.
	void restartAtBarLine ();
	void foldPlayHead ();
	// The speed the loop is heard at: the pitch ratio while free pitch is on (or the pitch track's).
	double heardSpeed () const;

	struct FreeDeleter
	{
		void operator() (void* p) const;
	};
	// Samples below which a new loop length is doubled so a wrap fade fits in one pass.
	int32_t minimumLoopLength () const;
	// Scope ring producer side (audio thread).
	void writeScopeSilence (int n);
	void writeScope (const double* left, const double* right, int n);
	// Halves currentLength until it fits the capture ring; returns it as a whole number of
	// samples, at least 1 (a safe modulus).
	int64_t fitLoopLength ();
	// The capture index a loop copy ends at: the newest captured sample, which the copy leaves out.
	int64_t captureEnd () const;
	// The play head `offset` samples into a freshly taken loop (bar phase and grain position with
	// it), the direction from the slot, the take recorded at [from, to) and live recording on
	// from `to`.
	void enterLoopAt (int64_t offset, int64_t from, int64_t to);
	// Copies the `count` captured samples before capture index `end` (wrapping) to loop index
	// `to`.
	void copyFromCapture (int64_t end, int64_t count, int64_t to = 0);
	// Loads a crossfader with the last output pair and starts it.
	void startFadeFromLastOutput (Crossfader2& fade);
	// Ends every de-click fade at once: a fade left running when the loop or the transport
	// stops would otherwise play its long-gone value at the next start.
	void stopAllFades ();
	// Every loop start: no earlier fade, change or effect memory carries into the new loop.
	void beginLoop ();
	// True when the loop in the slot plays forwards at no more than normal speed: its first pass
	// may play the live input as it is recorded.
	bool playsBehindRecording () const;
	// Returns every loop effect to the state activation leaves it in, so no memory of an earlier
	// loop is heard in the next one.
	void resetEffectMemory ();
	// Automation recorder: track defaults (construction); the step values due at sample i, with
	// an enabled loop-size track setting the length; the playback speed with an enabled pitch
	// track in place of `speed`; the restart of a playing loop on a bar line; a hand change of a
	// control releasing its track; the loop length taken back from the slot.
	void setAutomationDefaults ();
	void takeAutomation (int i, uint64_t songPosition, uint64_t bar);
	// The first sample of the block at which takeAutomation has anything to do: 0 while the
	// loop-size track is enabled (it works at every sample), else the earliest queued step's.
	int nextAutomationIntake () const;
	double automatedSpeed (double speed, uint64_t songPosition, uint64_t bar);
	// The pitch ratio an enabled pitch track plays; the control's own speed otherwise.
	double trackSpeed (double speed) const;
	void restartOnBarLine (uint64_t songPosition, uint64_t bar);
	void releaseAutomationTrack (int index);
	void refreshLoopLength ();
	// Effect set-up: the gate and the smoothers for a rate (resume, before the buffers), then the
	// reverb muted and the delay given the rate (resume, last).
	void resumeEffects (int32_t rate);
	void initHipassSmoothers (float rate);
	// The effect controls take their values at once: a new loop or effect starts under a fade.
	void snapControlGlides ();
	void resumeEffectBlocks (double rate);
	bool buffersReady () const { return captureBuffer[0] && loopBuffer[0]; }

	bool allocateStereo (std::unique_ptr<float, FreeDeleter>& storage, float* (&channels)[2],
	                     int32_t& length, int32_t wanted);

	std::unique_ptr<float, FreeDeleter> captureStorage;
	std::unique_ptr<float, FreeDeleter> loopStorage;
	std::unique_ptr<double[]> conversionStorage; // in L, in R, out L, out R
	int32_t conversionLength = 0;
};

} // namespace vamplet
