// SPDX-License-Identifier: GPL-3.0-or-later
// The LV2 shell over the block renderer: ports in, audio out, and the engine's state chunk as the
// plug-in's one state property. It hands the renderer what the VST 3 processor hands it, so both
// formats sound the same for the same session:
//   - control ports are read once per run(); a port whose value changed since the last run gives
//     its parameter the port's value (converted to the normalised value, lv2/ports.h) at the
//     run's first sample;
//   - MIDI notes apply at their frames; the notes port and the transport port are read side by
//     side in frame order (either may carry either kind);
//   - a time:Position applies from its frame on: the run is rendered in pieces split there, each
//     with the transport the position describes. Between positions the transport runs on by the
//     samples rendered (hosts send a position only when it changes);
//   - the window's MIDI learn switch (a patch:Set) applies from its frame on, as a position does;
//     the learn state (armed or not, the loop's notes) goes to the notify port when the window
//     asks for it (patch:Get), when the switch moves and when a note is learned.
#include "engine/midiassign.h"
#include "lv2/atomreader.h"
#include "lv2/ports.h"
#include "lv2/transport.h"
#include "plugin/midiassignfile.h"
#include "shell/blockrenderer.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace vamplet::lv2 {

namespace {

// Without the host's maximum block length the renderer is sized for this many samples; longer
// runs are rendered in pieces of it (shell/blockrenderer.h).
constexpr int32_t kFallbackMaxBlock = 4096;

class Plugin
{
public:
	Plugin (double rate, const LV2_URID_Map& map, int32_t maxBlock) : sampleRate (rate), maxBlock (maxBlock)
	{
		urids.map (map);
		lv2_atom_forge_init (&forge, const_cast<LV2_URID_Map*> (&map));
		stateKey = map.map (map.handle, kStateChunkUri);
		for (int k = 0; k < kNumControlPorts; ++k)
			applied[k] = static_cast<float> (controlPort (k).defaultValue);
		MidiAssignFile::load (renderer.engine ().assignTable ());
	}

	~Plugin ()
	{
		// As the VST 3 processor does: changes to the table (none without a window to learn from)
		// go back to the file.
		MidiAssignFile::save (renderer.engine ().assignTable ());
	}

	void connect (uint32_t port, void* data)
	{
		if (port < static_cast<uint32_t> (kFirstParameterPort))
		{
			switch (port)
			{
				case kPortInLeft:
				case kPortInRight:
					in[port - kPortInLeft] = static_cast<float*> (data);
					break;
				case kPortOutLeft:
				case kPortOutRight:
					out[port - kPortOutLeft] = static_cast<float*> (data);
					break;
				case kPortControl:
					control = static_cast<const LV2_Atom_Sequence*> (data);
					break;
			}
		}
		else if (port == static_cast<uint32_t> (kPortMidiIn))
			midiIn = static_cast<const LV2_Atom_Sequence*> (data);
		else if (port == static_cast<uint32_t> (kPortNotify))
			notify = static_cast<LV2_Atom_Sequence*> (data);
		else if (port < static_cast<uint32_t> (kNumPorts))
			controls[port - kFirstParameterPort] = static_cast<const float*> (data);
	}

	void activate () { renderer.activate (sampleRate, maxBlock); }
	void deactivate () { renderer.deactivate (); }

	void run (uint32_t sampleCount)
	{
		const int32_t n = static_cast<int32_t> (std::min<uint32_t> (sampleCount, 1u << 30));
		pieceStart = 0;
		begun = false;
		portsRead = false;
		report = false;
		// The two ports' events in frame order; at one frame the transport's come first.
		SequenceReader timeEvents (control, urids), noteEvents (midiIn, urids);
		AtomEvent t, m;
		bool haveTime = timeEvents.next (&t), haveNote = noteEvents.next (&m);
		while (haveTime || haveNote)
		{
			if (haveTime && (!haveNote || t.frame <= m.frame))
			{
				take (t, n);
				haveTime = timeEvents.next (&t);
			}
			else
			{
				take (m, n);
				haveNote = noteEvents.next (&m);
			}
		}
		beginPiece (n);
		renderPiece (n);
		writeNotify ();
	}

