// SPDX-License-Identifier: GPL-3.0-or-later
// The built LV2 plug-in loaded the way a host loads it, without lilv, so a test can set any port
// value, hand it any atom sequence and call its state interface with any data: the shared object
// opened, lv2_descriptor asked for our URI, instantiated with a URID map (and the options a host
// passes), every port connected, activated.
#pragma once

#include "lv2/ports.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/core/lv2.h>
#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <dlfcn.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace lv2rig {

class UridMap
{
public:
	UridMap ()
	{
		map.handle = this;
		map.map = [] (LV2_URID_Map_Handle h, const char* uri) -> LV2_URID {
			auto* self = static_cast<UridMap*> (h);
			auto it = self->ids.find (uri);
			if (it != self->ids.end ())
				return it->second;
			const auto id = static_cast<LV2_URID> (self->ids.size () + 1);
			self->ids[uri] = id;
			return id;
		};
	}
	LV2_URID operator() (const char* uri) { return map.map (map.handle, uri); }
	LV2_URID_Map map {};

private:
	std::map<std::string, LV2_URID> ids;
};

constexpr int kMaxBlock = 512;

class Instance
{
public:
	explicit Instance (double rate = 44100.0)
	{
		library = dlopen (VAMPLET_LV2_BINARY, RTLD_NOW | RTLD_LOCAL);
		if (!library)
			return;
		using Entry = const LV2_Descriptor* (*) (uint32_t);
		auto entry = reinterpret_cast<Entry> (dlsym (library, "lv2_descriptor"));
		for (uint32_t i = 0; entry && entry (i); ++i)
			if (std::strcmp (entry (i)->URI, vamplet::lv2::kPluginUri) == 0)
				descriptor = entry (i);
		if (!descriptor)
			return;
		LV2_Feature mapFeature {LV2_URID__map, &urids.map};
		const LV2_Feature* features[] = {&mapFeature, nullptr};
		handle = descriptor->instantiate (descriptor, rate, "", features);
		if (!handle)
			return;
		for (auto& c : in)
			c.assign (kMaxBlock, 0.0f);
		for (auto& c : out)
			c.assign (kMaxBlock, 0.0f);
		for (int k = 0; k < vamplet::lv2::kNumControlPorts; ++k)
			controls[k] = static_cast<float> (vamplet::lv2::controlPort (k).defaultValue);
		sequenceBuffer.assign (8192, 0);
		clearSequence ();
		connect (0, 0);
		for (int k = 0; k < vamplet::lv2::kNumControlPorts; ++k)
			descriptor->connect_port (handle, static_cast<uint32_t> (vamplet::lv2::kFirstParameterPort + k),
			                          &controls[k]);
		descriptor->connect_port (handle, vamplet::lv2::kPortControl, sequenceBuffer.data ());
		descriptor->activate (handle);
		state = static_cast<const LV2_State_Interface*> (descriptor->extension_data (LV2_STATE__interface));
	}
	~Instance ()
	{
		if (handle)
		{
			descriptor->deactivate (handle);
			descriptor->cleanup (handle);
		}
		if (library)
			dlclose (library);
	}
	bool ok () const { return handle && state; }

	// The audio ports connected `from` samples into the buffers.
	void connect (int fromIn, int fromOut)
	{
		for (uint32_t c = 0; c < 2; ++c)
		{
			descriptor->connect_port (handle, vamplet::lv2::kPortInLeft + c, in[c].data () + fromIn);
			descriptor->connect_port (handle, vamplet::lv2::kPortOutLeft + c, out[c].data () + fromOut);
		}
	}
	void run (int n) { descriptor->run (handle, static_cast<uint32_t> (n)); }

	float& control (int paramId) { return controls[vamplet::lv2::portOfParam (paramId)]; }

