// SPDX-License-Identifier: GPL-3.0-or-later
// Reads the events of the plug-in's atom input: MIDI note on/off, time:Position objects and the
// window's patch messages (a patch:Set of the learn switch, a patch:Get), each with its frame. Every size is checked against the bytes the sequence claims before it is read,
// so a malformed sequence, event or object is skipped from the first bad byte on and never read
// past; events of other types and sequences timed in beats are ignored. No allocation.
#pragma once

#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <cstdint>

namespace vamplet::lv2 {

struct AtomUrids
{
	LV2_URID atomBlank = 0, atomObject = 0, atomFloat = 0, atomDouble = 0, atomInt = 0, atomLong = 0;
	LV2_URID atomBool = 0, atomChunk = 0, atomUrid = 0, atomSequence = 0, atomFrameTime = 0, midiEvent = 0;
	LV2_URID timePosition = 0, timeFrame = 0, timeSpeed = 0, timeBar = 0, timeBarBeat = 0;
	LV2_URID timeBeat = 0, timeBeatUnit = 0, timeBeatsPerBar = 0, timeBeatsPerMinute = 0;
	LV2_URID patchGet = 0, patchSet = 0, patchProperty = 0, patchValue = 0, learning = 0, loopNotes = 0;
	LV2_URID atomEventTransfer = 0;

	void map (const LV2_URID_Map& m);
};

// What one time:Position object says; a field the object lacks (or gives in a type that is no
// number) is marked absent.
struct TransportPosition
{
	bool hasFrame = false, hasSpeed = false, hasBar = false, hasBarBeat = false, hasBeat = false;
	bool hasBeatUnit = false, hasBeatsPerBar = false, hasBeatsPerMinute = false;
	int64_t frame = 0;
	double speed = 0.0;
	int64_t bar = 0;
	double barBeat = 0.0;
	double beat = 0.0;
	double beatUnit = 4.0;
	double beatsPerBar = 4.0;
	double beatsPerMinute = 120.0;
};

struct AtomEvent
{
	enum Kind
	{
		kNoteOn,
		kNoteOff,
		kPosition,
		kLearn, // learn armed (true) or cancelled
		kGet    // the window asks for the learn state
	} kind = kNoteOn;
	int64_t frame = 0;
	int32_t pitch = 0;
	int32_t velocity = 0;
	bool learn = false;
	TransportPosition position;
};

// Reads one sequence event by event: next() gives the next event it understands, in the
// sequence's order, and false at the end. `sequence` may be null (port not connected). Two of
// them read side by side merge two ports' events by frame without copying either.
class SequenceReader
{
public:
	SequenceReader (const LV2_Atom_Sequence* sequence, const AtomUrids& u);
	bool next (AtomEvent* out);
	// The events skipped as malformed so far.
	int skipped () const { return skippedEvents; }

private:
	const AtomUrids& u;
	const uint8_t* base = nullptr;
	uint32_t end = 0;
	uint32_t at = 0;
	int skippedEvents = 0;
};

// Calls onEvent (an AtomEvent) for each event it understands, in the sequence's order.
// Returns the events it skipped as malformed.
template <typename OnEvent>
int readSequence (const LV2_Atom_Sequence* sequence, const AtomUrids& u, OnEvent&& onEvent)
{
	SequenceReader reader (sequence, u);
	AtomEvent e;
	while (reader.next (&e))
		onEvent (static_cast<const AtomEvent&> (e));
	return reader.skipped ();
}

bool readNumber (const LV2_Atom* atom, uint32_t available, const AtomUrids& u, double* out);
// Reads the properties of an object body of `bodySize` bytes; false when malformed.
bool readPosition (const LV2_Atom_Object_Body* body, uint32_t bodySize, const AtomUrids& u,
                   TransportPosition* out);
// A patch:Set of the learn switch or a patch:Get; false for any other object or a malformed one.
bool readPatch (const LV2_Atom_Object_Body* body, uint32_t bodySize, const AtomUrids& u, AtomEvent* out);
// A MIDI message of `size` bytes: a note on or off on any channel (a note on of velocity 0 is a
// note off). False for anything else.
bool readNote (const uint8_t* bytes, uint32_t size, AtomEvent* out);

} // namespace vamplet::lv2