	LV2_State_Status save (LV2_State_Store_Function store, LV2_State_Handle handle)
	{
		unsigned char chunk[kChunkBytes];
		renderer.saveState (chunk);
		return store (handle, stateKey, chunk, sizeof (chunk), urids.atomChunk,
		              LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
	}

	LV2_State_Status restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
	{
		size_t size = 0;
		uint32_t type = 0, flags = 0;
		const void* value = retrieve (handle, stateKey, &size, &type, &flags);
		if (!value)
			return LV2_STATE_ERR_NO_PROPERTY;
		if (type != urids.atomChunk)
			return LV2_STATE_ERR_BAD_TYPE;
		// A truncated or malformed chunk is refused whole; the plug-in keeps what it plays.
		const auto bytes = static_cast<int32_t> (std::min<size_t> (size, kChunkBytes));
		return renderer.restoreState (value, bytes) ? LV2_STATE_SUCCESS : LV2_STATE_ERR_UNKNOWN;
	}

private:
	// One event of the run of n samples: a position or a learn switch splits the run there, a note
	// goes to the renderer at its frame in the current piece, a request for the learn state is
	// answered at the run's end.
	void take (const AtomEvent& e, int32_t n)
	{
		// Frames outside the run, or before an earlier event's, count at the nearest frame
		// still to come.
		const int32_t last = std::max (n - 1, 0);
		const auto frame = static_cast<int32_t> (std::clamp<int64_t> (e.frame, pieceStart, std::max (last, pieceStart)));
		if (e.kind == AtomEvent::kGet)
		{
			report = true;
			return;
		}
		if (e.kind == AtomEvent::kPosition || e.kind == AtomEvent::kLearn)
		{
			// The samples before it play with the transport (or the learn) as it was.
			if (begun || frame > pieceStart)
			{
				beginPiece (n);
				renderPiece (frame);
			}
			pieceStart = frame;
			if (e.kind == AtomEvent::kPosition)
				transport.take (e.position, sampleRate);
			else
				learn (e.learn);
			return;
		}
		beginPiece (n);
		if (e.kind == AtomEvent::kNoteOn)
			renderer.addNoteOn (frame - pieceStart, e.pitch, e.velocity);
		else
			renderer.addNoteOff (frame - pieceStart, e.pitch, e.velocity);
	}

	void beginPiece (int32_t runSamples)
	{
		if (begun)
			return;
		begun = true;
		renderer.beginBlock (transport.time (), runSamples - pieceStart);
		if (!portsRead)
		{
			portsRead = true;
			readControlPorts ();
		}
	}

	void readControlPorts ()
	{
		for (int k = 0; k < kNumControlPorts; ++k)
		{
			if (!controls[k])
				continue;
			const float value = *controls[k];
			double normalised = 0.0;
			if (value == applied[k] || !normalisedFromPort (controlPort (k), value, &normalised))
				continue;
			applied[k] = value;
			renderer.addParameter (0, controlPort (k).paramId, normalised);
		}
	}

	// The loop's learn: armed for the next note-on, or cancelled.
	void learn (bool on)
	{
		if (on)
			renderer.engine ().setSampleIdToAssign (0);
		else
			renderer.engine ().cancelLearn ();
		report = true;
	}

	// The notify port's sequence for this run: empty, or the learn state as two patch:Set
	// messages (the learn switch, the loop's notes) when it is to be reported. Written in the
	// host's buffer; a buffer too small for them gets the empty sequence.
	void writeNotify ()
	{
		if (!notify)
			return;
		const uint32_t capacity = notify->atom.size;
		if (capacity < sizeof (LV2_Atom_Sequence_Body))
		{
			notify->atom.size = 0;
			return;
		}
		lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (notify), sizeof (LV2_Atom) + capacity);
		LV2_Atom_Forge_Frame sequence;
		lv2_atom_forge_sequence_head (&forge, &sequence, 0);
		if (report)
		{
			unsigned char notes[kMidiNotes];
			const int count = renderer.engine ().assignTable ().notesOf (0, notes);
			const bool learning = renderer.engine ().learning ();
			// A patch:Set of `property` up to its value; false when out of room.
			LV2_Atom_Forge_Frame object;
			auto setOf = [&] (LV2_URID property) {
				return lv2_atom_forge_frame_time (&forge, 0) && lv2_atom_forge_object (&forge, &object, 0, urids.patchSet) &&
				       lv2_atom_forge_key (&forge, urids.patchProperty) && lv2_atom_forge_urid (&forge, property) &&
				       lv2_atom_forge_key (&forge, urids.patchValue);
			};
			bool fits = setOf (urids.learning) && lv2_atom_forge_bool (&forge, learning);
			if (fits)
				lv2_atom_forge_pop (&forge, &object);
			fits = fits && setOf (urids.loopNotes) &&
			       lv2_atom_forge_atom (&forge, static_cast<uint32_t> (count), urids.atomChunk) &&
			       lv2_atom_forge_write (&forge, notes, static_cast<uint32_t> (count));
			if (fits)
				lv2_atom_forge_pop (&forge, &object);
			if (!fits)
			{
				// Out of room part way: the sequence is cut back to empty.
				notify->atom.type = urids.atomSequence;
				notify->atom.size = sizeof (LV2_Atom_Sequence_Body);
				return;
			}
		}
		lv2_atom_forge_pop (&forge, &sequence);
	}

