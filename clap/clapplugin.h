// SPDX-License-Identifier: GPL-3.0-or-later
// The CLAP shell: one plug-in over the block renderer, as the VST 3 processor is. It translates
// the host's transport, parameter and note events and buffers into the renderer's calls and
// nothing more, so both formats play the same, sample for sample, and share one state chunk.
#pragma once

#include "engine/midiassign.h"
#include "plugin/hiddenparameters.h"
#include "shell/blockrenderer.h"

#include <clap/clap.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace vamplet::clapshell {

extern const clap_plugin_descriptor_t kDescriptor;

// The transport at the block's first sample as the engine takes it, from the host's CLAP
// transport and the rate the plug-in was activated at: the same values the VST 3 processor
// takes from its process context. False when the host gives no transport.
bool clapTimeInfo (const clap_event_transport_t* transport, double sampleRate, HostTimeInfo& t);

// A parameter's CLAP value (lists and other stepped parameters as whole steps, continuous ones
// in [0, 1]) and the normalised value the VST 3 processor and the engine take. Values outside the
// parameter's range are held to it; a NaN passes through as the VST 3 processor passes it.
double normalisedFromClap (int id, double value);
double clapFromNormalised (int id, double normalised);

class ClapGui;

// One change the window made to a host parameter, on its way to the audio thread (or to a flush)
// and from there to the host as an output event.
struct WindowEdit
{
	enum Kind : int32_t
	{
		kBegin,
		kValue,
		kEnd
	} kind;
	int32_t id;
	double normalised; // kValue only
};

// A single-producer, single-consumer ring of window edits: the main thread pushes, the thread
// that processes or flushes takes. Neither side waits or allocates; a full ring drops the push.
class WindowEditRing
{
public:
	bool push (const WindowEdit& e)
	{
		const uint32_t w = writeIndex.load (std::memory_order_relaxed);
		if (w - readIndex.load (std::memory_order_acquire) >= kCapacity)
			return false;
		slots[w % kCapacity] = e;
		writeIndex.store (w + 1, std::memory_order_release);
		return true;
	}
	bool pop (WindowEdit& e)
	{
		const uint32_t r = readIndex.load (std::memory_order_relaxed);
		if (r == writeIndex.load (std::memory_order_acquire))
			return false;
		e = slots[r % kCapacity];
		readIndex.store (r + 1, std::memory_order_release);
		return true;
	}
	static constexpr uint32_t kCapacity = 1024;

private:
	WindowEdit slots[kCapacity] {};
	std::atomic<uint32_t> writeIndex {0};
	std::atomic<uint32_t> readIndex {0};
};

class ClapPlugin
{
public:
	explicit ClapPlugin (const clap_host_t* host);
	~ClapPlugin ();
	const clap_plugin_t* clapPlugin () const { return &plugin; }
	static ClapPlugin& self (const clap_plugin_t* p) { return *static_cast<ClapPlugin*> (p->plugin_data); }

	// What the window needs of the plug-in (main thread).
	const clap_host_t* clapHost () const { return host; }
	ClapGui& window () { return *gui; }
	// The engine's parameter values (normalised) as the audio thread last left them, with a
	// restore not applied yet; false when there are none.
	bool engineValues (double (&values)[kNumEngineParams]);
	// Hands an edit from the window to the engine and the host: the next block or flush takes
	// it. Asks the host for a flush while it is not processing.
	void sendWindowEdit (const WindowEdit& edit);
	HiddenParameters& hiddenParameters () { return hidden; }
	// MIDI learn as the window drives it: arms or disarms the engine's learn at the next block.
	void requestLearn (bool on);
	bool learningLoopNote () const { return learning; }
	const std::string& loopNotesText () const { return loopNotes; }
	// The window's main-thread chores, every tick: a note learned on the audio thread goes to
	// the table file and the loop-notes text.
	void onWindowTick ();

private:
	bool onMainThread () const;
	bool onAudioThread () const;

	// clap_plugin
	bool init ();
	void destroy ();
	bool activate (double sampleRate, uint32_t maxFrames);
	void deactivate ();
	clap_process_status process (const clap_process_t* process);
	const void* extension (const char* id) const;

	// The block's parameter events, and its notes unless `notes` is false.
	void gatherEvents (const clap_input_events_t* in, bool notes);
	void reportTail ();
	bool currentValue (clap_id id, double* value);
	void flush (const clap_input_events_t* in, const clap_output_events_t* out);
	// The window's edits waiting in the ring: to the engine at the block's start and to the
	// host's output queue. Audio thread (or the main thread's flush while inactive).
	void takeWindowEdits (const clap_output_events_t* out);
	void takeLearnRequest ();
	void showLoopNotes ();
	bool saveState (const clap_ostream_t* stream);
	bool loadState (const clap_istream_t* stream);
	bool selectConfig (clap_id config);

	clap_plugin_t plugin;
	const clap_host_t* host;
	const clap_host_thread_check_t* threadCheck = nullptr;
	const clap_host_params_t* hostParams = nullptr;
	const clap_host_tail_t* hostTail = nullptr;

	BlockRenderer renderer;
	HostTimeInfo blockStartTime;
	double sampleRate = 0.0;
	bool active = false;
	int32_t channels = 2; // the chosen port configuration: stereo or mono pair
	// The loop switch as the last block left it: while on, the output plays on without input.
	std::atomic<bool> looping {false};
	int32_t fadeSamples = 0;

	// The window's side: its edits, MIDI learn and the hidden values it keeps for the session
	// (the view size, first from the user's settings file).
	std::unique_ptr<ClapGui> gui;
	WindowEditRing windowEdits;
	std::atomic<bool> processing {false};
	HiddenParameters hidden;
	enum
	{
		kLearnNone,
		kLearnArm,
		kLearnCancel
	};
	std::atomic<int> learnRequest {kLearnNone};
	std::atomic<int> learnedNote {-1};
	// The table file's entries as the window shows them; a learned note is written from here.
	MidiAssignTable fileTable;
	bool learning = false;
	std::string loopNotes;

	static const clap_plugin_audio_ports_t audioPorts;
	static const clap_plugin_audio_ports_config_t audioPortsConfig;
	static const clap_plugin_note_ports_t notePorts;
	static const clap_plugin_params_t params;
	static const clap_plugin_state_t state;
	static const clap_plugin_latency_t latency;
	static const clap_plugin_tail_t tail;
};

} // namespace vamplet::clapshell