	// ---- the atom input ----
	void clearSequence () { startSequence (forge, sequenceBuffer, sequenceFrame); }
	void note (int64_t frame, uint8_t status, uint8_t pitch, uint8_t velocity)
	{
		writeNote (forge, frame, status, pitch, velocity);
	}
	// A playing 4/4 transport at `beat` quarter notes, sample `at`, `bpm` quarter notes a minute.
	void position (int64_t frame, int64_t at, double beat, double bpm, bool playing = true)
	{
		lv2_atom_forge_frame_time (&forge, frame);
		lv2_atom_forge_object (&forge, &object, 0, urids (LV2_TIME__Position));
		lv2_atom_forge_key (&forge, urids (LV2_TIME__frame));
		lv2_atom_forge_long (&forge, at);
		lv2_atom_forge_key (&forge, urids (LV2_TIME__speed));
		lv2_atom_forge_float (&forge, playing ? 1.0f : 0.0f);
		lv2_atom_forge_key (&forge, urids (LV2_TIME__beat));
		lv2_atom_forge_double (&forge, beat);
		lv2_atom_forge_key (&forge, urids (LV2_TIME__beatUnit));
		lv2_atom_forge_int (&forge, 4);
		lv2_atom_forge_key (&forge, urids (LV2_TIME__beatsPerBar));
		lv2_atom_forge_float (&forge, 4.0f);
		lv2_atom_forge_key (&forge, urids (LV2_TIME__beatsPerMinute));
		lv2_atom_forge_double (&forge, bpm);
		lv2_atom_forge_pop (&forge, &object);
	}
	// The window's MIDI learn switch (a patch:Set), or its question for the learn state.
	void learn (int64_t frame, bool on)
	{
		lv2_atom_forge_frame_time (&forge, frame);
		lv2_atom_forge_object (&forge, &object, 0, urids (LV2_PATCH__Set));
		lv2_atom_forge_key (&forge, urids (LV2_PATCH__property));
		lv2_atom_forge_urid (&forge, urids (vamplet::lv2::kLearningUri));
		lv2_atom_forge_key (&forge, urids (LV2_PATCH__value));
		lv2_atom_forge_bool (&forge, on);
		lv2_atom_forge_pop (&forge, &object);
	}
	void askLearnState (int64_t frame)
	{
		lv2_atom_forge_frame_time (&forge, frame);
		lv2_atom_forge_object (&forge, &object, 0, urids (LV2_PATCH__Get));
		lv2_atom_forge_pop (&forge, &object);
	}
	LV2_Atom_Sequence* sequence () { return reinterpret_cast<LV2_Atom_Sequence*> (sequenceBuffer.data ()); }

	// ---- the notes' own atom input ----
	// Connects it; until then notes go with the transport (note ()).
	void connectNotePort ()
	{
		noteBuffer.assign (sequenceBuffer.size (), 0);
		descriptor->connect_port (handle, vamplet::lv2::kPortMidiIn, noteBuffer.data ());
		clearNotes ();
	}
	void clearNotes () { startSequence (noteForge, noteBuffer, noteSequenceFrame); }
	void portNote (int64_t frame, uint8_t status, uint8_t pitch, uint8_t velocity)
	{
		writeNote (noteForge, frame, status, pitch, velocity);
	}