	void renderPiece (int32_t end)
	{
		AudioBlock block;
		block.numSamples = std::max (end - pieceStart, 0);
		float* inPiece[2] = {in[0] ? in[0] + pieceStart : nullptr, in[1] ? in[1] + pieceStart : nullptr};
		float* outPiece[2] = {out[0] ? out[0] + pieceStart : nullptr, out[1] ? out[1] + pieceStart : nullptr};
		block.inChannels = 2;
		block.in = reinterpret_cast<void* const*> (inPiece);
		block.outChannels = 2;
		block.out = reinterpret_cast<void* const*> (outPiece);
		renderer.render (block);
		// A note the learn took: the window hears of it.
		report = report || renderer.learnedNote () >= 0;
		transport.advance (block.numSamples);
		begun = false;
	}

	BlockRenderer renderer;
	AtomUrids urids;
	LV2_URID stateKey = 0;
	double sampleRate;
	int32_t maxBlock;

	float* in[2] = {nullptr, nullptr};
	float* out[2] = {nullptr, nullptr};
	const LV2_Atom_Sequence* control = nullptr;
	const LV2_Atom_Sequence* midiIn = nullptr;
	LV2_Atom_Sequence* notify = nullptr;
	LV2_Atom_Forge forge {};
	// The learn state is to go to the window at the end of this run.
	bool report = false;
	const float* controls[kNumControlPorts] = {};
	// The port values last handed to the engine; a port applies when it differs.
	float applied[kNumControlPorts];

	Transport transport;

	// The piece of the current run being gathered.
	int32_t pieceStart = 0;
	bool begun = false;
	bool portsRead = false;
};

template <typename T>
const T* feature (const LV2_Feature* const* features, const char* uri)
{
	for (; features && *features; ++features)
		if (std::strcmp ((*features)->URI, uri) == 0)
			return static_cast<const T*> ((*features)->data);
	return nullptr;
}

int32_t hostMaxBlock (const LV2_Feature* const* features, const LV2_URID_Map& map)
{
	const auto* options = feature<LV2_Options_Option> (features, LV2_OPTIONS__options);
	const LV2_URID maxLength = map.map (map.handle, LV2_BUF_SIZE__maxBlockLength);
	const LV2_URID atomInt = map.map (map.handle, LV2_ATOM__Int);
	for (; options && options->key; ++options)
		if (options->key == maxLength && options->type == atomInt && options->size == sizeof (int32_t) && options->value)
		{
			int32_t value = 0;
			std::memcpy (&value, options->value, sizeof (value));
			if (value > 0)
				return value;
		}
	return kFallbackMaxBlock;
}

// Programs that only run a plug-in over a file (lilv's lv2apply) hand over no features at all,
// not even the URID map the Turtle requires. Such a host sends no atoms and keeps no state, so
// the plug-in numbers the URIs it asks for itself (FNV-1a of the text; nothing is compared with a
// host's numbers) and plays on its control ports alone.
LV2_URID ownUrid (LV2_URID_Map_Handle, const char* uri)
{
	uint32_t h = 2166136261u;
	for (const char* c = uri; c && *c; ++c)
		h = (h ^ static_cast<uint8_t> (*c)) * 16777619u;
	return h ? h : 1;
}

LV2_Handle instantiate (const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features)
{
	static const LV2_URID_Map ownMap {nullptr, ownUrid};
	const auto* map = feature<LV2_URID_Map> (features, LV2_URID__map);
	if (!map || !map->map)
		map = &ownMap;
	return new (std::nothrow) Plugin (rate, *map, hostMaxBlock (features, *map));
}

void connectPort (LV2_Handle h, uint32_t port, void* data)
{
	static_cast<Plugin*> (h)->connect (port, data);
}

void activate (LV2_Handle h)
{
	static_cast<Plugin*> (h)->activate ();
}

void run (LV2_Handle h, uint32_t samples)
{
	static_cast<Plugin*> (h)->run (samples);
}

void deactivate (LV2_Handle h)
{
	static_cast<Plugin*> (h)->deactivate ();
}

void cleanup (LV2_Handle h)
{
	delete static_cast<Plugin*> (h);
}

LV2_State_Status saveState (LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t,
                            const LV2_Feature* const*)
{
	return static_cast<Plugin*> (h)->save (store, handle);
}

LV2_State_Status restoreState (LV2_Handle h, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                               uint32_t, const LV2_Feature* const*)
{
	return static_cast<Plugin*> (h)->restore (retrieve, handle);
}

const void* extensionData (const char* uri)
{
	static const LV2_State_Interface state = {saveState, restoreState};
	if (uri && std::strcmp (uri, LV2_STATE__interface) == 0)
		return &state;
	return nullptr;
}

const LV2_Descriptor kDescriptor = {kPluginUri, instantiate, connectPort, activate, run,
                                    deactivate, cleanup,     extensionData};

} // namespace

} // namespace vamplet::lv2

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
	return index == 0 ? &vamplet::lv2::kDescriptor : nullptr;
}
