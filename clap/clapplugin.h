// SPDX-License-Identifier: GPL-3.0-or-later
// The CLAP shell: one plug-in over the block renderer, as the VST 3 processor is. It translates
// the host's transport, parameter and note events and buffers into the renderer's calls and
// nothing more, so both formats play the same, sample for sample, and share one state chunk.
#pragma once

#include "shell/blockrenderer.h"

#include <clap/clap.h>

#include <atomic>
#include <cstdint>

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

class ClapPlugin
{
public:
	explicit ClapPlugin (const clap_host_t* host);
	const clap_plugin_t* clapPlugin () const { return &plugin; }

private:
	static ClapPlugin& self (const clap_plugin_t* p) { return *static_cast<ClapPlugin*> (p->plugin_data); }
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
	void flush (const clap_input_events_t* in);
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

	static const clap_plugin_audio_ports_t audioPorts;
	static const clap_plugin_audio_ports_config_t audioPortsConfig;
	static const clap_plugin_note_ports_t notePorts;
	static const clap_plugin_params_t params;
	static const clap_plugin_state_t state;
	static const clap_plugin_latency_t latency;
	static const clap_plugin_tail_t tail;
};

} // namespace vamplet::clapshell
