// SPDX-License-Identifier: GPL-3.0-or-later
// MIDI note triggering: assigned notes hold the loop switch on while they sound, through the
// same parameter path as the loop button, so starts and stops stay on the beat grid. Every
// note is queued for the editor. The assign table is shared with a sibling product's folder.
#include "engine/userfolders.h"
#include "engine/vampletfx.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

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

// Writes the whole table to a temporary file in the same folder and renames it over path, so
// a crash leaves either the old table or the new one. Never creates the folder.
bool writeTableFile (const std::string& path, const int32_t (&entries)[VampletFX::kMidiNotes])
{
	unsigned char bytes[VampletFX::kMidiAssignBytes];
	for (int n = 0; n < VampletFX::kMidiNotes; ++n)
		std::memcpy (bytes + 4 * n, &entries[n], 4);
	std::string temp = path + ".XXXXXX";
	const int fd = mkstemp (&temp[0]);
	if (fd < 0)
		return false;
	struct stat old {};
	const mode_t mode = stat (path.c_str (), &old) == 0 ? (old.st_mode & 07777) : 0644;
	bool ok = fchmod (fd, mode) == 0;
	size_t done = 0;
	while (ok && done < sizeof (bytes))
	{
		const ssize_t n = write (fd, bytes + done, sizeof (bytes) - done);
		if (n < 0 && errno == EINTR)
			continue;
		ok = n > 0;
		if (ok)
			done += static_cast<size_t> (n);
	}
	ok = ok && fsync (fd) == 0;
	ok = close (fd) == 0 && ok;
	ok = ok && std::rename (temp.c_str (), path.c_str ()) == 0;
	if (!ok)
		unlink (temp.c_str ());
	return ok;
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
	if (!differs || writeTableFile (path, entries))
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