	// ---- the notify port ----
	// Connects it with `capacity` bytes of room, which every run() is given afresh.
	void connectNotify (uint32_t capacity)
	{
		notifyBuffer.assign ((sizeof (LV2_Atom) + capacity + 7) / 8, 0);
		notifyCapacity = capacity;
		descriptor->connect_port (handle, vamplet::lv2::kPortNotify, notifyBuffer.data ());
		resetNotify ();
	}
	void resetNotify ()
	{
		auto* atom = reinterpret_cast<LV2_Atom*> (notifyBuffer.data ());
		atom->type = 0;
		atom->size = notifyCapacity;
	}
	// What the last run() reported: the learn switch and the loop's notes, each when it came.
	struct LearnState
	{
		bool hasLearning = false, learning = false, hasNotes = false;
		std::vector<uint8_t> notes;
		int events = 0;
	};
	LearnState notified ()
	{
		LearnState st;
		const auto* seq = reinterpret_cast<const LV2_Atom_Sequence*> (notifyBuffer.data ());
		if (seq->atom.type != urids (LV2_ATOM__Sequence))
			return st;
		LV2_ATOM_SEQUENCE_FOREACH (seq, ev)
		{
			++st.events;
			const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&ev->body);
			if (object->atom.type != urids (LV2_ATOM__Object) || object->body.otype != urids (LV2_PATCH__Set))
				continue;
			const LV2_Atom* property = nullptr;
			const LV2_Atom* value = nullptr;
			lv2_atom_object_get (object, urids (LV2_PATCH__property), &property, urids (LV2_PATCH__value), &value, 0);
			if (!property || !value)
				continue;
			const LV2_URID key = reinterpret_cast<const LV2_Atom_URID*> (property)->body;
			if (key == urids (vamplet::lv2::kLearningUri) && value->type == urids (LV2_ATOM__Bool))
			{
				st.hasLearning = true;
				st.learning = reinterpret_cast<const LV2_Atom_Bool*> (value)->body != 0;
			}
			else if (key == urids (vamplet::lv2::kLoopNotesUri) && value->type == urids (LV2_ATOM__Chunk))
			{
				st.hasNotes = true;
				const auto* bytes = reinterpret_cast<const uint8_t*> (value + 1);
				st.notes.assign (bytes, bytes + value->size);
			}
		}
		return st;
	}

	// ---- state ----
	LV2_State_Status save (std::vector<char>& chunk)
	{
		Store s {&chunk, nullptr, 0, 0, 0};
		auto store = [] (LV2_State_Handle h, uint32_t key, const void* value, size_t size, uint32_t type,
		                 uint32_t) -> LV2_State_Status {
			auto* st = static_cast<Store*> (h);
			st->key = key;
			st->type = type;
			st->out->assign (static_cast<const char*> (value), static_cast<const char*> (value) + size);
			return LV2_STATE_SUCCESS;
		};
		const LV2_State_Status status = state->save (handle, store, &s, LV2_STATE_IS_POD, nullptr);
		savedKey = s.key;
		savedType = s.type;
		return status;
	}
	// Hands `bytes` as the value of `key` (0: the key the plug-in saved under) of type `type`
	// (0: atom:Chunk); a null `bytes` is a missing property.
	LV2_State_Status restore (const std::vector<char>* bytes, LV2_URID key = 0, LV2_URID type = 0)
	{
		Store s {nullptr, bytes, key ? key : urids (vamplet::lv2::kStateChunkUri),
		         type ? type : urids (LV2_ATOM__Chunk), 0};
		auto retrieve = [] (LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type,
		                    uint32_t* flags) -> const void* {
			auto* st = static_cast<Store*> (h);
			if (!st->in || key != st->key)
				return nullptr;
			*size = st->in->size ();
			*type = st->type;
			*flags = LV2_STATE_IS_POD;
			// An empty value is still a value (a vector's data may be null then).
			return st->in->empty () ? static_cast<const void*> (&st->key) : st->in->data ();
		};
		return state->restore (handle, retrieve, &s, 0, nullptr);
	}

	UridMap urids;
	std::vector<float> in[2], out[2];
	std::vector<uint64_t> notifyBuffer;
	uint32_t notifyCapacity = 0;
	LV2_URID savedKey = 0, savedType = 0;

private:
	// An empty sequence in `buffer`, written by `f` from now on.
	void startSequence (LV2_Atom_Forge& f, std::vector<uint64_t>& buffer, LV2_Atom_Forge_Frame& frame)
	{
		lv2_atom_forge_init (&f, &urids.map);
		lv2_atom_forge_set_buffer (&f, reinterpret_cast<uint8_t*> (buffer.data ()), buffer.size () * sizeof (uint64_t));
		lv2_atom_forge_sequence_head (&f, &frame, 0);
	}
	void writeNote (LV2_Atom_Forge& f, int64_t frame, uint8_t status, uint8_t pitch, uint8_t velocity)
	{
		const uint8_t msg[3] = {status, pitch, velocity};
		lv2_atom_forge_frame_time (&f, frame);
		lv2_atom_forge_atom (&f, 3, urids (LV2_MIDI__MidiEvent));
		lv2_atom_forge_write (&f, msg, 3);
	}

	struct Store
	{
		std::vector<char>* out;
		const std::vector<char>* in;
		uint32_t key, type, flags;
	};
	void* library = nullptr;
	const LV2_Descriptor* descriptor = nullptr;
	LV2_Handle handle = nullptr;
	const LV2_State_Interface* state = nullptr;
	float controls[vamplet::lv2::kNumControlPorts] {};
	std::vector<uint64_t> sequenceBuffer;
	LV2_Atom_Forge forge {};
	// The frame of the object being written; a member, since the forge keeps its address until
	// the object is closed (a local one draws GCC's dangling-pointer warning once inlined).
	LV2_Atom_Forge_Frame object {};
	LV2_Atom_Forge_Frame sequenceFrame {};
	std::vector<uint64_t> noteBuffer;
	LV2_Atom_Forge noteForge {};
	LV2_Atom_Forge_Frame noteSequenceFrame {};
};

} // namespace lv2rig
