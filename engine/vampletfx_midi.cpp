// SPDX-License-Identifier: GPL-3.0-or-later
// MIDI note triggering: assigned notes hold the loop switch on while they sound, through the
// same parameter path as the loop button, so starts and stops stay on the beat grid. Every
// note is queued for the editor. The assign table is shared with a sibling product's folder.
#include "engine/userfolders.h"
#include "engine/vampletfx.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vamplet {

namespace {

bool isMidiNote (int pitch)
{
	return pitch >= 0 && pitch < VampletFX::kMidiNotes;
}

// The table file as this engine understands it: exactly 512 bytes, every entry a slot
// (0..127) or -1. Anything else belongs to a program that knows more, and is left alone.
enum class TableFile
{
	Missing,
	Understood,
	Foreign
};

TableFile readTableFile (const std::string& path, int32_t (&entries)[VampletFX::kMidiNotes])
{
	FILE* f = std::fopen (path.c_str (), "rb");
	if (!f)
		return errno == ENOENT ? TableFile::Missing : TableFile::Foreign;
	unsigned char bytes[VampletFX::kMidiAssignBytes + 1];
	const size_t got = std::fread (bytes, 1, sizeof (bytes), f);
	const bool failed = std::ferror (f) != 0;
	std::fclose (f);
	if (failed || got != VampletFX::kMidiAssignBytes)
		return TableFile::Foreign;
	for (int n = 0; n < VampletFX::kMidiNotes; ++n)
	{
		std::memcpy (&entries[n], bytes + 4 * n, 4);
		if (entries[n] < -1 || entries[n] > 127)
			return TableFile::Foreign;
	}
	return TableFile::Understood;
}

} // namespace

void VampletFX::setDefaultMidiAssign ()
{
	for (auto& entry : midiAssign)
		entry = -1;
	midiAssign[36] = 0;
	midiAssign[38] = 1;
	midiAssign[40] = 2;
	midiAssign[41] = 3;
}

void VampletFX::loadMidiAssign ()
{
	setDefaultMidiAssign ();
	const std::string path = midiAssignFilePath ();
	if (path.empty ())
		return;
	FILE* f = std::fopen (path.c_str (), "rb");
	if (!f)
		return;
	unsigned char bytes[kMidiAssignBytes];
	const size_t got = std::fread (bytes, 1, sizeof (bytes), f);
	std::fclose (f);
	if (got != sizeof (bytes))
		return;
	for (int n = 0; n < kMidiNotes; ++n)
	{
		int32_t value;
		std::memcpy (&value, bytes + 4 * n, 4);
		// Only real note-to-slot entries replace the defaults; -1 and junk keep them.
		if (value >= 0 && value <= 127)
			midiAssign[n] = value;
	}
}

void VampletFX::saveMidiAssign ()
{
	bool changed = false;
	for (bool c : midiAssignChanged)
		changed = changed || c;
	if (!changed)
		return;
	const std::string path = midiAssignFilePath ();
	if (path.empty ())
		return;
	// The file as it is now (another program may have written it since this engine read it),
	// with only this engine's changes laid over it.
	int32_t entries[kMidiNotes];
	const TableFile file = readTableFile (path, entries);
	if (file == TableFile::Foreign)
		return;
	if (file == TableFile::Missing)
		std::memcpy (entries, midiAssign, sizeof (entries));
	bool differs = file == TableFile::Missing;
	for (int n = 0; n < kMidiNotes; ++n)
		if (midiAssignChanged[n] && entries[n] != midiAssign[n])
		{
			entries[n] = midiAssign[n];
			differs = true;
		}
	// Written changes are not written again; a failed write is tried again at the next save.
	unsigned char bytes[kMidiAssignBytes];
	for (int n = 0; n < kMidiNotes; ++n)
		std::memcpy (bytes + 4 * n, &entries[n], 4);
	if (!differs || replaceFile (path, bytes, sizeof (bytes)))
		for (bool& c : midiAssignChanged)
			c = false;
}

void VampletFX::setSampleIdToAssign (int slotIndex)
{
	learnSlot = slotIndex;
	learnMode = true;
}

void VampletFX::clearMidiAssign (int slotIndex)
{
	for (int n = 0; n < kMidiNotes; ++n)
		if (midiAssign[n] == slotIndex)
		{
			midiAssign[n] = -1;
			midiAssignChanged[n] = true;
		}
}

void VampletFX::resetMidiAssign (int)
{
	setDefaultMidiAssign ();
	for (bool& c : midiAssignChanged)
		c = true;
	saveMidiAssign ();
}

void VampletFX::startProcessMIDI () {}

void VampletFX::endProcessMIDI ()
{
	pendingNotes.markPendingIfAny ();
}

void VampletFX::addNoteOn (int pitch, int velocity, int sampleOffset)
{
	pendingNotes.add (1, pitch, sampleOffset, velocity);
}

void VampletFX::addNoteOff (int pitch, int velocity, int sampleOffset)
{
	pendingNotes.add (2, pitch, sampleOffset, velocity);
}

void VampletFX::noteOn (int pitch, int velocity, int sampleOffset)
{
	addNoteOn (pitch, velocity, sampleOffset);
	if (!isMidiNote (pitch))
		return;
	if (learnMode && learnSlot == 0)
	{
		midiAssign[pitch] = 0;
		midiAssignChanged[pitch] = true;
		learnMode = false;
	}
	else if (midiAssign[pitch] != 0)
		return;
	setParameter (kParamLoop, 1.0);
}

void VampletFX::noteOff (int pitch, int velocity, int sampleOffset)
{
	addNoteOff (pitch, velocity, sampleOffset);
	if (isMidiNote (pitch) && midiAssign[pitch] == 0)
		setParameter (kParamLoop, 0.0);
}

} // namespace vamplet
