// SPDX-License-Identifier: GPL-3.0-or-later
#include "lv2/atomreader.h"

#include "lv2/ports.h"

#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>
#include <lv2/time/time.h>

#include <cmath>
#include <cstring>

namespace vamplet::lv2 {

// Fills every URID from the host's map. Each readers' type and key test below compares against
// these fields, so this must run before any reader is used.
void AtomUrids::map (const LV2_URID_Map& m)
{
	auto id = [&] (const char* uri) { return m.map (m.handle, uri); };
	atomBlank = id (LV2_ATOM__Blank);
	atomObject = id (LV2_ATOM__Object);
	atomFloat = id (LV2_ATOM__Float);
	atomDouble = id (LV2_ATOM__Double);
	atomInt = id (LV2_ATOM__Int);
	atomLong = id (LV2_ATOM__Long);
	atomBool = id (LV2_ATOM__Bool);
	atomChunk = id (LV2_ATOM__Chunk);
	atomUrid = id (LV2_ATOM__URID);
	atomSequence = id (LV2_ATOM__Sequence);
	atomFrameTime = id (LV2_ATOM__frameTime);
	midiEvent = id (LV2_MIDI__MidiEvent);
	timePosition = id (LV2_TIME__Position);
	timeFrame = id (LV2_TIME__frame);
	timeSpeed = id (LV2_TIME__speed);
	timeBar = id (LV2_TIME__bar);
	timeBarBeat = id (LV2_TIME__barBeat);
	timeBeat = id (LV2_TIME__beat);
	timeBeatUnit = id (LV2_TIME__beatUnit);
	timeBeatsPerBar = id (LV2_TIME__beatsPerBar);
	timeBeatsPerMinute = id (LV2_TIME__beatsPerMinute);
	patchGet = id (LV2_PATCH__Get);
	patchSet = id (LV2_PATCH__Set);
	patchProperty = id (LV2_PATCH__property);
	patchValue = id (LV2_PATCH__value);
	learning = id (kLearningUri);
	loopNotes = id (kLoopNotesUri);
	atomEventTransfer = id (LV2_ATOM__eventTransfer);
}

// `available` is the number of bytes after the atom's header that its container holds. An atom
// claiming more is refused before its body is touched. A Bool is read like an Int, so true gives
// 1.0.
bool readNumber (const LV2_Atom* atom, uint32_t available, const AtomUrids& u, double* out)
{
	// Hosts send the time fields as floats, integers or longs; any of the four is taken, a
	// value that is not finite is not.
	if (atom->size > available)
		return false;
	// The value starts right after the atom header. memcpy reads it without assuming its
	// alignment.
	const void* body = atom + 1;
	double v = 0.0;
	// Each branch also requires the atom to be at least as large as the value it copies, so a
	// 2-byte float is refused rather than read past.
	if (atom->type == u.atomFloat && atom->size >= sizeof (float))
	{
		float f;
		std::memcpy (&f, body, sizeof (f));
		v = f;
	}
	else if (atom->type == u.atomDouble && atom->size >= sizeof (double))
		std::memcpy (&v, body, sizeof (v));
	else if ((atom->type == u.atomInt || atom->type == u.atomBool) && atom->size >= sizeof (int32_t))
	{
		int32_t i;
		std::memcpy (&i, body, sizeof (i));
		v = i;
	}
	else if (atom->type == u.atomLong && atom->size >= sizeof (int64_t))
	{
		int64_t l;
		std::memcpy (&l, body, sizeof (l));
		// A long beyond 2^53 loses its low bits here, which is why readPosition copies long frames
		// itself.
		v = static_cast<double> (l);
	}
	else
		return false;
	// NaN and infinities give false and leave *out as it was, so callers never store them.
	if (!std::isfinite (v))
		return false;
	*out = v;
	return true;
}

namespace {

// A frame or bar number from a double that may be beyond int64's range.
int64_t wholeNumber (double v)
{
	// Just under 2^63 (about 9.22e18), so the clamped value converts to int64 without overflow.
	// For example, 1e19 becomes 9000000000000000000 and -2.5 floors to -3.
	constexpr double kLimit = 9.0e18;
	return static_cast<int64_t> (std::floor (std::fmax (-kLimit, std::fmin (kLimit, v))));
}

} // namespace

bool readPosition (const LV2_Atom_Object_Body* body, uint32_t bodySize, const AtomUrids& u,
                   TransportPosition* out)
{
	const auto* base = reinterpret_cast<const uint8_t*> (body);
	// The walk starts past the object's id and otype. Properties follow, each padded to 8 bytes.
	uint32_t at = sizeof (LV2_Atom_Object_Body);
	TransportPosition p;
	// The loop runs only while a whole property header fits. A trailing fragment shorter than that
	// ends it without error.
	while (at + sizeof (LV2_Atom_Property_Body) <= bodySize)
	{
		const auto* prop = reinterpret_cast<const LV2_Atom_Property_Body*> (base + at);
		// room is what is left after this property's header. A value claiming more makes the whole
		// object malformed, and *out is not written.
		const uint32_t room = bodySize - at - static_cast<uint32_t> (sizeof (LV2_Atom_Property_Body));
		if (prop->value.size > room)
			return false;
		// Values of a wrong type are left out, as if the host had not sent them; a long frame
		// counts exactly when it is one (a double holds frames only up to 2^53).
		double v = 0.0;
		int64_t frame = 0;
		const bool longFrame = prop->value.type == u.atomLong && prop->value.size >= sizeof (int64_t);
		if (longFrame)
			std::memcpy (&frame, &prop->value + 1, sizeof (frame));
		// A value of a type readNumber does not know is passed over, not treated as an error. If a
		// key appears twice, the later value wins.
		if (readNumber (&prop->value, room, u, &v))
		{
			if (prop->key == u.timeFrame)
			{
				p.hasFrame = true;
				p.frame = longFrame ? frame : wholeNumber (v);
			}
			else if (prop->key == u.timeSpeed)
				p.hasSpeed = true, p.speed = v;
			else if (prop->key == u.timeBar)
				p.hasBar = true, p.bar = wholeNumber (v);
			else if (prop->key == u.timeBarBeat)
				p.hasBarBeat = true, p.barBeat = v;
			else if (prop->key == u.timeBeat)
				p.hasBeat = true, p.beat = v;
			else if (prop->key == u.timeBeatUnit && v >= 1.0)
				p.hasBeatUnit = true, p.beatUnit = v;
			else if (prop->key == u.timeBeatsPerBar && v > 0.0)
				p.hasBeatsPerBar = true, p.beatsPerBar = v;
			else if (prop->key == u.timeBeatsPerMinute)
				p.hasBeatsPerMinute = true, p.beatsPerMinute = v;
		}
		// Offset of the next property: the 16-byte header plus the value size rounded up to 8,
		// computed in 64 bits so it cannot wrap. For example, at 8 with a 4-byte value gives 8 +
		// 16 + 8 = 32.
		const uint64_t next =
		    uint64_t (at) + sizeof (LV2_Atom_Property_Body) + ((uint64_t (prop->value.size) + 7u) & ~uint64_t (7u));
		// Reaching the end stops the walk, and the object is accepted with what was read.
		if (next >= bodySize)
			break;
		at = static_cast<uint32_t> (next);
	}
	*out = p;
	return true;
}

// For a null, mistyped or too-short sequence, or one timed in beats, base stays null and next()
// returns false at once.
SequenceReader::SequenceReader (const LV2_Atom_Sequence* sequence, const AtomUrids& urids) : u (urids)
{
	if (!sequence || sequence->atom.type != u.atomSequence || sequence->atom.size < sizeof (LV2_Atom_Sequence_Body))
		return;
	// Events timed in beats would need the host's tempo map; only frame times are read.
	if (sequence->body.unit != 0 && sequence->body.unit != u.atomFrameTime)
		return;
	// Offsets count from the sequence body. end is the atom's size, which covers exactly that
	// body.
	base = reinterpret_cast<const uint8_t*> (&sequence->body);
	end = sequence->atom.size;
	// Skips the body's unit and pad fields to reach the first event.
	at = sizeof (LV2_Atom_Sequence_Body);
}

bool SequenceReader::next (AtomEvent* out)
{
	// Loops past events it does not understand, so each call returns the next useful event or
	// false.
	while (base && at + sizeof (LV2_Atom_Event) <= end)
	{
		const auto* ev = reinterpret_cast<const LV2_Atom_Event*> (base + at);
		const uint32_t bodySize = ev->body.size;
		// end - at cannot underflow, because the loop condition keeps the event header within end.
		if (bodySize > end - at - sizeof (LV2_Atom_Event))
		{
			// Claims more than the sequence holds: nothing after it is trusted.
			++skippedEvents;
			// A null base ends this call and every later one.
			base = nullptr;
			return false;
		}
		const auto* body = base + at + sizeof (LV2_Atom_Event);
		AtomEvent e;
		e.frame = ev->time.frames;
		bool understood = false;
		if (ev->body.type == u.midiEvent)
			understood = readNote (body, bodySize, &e);
		else if (ev->body.type == u.atomObject || ev->body.type == u.atomBlank)
		{
			const auto* object = reinterpret_cast<const LV2_Atom_Object_Body*> (body);
			if (bodySize >= sizeof (LV2_Atom_Object_Body) && object->otype == u.timePosition)
			{
				e.kind = AtomEvent::kPosition;
				understood = readPosition (object, bodySize, u, &e.position);
				// A position object that fails readPosition's checks is counted in skipped().
				skippedEvents += understood ? 0 : 1;
			}
			else if (bodySize >= sizeof (LV2_Atom_Object_Body) &&
			         (object->otype == u.patchSet || object->otype == u.patchGet))
				understood = readPatch (object, bodySize, u, &e);
		}
		// Events are padded to 8 bytes.
		const uint64_t next = uint64_t (at) + sizeof (LV2_Atom_Event) + ((uint64_t (bodySize) + 7u) & ~uint64_t (7u));
		// An understood event whose padding runs past the end is still returned, but reading stops
		// after it.
		if (next > end)
			base = nullptr;
		else
			at = static_cast<uint32_t> (next);
		if (understood)
		{
			*out = e;
			return true;
		}
	}
	return false;
}

bool readPatch (const LV2_Atom_Object_Body* body, uint32_t bodySize, const AtomUrids& u, AtomEvent* out)
{
	// A patch:Get carries nothing that is needed, so its properties are not read.
	if (body->otype == u.patchGet)
	{
		out->kind = AtomEvent::kGet;
		return true;
	}
	const auto* base = reinterpret_cast<const uint8_t*> (body);
	uint32_t at = sizeof (LV2_Atom_Object_Body);
	bool isLearning = false, hasValue = false;
	double value = 0.0;
	// Property and value may come in any order, so the result is decided only after the walk. For
	// example, property learning with an Int 1 gives kLearn with learn true, and a Bool 0 gives
	// learn false.
	while (at + sizeof (LV2_Atom_Property_Body) <= bodySize)
	{
		const auto* prop = reinterpret_cast<const LV2_Atom_Property_Body*> (base + at);
		const uint32_t room = bodySize - at - static_cast<uint32_t> (sizeof (LV2_Atom_Property_Body));
		if (prop->value.size > room)
			return false;
		const auto* valueBody = reinterpret_cast<const uint8_t*> (&prop->value + 1);
		if (prop->key == u.patchProperty && prop->value.type == u.atomUrid && prop->value.size >= sizeof (LV2_URID))
		{
			LV2_URID property;
			std::memcpy (&property, valueBody, sizeof (property));
			// A later patch:property overrides an earlier one.
			isLearning = property == u.learning;
		}
		else if (prop->key == u.patchValue)
			hasValue = readNumber (&prop->value, room, u, &value);
		const uint64_t next =
		    uint64_t (at) + sizeof (LV2_Atom_Property_Body) + ((uint64_t (prop->value.size) + 7u) & ~uint64_t (7u));
		if (next >= bodySize)
			break;
		at = static_cast<uint32_t> (next);
	}
	// A Set of any other property, or one without a readable number as its value, is not
	// understood.
	if (!isLearning || !hasValue)
		return false;
	out->kind = AtomEvent::kLearn;
	out->learn = value != 0.0;
	return true;
}

bool readNote (const uint8_t* bytes, uint32_t size, AtomEvent* out)
{
	// Needs at least three bytes, with both data bytes under 128. For example, 0x90 0x3C 0x64
	// passes, while 0x90 0x80 0x64 does not.
	if (size < 3 || (bytes[1] & 0x80) || (bytes[2] & 0x80))
		return false;
	// Masking off the low nibble drops the channel, so notes on all 16 channels are read alike.
	const uint8_t status = bytes[0] & 0xF0;
	if (status != LV2_MIDI_MSG_NOTE_ON && status != LV2_MIDI_MSG_NOTE_OFF)
		return false;
	out->kind = status == LV2_MIDI_MSG_NOTE_ON && bytes[2] > 0 ? AtomEvent::kNoteOn : AtomEvent::kNoteOff;
	out->pitch = bytes[1];
	out->velocity = bytes[2];
	return true;
}

} // namespace vamplet::lv2
