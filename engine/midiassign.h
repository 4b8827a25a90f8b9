// SPDX-License-Identifier: GPL-3.0-or-later
// The MIDI-assign table as the engine holds it: which loop slot each MIDI note drives, and
// which entries this engine changed (learn, clear, reset). The engine only reads and changes
// the table; the plug-in reads it from the shared table file and writes the marked changes back
// (plugin/midiassignfile.h).
#pragma once

#include <cstdint>

namespace vamplet {

constexpr int kMidiNotes = 128;

// The notes that drive slots 0 to 3 until the table file says otherwise: C1, D1, E1 and F1,
// the first pads of a General MIDI drum row (kick, snare, ...).
constexpr int kDefaultAssignNotes[] = {36, 38, 40, 41};

struct MidiAssignTable
{
	// Entry n: the loop slot that MIDI note n drives, -1 for none.
	int32_t slot[kMidiNotes];
	// Entries changed here: only these go back to the file.
	bool changed[kMidiNotes] = {};

	MidiAssignTable () { setDefaults (); }

	void setDefaults ()
	{
		for (auto& entry : slot)
			entry = -1;
		for (int i = 0; i < static_cast<int> (sizeof (kDefaultAssignNotes) / sizeof (int)); ++i)
			slot[kDefaultAssignNotes[i]] = i;
	}
	bool anyChanged () const
	{
		for (bool c : changed)
			if (c)
				return true;
		return false;
	}
	void markAll (bool on)
	{
		for (bool& c : changed)
			c = on;
	}
	// The notes that drive a slot, lowest first, into notes[]; returns how many (up to 128).
	int notesOf (int slotIndex, unsigned char* notes) const
	{
		int count = 0;
		for (int n = 0; n < kMidiNotes; ++n)
			if (slot[n] == slotIndex)
				notes[count++] = static_cast<unsigned char> (n);
		return count;
	}
};

} // namespace vamplet
