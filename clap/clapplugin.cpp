// SPDX-License-Identifier: GPL-3.0-or-later
#include "clap/clapplugin.h"

#include "clap/clapgui.h"
#include "params/notenames.h"
#include "params/paramtext.h"
#include "plugin/midiassignfile.h"
#include "plugin/settingsfile.h"
#include "plugin/userfolders.h"
#include "shell/productinfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

namespace vamplet::clapshell {

namespace {

const char* const kFeatures[] = {CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_STEREO, nullptr};

constexpr clap_id kConfigStereo = 0;
constexpr clap_id kConfigMono = 1;
// The audio ports' IDs: one main pair, processed in place when the host likes.
constexpr clap_id kMainInput = 0;
constexpr clap_id kMainOutput = 1;

// CLAP publishes the parameters that have steps (lists, the pitch, the bypass, the program) as
// whole steps 0..steps; the rest keep their normalised range.
bool stepped (const ParamDesc& d)
{
	return d.steps > 0 || d.kind == ParamKind::List || d.kind == ParamKind::ProgramList;
}

double rangeMax (const ParamDesc& d)
{
	return stepped (d) ? static_cast<double> (d.steps) : 1.0;
}

void copyText (char* out, size_t capacity, const char* text)
{
	if (capacity == 0)
		return;
	std::snprintf (out, capacity, "%s", text);
}

} // namespace

const clap_plugin_descriptor_t kDescriptor = {
    CLAP_VERSION_INIT,
    "net.tonegrove.vamplet",
    kProcessorName,
    kVendor,
    kVendorUrl,
    "",
    "",
    VAMPLET_VERSION,
    "A tempo-synchronised looper",
    kFeatures,
};

double normalisedFromClap (int id, double value)
{
	if (!isHostParam (id))
		return value;
	const ParamDesc& d = kParams[id];
	const double top = rangeMax (d);
	if (top <= 0.0)
		return 0.0;
	// Values between the steps are taken as they come, as the VST 3 processor takes any
	// normalised value; std::clamp leaves a NaN as it is.
	return std::clamp (value, 0.0, top) / top;
}

double clapFromNormalised (int id, double normalised)
{
	if (!isHostParam (id))
		return normalised;
	return std::clamp (normalised, 0.0, 1.0) * rangeMax (kParams[id]);
}

bool clapTimeInfo (const clap_event_transport_t* transport, double sampleRate, HostTimeInfo& t)
{
	if (!transport)
		return false;
	const uint32_t f = transport->flags;
	t.playing = (f & CLAP_TRANSPORT_IS_PLAYING) != 0;
	t.timeInfoValid = true;
	t.cycleActive = (f & CLAP_TRANSPORT_IS_LOOP_ACTIVE) != 0;
	t.ppqPosValid = (f & CLAP_TRANSPORT_HAS_BEATS_TIMELINE) != 0;
	t.tempoValid = (f & CLAP_TRANSPORT_HAS_TEMPO) != 0;
	t.tempo = t.tempoValid ? transport->tempo : kDefaultTempo;
	const bool haveSignature = (f & CLAP_TRANSPORT_HAS_TIME_SIGNATURE) != 0;
	t.timeSigNumerator = haveSignature ? static_cast<double> (transport->tsig_num) : 4.0;
	t.timeSigDenominator = haveSignature ? static_cast<double> (transport->tsig_denom) : 4.0;
	const double beatFactor = static_cast<double> (CLAP_BEATTIME_FACTOR);
	t.ppqPos = t.ppqPosValid ? static_cast<double> (transport->song_pos_beats) / beatFactor : 0.0;
	t.sampleRate = sampleRate;
	t.samplesPerBeat = t.tempo == 0.0 ? kDefaultSamplesPerBeat : t.sampleRate * 60.0 / t.tempo;
	// The beat position is fixed point, 2^-31 beat (a hundred-thousandth of a sample or so): where
	// it lies within one such step of a whole sample, that sample is the position the host counted.
	// Taken as it comes, a position a few millionths short of it would name the sample before
	// (the engine rounds song positions down), one sample off what a host counting in doubles
	// describes.
	if (t.ppqPosValid && t.tempoValid && std::isfinite (t.samplesPerBeat) && t.samplesPerBeat > 0.0)
	{
		const double samples = t.ppqPos * t.samplesPerBeat;
		const double whole = std::nearbyint (samples);
		if (std::fabs (samples - whole) <= t.samplesPerBeat / beatFactor)
			t.ppqPos = whole / t.samplesPerBeat;
	}
	t.cycleStartPos = static_cast<double> (transport->loop_start_beats) / beatFactor;
	t.cycleEndPos = static_cast<double> (transport->loop_end_beats) / beatFactor;

	// The song position in samples. The seconds timeline is fixed point (2^-31 s), far finer
	// than a sample, so the nearest sample is the host's own count. Without it the position
	// follows from the beats at the current tempo. The engine takes a sample position only where
	// it agrees with the musical one within 1/960 beat, so one off by a rounding slip would be
	// refused, not followed.
	t.samplePos = 0;
	const bool rateUsable = std::isfinite (sampleRate) && sampleRate > 0.0;
	double samples = 0.0;
	if ((f & CLAP_TRANSPORT_HAS_SECONDS_TIMELINE) != 0)
		samples = static_cast<double> (transport->song_pos_seconds) /
		          static_cast<double> (CLAP_SECTIME_FACTOR) * sampleRate;
	else if (t.ppqPosValid && t.tempoValid && t.tempo > 0.0)
		samples = t.ppqPos * 60.0 / t.tempo * sampleRate;
	if (rateUsable && std::isfinite (samples) && std::fabs (samples) < 9.0e18)
		t.samplePos = std::llround (samples);
	return true;
}

//------------------------------------------------------------------------
// The plug-in
//------------------------------------------------------------------------

ClapPlugin::ClapPlugin (const clap_host_t* h) : host (h)
{
	plugin.desc = &kDescriptor;
	plugin.plugin_data = this;
	plugin.init = [] (const clap_plugin_t* p) { return self (p).init (); };
	plugin.destroy = [] (const clap_plugin_t* p) { self (p).destroy (); };
	plugin.activate = [] (const clap_plugin_t* p, double rate, uint32_t, uint32_t maxFrames) {
		return self (p).activate (rate, maxFrames);
	};
	plugin.deactivate = [] (const clap_plugin_t* p) { self (p).deactivate (); };
	// Processing needs nothing started or stopped beyond activation; the window's edits reach
	// the engine through the blocks while it runs, through a flush while not.
	plugin.start_processing = [] (const clap_plugin_t* p) {
		self (p).processing.store (true, std::memory_order_release);
		return true;
	};
	plugin.stop_processing = [] (const clap_plugin_t* p) {
		self (p).processing.store (false, std::memory_order_release);
	};
	// The engine keeps what it recorded: a reset would have to size its buffers again, which
	// only activation may do.
	plugin.reset = [] (const clap_plugin_t*) {};
	plugin.process = [] (const clap_plugin_t* p, const clap_process_t* process) {
		return self (p).process (process);
	};
	plugin.get_extension = [] (const clap_plugin_t* p, const char* id) { return self (p).extension (id); };
	plugin.on_main_thread = [] (const clap_plugin_t*) {};
	gui = std::make_unique<ClapGui> (*this);
}

ClapPlugin::~ClapPlugin () = default;

bool ClapPlugin::onMainThread () const
{
	return !threadCheck || threadCheck->is_main_thread (host);
}

bool ClapPlugin::onAudioThread () const
{
	return !threadCheck || threadCheck->is_audio_thread (host);
}

bool ClapPlugin::init ()
{
	auto hostExtension = [this] (const char* id) {
		return host && host->get_extension ? host->get_extension (host, id) : nullptr;
	};
	threadCheck = static_cast<const clap_host_thread_check_t*> (hostExtension (CLAP_EXT_THREAD_CHECK));
	if (threadCheck && (!threadCheck->is_main_thread || !threadCheck->is_audio_thread))
		threadCheck = nullptr;
	hostParams = static_cast<const clap_host_params_t*> (hostExtension (CLAP_EXT_PARAMS));
	hostTail = static_cast<const clap_host_tail_t*> (hostExtension (CLAP_EXT_TAIL));
	// The per-user files, as the VST 3 processor reads them: the settings folder is made when
	// missing, and the engine gets the MIDI-assign table from its file.
	prepareSettingsFolder ();
	MidiAssignFile::load (renderer.engine ().assignTable ());
	fileTable = renderer.engine ().assignTable ();
	showLoopNotes ();
	// The window opens at the size the user saved as default, if any.
	SettingsFile::read (hidden);
	return true;
}

void ClapPlugin::destroy ()
{
	// A host may destroy the plug-in with its window still there.
	gui->destroyWindow ();
	MidiAssignFile::save (renderer.engine ().assignTable ());
	delete this;
}

bool ClapPlugin::activate (double rate, uint32_t maxFrames)
{
	if (!onMainThread () || active)
		return false;
	sampleRate = rate;
	const auto maxBlock = static_cast<int32_t> (std::min<uint32_t> (maxFrames, 1u << 24));
	renderer.activate (rate, maxBlock);
	// Once the loop is off, what still sounds is the crossfade back to the input.
	Crossfader2 fade;
	const bool rateUsable = std::isfinite (rate) && rate > 0.0 && rate < 1.0e7;
	fade.setSamplerate (rateUsable ? static_cast<int> (rate) : 0);
	fadeSamples = std::max (fade.size, 0);
	looping.store (switchOn (renderer.engine ().getParameter (kParamLoop)), std::memory_order_relaxed);
	active = true;
	return true;
}

void ClapPlugin::deactivate ()
{
	if (!onMainThread () || !active)
		return;
	renderer.deactivate ();
	active = false;
}

const void* ClapPlugin::extension (const char* id) const
{
	if (!id)
		return nullptr;
	if (!std::strcmp (id, CLAP_EXT_AUDIO_PORTS))
		return &audioPorts;
	if (!std::strcmp (id, CLAP_EXT_AUDIO_PORTS_CONFIG))
		return &audioPortsConfig;
	if (!std::strcmp (id, CLAP_EXT_NOTE_PORTS))
		return &notePorts;
	if (!std::strcmp (id, CLAP_EXT_PARAMS))
		return &params;
	if (!std::strcmp (id, CLAP_EXT_STATE))
		return &state;
	if (!std::strcmp (id, CLAP_EXT_LATENCY))
		return &latency;
	if (!std::strcmp (id, CLAP_EXT_TAIL))
		return &tail;
	if (!std::strcmp (id, CLAP_EXT_GUI))
		return &ClapGui::guiExtension;
	if (!std::strcmp (id, CLAP_EXT_TIMER_SUPPORT))
		return &ClapGui::timerExtension;
	if (!std::strcmp (id, CLAP_EXT_POSIX_FD_SUPPORT))
		return &ClapGui::fdExtension;
	return nullptr;
}

//------------------------------------------------------------------------
// Audio thread
//------------------------------------------------------------------------

void ClapPlugin::gatherEvents (const clap_input_events_t* in, bool notes)
{
	if (!in || !in->size || !in->get)
		return;
	const uint32_t n = in->size (in);
	for (uint32_t i = 0; i < n; ++i)
	{
		const clap_event_header_t* h = in->get (in, i);
		if (!h || h->space_id != CLAP_CORE_EVENT_SPACE_ID)
			continue;
		const auto offset = static_cast<int32_t> (std::min<uint32_t> (h->time, INT32_MAX));
		switch (h->type)
		{
			case CLAP_EVENT_PARAM_VALUE:
			{
				const auto* e = reinterpret_cast<const clap_event_param_value_t*> (h);
				if (e->param_id < static_cast<clap_id> (kNumEngineParams) && isHostParam (static_cast<int> (e->param_id)))
				{
					const int id = static_cast<int> (e->param_id);
					renderer.addParameter (offset, id, normalisedFromClap (id, e->value));
				}
				break;
			}
			case CLAP_EVENT_NOTE_ON:
			case CLAP_EVENT_NOTE_OFF:
			{
				const auto* e = reinterpret_cast<const clap_event_note_t*> (h);
				if (!notes || e->port_index != 0 || e->key < 0 || e->key > 127)
					break;
				// The velocity in MIDI steps, worked out in single precision as the VST 3
				// processor does.
				const auto velocity = static_cast<int32_t> (static_cast<float> (e->velocity) * 127.0f);
				if (h->type == CLAP_EVENT_NOTE_ON)
					renderer.addNoteOn (offset, e->key, velocity);
				else
					renderer.addNoteOff (offset, e->key, velocity);
				break;
			}
			case CLAP_EVENT_MIDI:
			{
				const auto* e = reinterpret_cast<const clap_event_midi_t*> (h);
				if (!notes || e->port_index != 0)
					break;
				const uint8_t status = e->data[0] & 0xF0;
				const int32_t key = e->data[1] & 0x7F;
				const int32_t velocity = e->data[2] & 0x7F;
				if (status == 0x90 && velocity > 0)
					renderer.addNoteOn (offset, key, velocity);
				else if (status == 0x80 || status == 0x90)
					renderer.addNoteOff (offset, key, velocity);
				break;
			}
			default:
				break;
		}
	}
}

clap_process_status ClapPlugin::process (const clap_process_t* p)
{
	if (!p)
		return CLAP_PROCESS_ERROR;
	// The transport at the block's start, then every parameter point and note of the block, each
	// applied at its own sample between the spans it separates.
	// A learn request from the window and the window's edits come first, at the block's start.
	takeLearnRequest ();
	const bool haveTime = clapTimeInfo (p->transport, sampleRate, blockStartTime);
	const auto frames = static_cast<int32_t> (std::min<uint32_t> (p->frames_count, INT32_MAX));
	renderer.beginBlock (haveTime ? &blockStartTime : nullptr, frames);
	takeWindowEdits (p->out_events);
	gatherEvents (p->in_events, true);

	AudioBlock block;
	block.numSamples = frames;
	if (p->audio_inputs_count > 0 && p->audio_inputs)
	{
		const clap_audio_buffer_t& in = p->audio_inputs[0];
		block.wide = !in.data32 && in.data64;
		block.inChannels = static_cast<int32_t> (in.channel_count);
		block.in = block.wide ? reinterpret_cast<void* const*> (in.data64) : reinterpret_cast<void* const*> (in.data32);
	}
	if (p->audio_outputs_count > 0 && p->audio_outputs)
	{
		clap_audio_buffer_t& out = p->audio_outputs[0];
		out.constant_mask = 0;
		const bool wide = !out.data32 && out.data64;
		if (block.inChannels == 0)
			block.wide = wide;
		if (wide == block.wide)
		{
			block.outChannels = static_cast<int32_t> (out.channel_count);
			block.out = wide ? reinterpret_cast<void* const*> (out.data64) : reinterpret_cast<void* const*> (out.data32);
		}
	}
	renderer.render (block);
	if (renderer.learnedNote () >= 0)
		learnedNote.store (renderer.learnedNote (), std::memory_order_release);
	reportTail ();
	return CLAP_PROCESS_CONTINUE;
}

void ClapPlugin::takeWindowEdits (const clap_output_events_t* out)
{
	WindowEdit e;
	while (windowEdits.pop (e))
	{
		if (e.id < 0 || e.id >= kNumEngineParams || !isHostParam (e.id))
			continue;
		const auto id = static_cast<clap_id> (e.id);
		if (e.kind == WindowEdit::kValue)
		{
			renderer.addParameter (0, e.id, e.normalised);
			if (out && out->try_push)
			{
				clap_event_param_value_t v {};
				v.header = {sizeof (v), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
				v.param_id = id;
				v.note_id = -1;
				v.port_index = -1;
				v.channel = -1;
				v.key = -1;
				v.value = clapFromNormalised (e.id, e.normalised);
				out->try_push (out, &v.header);
			}
		}
		else if (out && out->try_push)
		{
			clap_event_param_gesture_t g {};
			const uint16_t type = e.kind == WindowEdit::kBegin ? CLAP_EVENT_PARAM_GESTURE_BEGIN : CLAP_EVENT_PARAM_GESTURE_END;
			g.header = {sizeof (g), 0, CLAP_CORE_EVENT_SPACE_ID, type, 0};
			g.param_id = id;
			out->try_push (out, &g.header);
		}
	}
}

void ClapPlugin::takeLearnRequest ()
{
	switch (learnRequest.exchange (kLearnNone, std::memory_order_acquire))
	{
		case kLearnArm:
			renderer.engine ().setSampleIdToAssign (0);
			break;
		case kLearnCancel:
			renderer.engine ().cancelLearn ();
			break;
		default:
			break;
	}
}

//------------------------------------------------------------------------
// The window's side (main thread)
//------------------------------------------------------------------------

bool ClapPlugin::engineValues (double (&values)[kNumEngineParams])
{
	unsigned char chunk[kChunkBytes];
	renderer.saveState (chunk);
	int count = 0;
	return parseChunk (chunk, kChunkBytes, values, &count) && count == kNumEngineParams;
}

void ClapPlugin::sendWindowEdit (const WindowEdit& edit)
{
	windowEdits.push (edit);
	// While processing the next block takes it; otherwise the host is asked for a flush.
	if (!processing.load (std::memory_order_acquire) && hostParams && hostParams->request_flush)
		hostParams->request_flush (host);
}

void ClapPlugin::requestLearn (bool on)
{
	// Armed or disarmed at the start of the next block; the window shows it at once.
	learnRequest.store (on ? kLearnArm : kLearnCancel, std::memory_order_release);
	learning = on;
}

void ClapPlugin::onWindowTick ()
{
	const int learned = learnedNote.exchange (-1, std::memory_order_acquire);
	if (learned >= 0 && learned < kMidiNotes)
	{
		fileTable.slot[learned] = 0;
		fileTable.changed[learned] = true;
		MidiAssignFile::save (fileTable);
		learning = false;
		showLoopNotes ();
	}
}

void ClapPlugin::showLoopNotes ()
{
	unsigned char notes[kMidiNotes];
	const int count = fileTable.notesOf (0, notes);
	loopNotes.clear ();
	for (int i = 0; i < count; ++i)
	{
		if (!loopNotes.empty ())
			loopNotes += "  ";
		loopNotes += midiNoteText (notes[i]);
	}
}

void ClapPlugin::reportTail ()
{
	const bool on = switchOn (renderer.engine ().getParameter (kParamLoop));
	if (on == looping.load (std::memory_order_relaxed))
		return;
	looping.store (on, std::memory_order_relaxed);
	if (hostTail && hostTail->changed && onAudioThread ())
		hostTail->changed (host);
}

//------------------------------------------------------------------------
// Parameters
//------------------------------------------------------------------------

bool ClapPlugin::currentValue (clap_id id, double* value)
{
	if (!value || id >= static_cast<clap_id> (kNumEngineParams) || !isHostParam (static_cast<int> (id)))
		return false;
	// What plays now, with a restore not applied yet: the values the state would save.
	unsigned char chunk[kChunkBytes];
	renderer.saveState (chunk);
	double values[kNumEngineParams];
	int count = 0;
	if (!parseChunk (chunk, kChunkBytes, values, &count) || static_cast<int> (id) >= count)
		return false;
	*value = clapFromNormalised (static_cast<int> (id), values[id]);
	return true;
}

void ClapPlugin::flush (const clap_input_events_t* in, const clap_output_events_t* out)
{
	// Outside processing the parameter events make a block of no samples: the engine takes them
	// as it would at a block's start (before activation, directly). Notes are for blocks that
	// play. The window's edits go first, and out to the host.
	renderer.beginBlock (nullptr, 0);
	takeWindowEdits (out);
	gatherEvents (in, false);
	renderer.render (AudioBlock {});
	looping.store (switchOn (renderer.engine ().getParameter (kParamLoop)), std::memory_order_relaxed);
}

const clap_plugin_params_t ClapPlugin::params = {
    [] (const clap_plugin_t*) -> uint32_t { return static_cast<uint32_t> (std::size (kHostParamOrder)); },
    [] (const clap_plugin_t*, uint32_t index, clap_param_info_t* info) {
	    if (!info || index >= std::size (kHostParamOrder))
		    return false;
	    const ParamDesc& d = kParams[kHostParamOrder[index]];
	    *info = clap_param_info_t {};
	    info->id = static_cast<clap_id> (d.id);
	    info->flags = (d.automatable ? CLAP_PARAM_IS_AUTOMATABLE : 0) | (d.isBypass ? CLAP_PARAM_IS_BYPASS : 0);
	    if (stepped (d))
		    info->flags |= CLAP_PARAM_IS_STEPPED;
	    if (d.kind == ParamKind::List || d.kind == ParamKind::ProgramList)
		    info->flags |= CLAP_PARAM_IS_ENUM;
	    std::snprintf (info->name, sizeof (info->name), d.title, kLoopNumber);
	    copyText (info->module, sizeof (info->module), d.unit == kUnitLoop1 ? kUnitLoop1Name : "");
	    info->min_value = 0.0;
	    info->max_value = rangeMax (d);
	    info->default_value = clapFromNormalised (d.id, d.startValue);
	    return true;
    },
    [] (const clap_plugin_t* p, clap_id id, double* value) { return self (p).currentValue (id, value); },
    [] (const clap_plugin_t*, clap_id id, double value, char* out, uint32_t capacity) {
	    if (!out || capacity == 0 || id >= static_cast<clap_id> (kNumEngineParams))
		    return false;
	    std::string text;
	    if (!paramValueText (static_cast<int> (id), normalisedFromClap (static_cast<int> (id), value), text))
		    return false;
	    copyText (out, capacity, text.c_str ());
	    return true;
    },
    [] (const clap_plugin_t*, clap_id id, const char* text, double* value) {
	    if (!value || id >= static_cast<clap_id> (kNumEngineParams))
		    return false;
	    double normalised = 0.0;
	    if (!paramTextValue (static_cast<int> (id), text, normalised))
		    return false;
	    *value = clapFromNormalised (static_cast<int> (id), normalised);
	    return true;
    },
    [] (const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out) {
	    self (p).flush (in, out);
    },
};

//------------------------------------------------------------------------
// State: the block renderer's chunk, byte for byte the VST 3 component state.
//------------------------------------------------------------------------

bool ClapPlugin::saveState (const clap_ostream_t* stream)
{
	if (!stream || !stream->write || !onMainThread ())
		return false;
	unsigned char chunk[kChunkBytes];
	renderer.saveState (chunk);
	uint64_t done = 0;
	while (done < kChunkBytes)
	{
		const int64_t n = stream->write (stream, chunk + done, kChunkBytes - done);
		if (n <= 0)
			return false;
		done += static_cast<uint64_t> (n);
	}
	return true;
}

bool ClapPlugin::loadState (const clap_istream_t* stream)
{
	if (!stream || !stream->read || !onMainThread ())
		return false;
	// At most one whole chunk; the renderer decides whether what arrived is complete.
	unsigned char bytes[kChunkBytes];
	uint64_t total = 0;
	while (total < kChunkBytes)
	{
		const int64_t n = stream->read (stream, bytes + total, kChunkBytes - total);
		if (n < 0)
			return false;
		if (n == 0)
			break;
		total += static_cast<uint64_t> (n);
	}
	if (!renderer.restoreState (bytes, static_cast<int32_t> (total)))
		return false;
	if (hostParams && hostParams->rescan)
		hostParams->rescan (host, CLAP_PARAM_RESCAN_VALUES);
	return true;
}

const clap_plugin_state_t ClapPlugin::state = {
    [] (const clap_plugin_t* p, const clap_ostream_t* stream) { return self (p).saveState (stream); },
    [] (const clap_plugin_t* p, const clap_istream_t* stream) { return self (p).loadState (stream); },
};

//------------------------------------------------------------------------
// Ports
//------------------------------------------------------------------------

const clap_plugin_audio_ports_t ClapPlugin::audioPorts = {
    [] (const clap_plugin_t*, bool) -> uint32_t { return 1; },
    [] (const clap_plugin_t* p, uint32_t index, bool isInput, clap_audio_port_info_t* info) {
	    if (index != 0 || !info)
		    return false;
	    const bool mono = self (p).channels == 1;
	    *info = clap_audio_port_info_t {};
	    info->id = isInput ? kMainInput : kMainOutput;
	    copyText (info->name, sizeof (info->name),
	              isInput ? (mono ? "Mono In" : "Stereo In") : (mono ? "Mono Out" : "Stereo Out"));
	    info->flags = CLAP_AUDIO_PORT_IS_MAIN;
	    info->channel_count = mono ? 1 : 2;
	    info->port_type = mono ? CLAP_PORT_MONO : CLAP_PORT_STEREO;
	    info->in_place_pair = isInput ? kMainOutput : kMainInput;
	    return true;
    },
};

namespace {

void describeConfig (clap_id id, clap_audio_ports_config_t* config)
{
	const bool mono = id == kConfigMono;
	*config = clap_audio_ports_config_t {};
	config->id = id;
	copyText (config->name, sizeof (config->name), mono ? "Mono" : "Stereo");
	config->input_port_count = 1;
	config->output_port_count = 1;
	config->has_main_input = true;
	config->main_input_channel_count = mono ? 1 : 2;
	config->main_input_port_type = mono ? CLAP_PORT_MONO : CLAP_PORT_STEREO;
	config->has_main_output = true;
	config->main_output_channel_count = mono ? 1 : 2;
	config->main_output_port_type = mono ? CLAP_PORT_MONO : CLAP_PORT_STEREO;
}

} // namespace

bool ClapPlugin::selectConfig (clap_id config)
{
	if (active || !onMainThread () || (config != kConfigStereo && config != kConfigMono))
		return false;
	channels = config == kConfigMono ? 1 : 2;
	return true;
}

const clap_plugin_audio_ports_config_t ClapPlugin::audioPortsConfig = {
    [] (const clap_plugin_t*) -> uint32_t { return 2; },
    [] (const clap_plugin_t*, uint32_t index, clap_audio_ports_config_t* config) {
	    if (index > 1 || !config)
		    return false;
	    describeConfig (index == 0 ? kConfigStereo : kConfigMono, config);
	    return true;
    },
    [] (const clap_plugin_t* p, clap_id config) { return self (p).selectConfig (config); },
};

const clap_plugin_note_ports_t ClapPlugin::notePorts = {
    [] (const clap_plugin_t*, bool isInput) -> uint32_t { return isInput ? 1 : 0; },
    [] (const clap_plugin_t*, uint32_t index, bool isInput, clap_note_port_info_t* info) {
	    if (index != 0 || !isInput || !info)
		    return false;
	    *info = clap_note_port_info_t {};
	    info->id = 0;
	    info->supported_dialects = CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;
	    info->preferred_dialect = CLAP_NOTE_DIALECT_MIDI;
	    copyText (info->name, sizeof (info->name), "MIDI In");
	    return true;
    },
};

// The loop plays straight from its recording: no look-ahead.
const clap_plugin_latency_t ClapPlugin::latency = {
    [] (const clap_plugin_t*) -> uint32_t { return 0; },
};

// While the loop is on the output plays on whatever the input does; once it is off, only the
// crossfade back to the input still sounds.
const clap_plugin_tail_t ClapPlugin::tail = {
    [] (const clap_plugin_t* p) -> uint32_t {
	    const ClapPlugin& s = self (p);
	    return s.looping.load (std::memory_order_relaxed) ? UINT32_MAX : static_cast<uint32_t> (s.fadeSamples);
    },
};

} // namespace vamplet::clapshell
