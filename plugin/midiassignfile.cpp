// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugin/midiassignfile.h"

#include "plugin/userfolders.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace vamplet {
namespace MidiAssignFile {

namespace {

bool isSlot (int32_t entry)
{
	return entry >= 0 && entry <= 127;
}

// The file as this engine understands it: exactly 512 bytes, every entry a slot (0..127) or
// -1. Anything else belongs to a program that knows more, and is left alone.
enum class TableFile
{
	Missing,
	Understood,
	Foreign
};

TableFile readTableFile (const std::string& path, int32_t (&entries)[kMidiNotes])
{
	FILE* f = std::fopen (path.c_str (), "rb");
	if (!f)
		return errno == ENOENT ? TableFile::Missing : TableFile::Foreign;
	unsigned char bytes[kBytes + 1];
	const size_t got = std::fread (bytes, 1, sizeof (bytes), f);
	const bool failed = std::ferror (f) != 0;
	std::fclose (f);
	if (failed || got != kBytes)
		return TableFile::Foreign;
	for (int n = 0; n < kMidiNotes; ++n)
	{
		std::memcpy (&entries[n], bytes + 4 * n, 4);
		if (entries[n] != -1 && !isSlot (entries[n]))
			return TableFile::Foreign;
	}
	return TableFile::Understood;
}

} // namespace

void load (MidiAssignTable& table)
{
	table.setDefaults ();
	table.markAll (false);
	const std::string path = midiAssignFilePath ();
	if (path.empty ())
		return;
	FILE* f = std::fopen (path.c_str (), "rb");
	if (!f)
		return;
	unsigned char bytes[kBytes];
	const size_t got = std::fread (bytes, 1, sizeof (bytes), f);
	std::fclose (f);
	if (got != sizeof (bytes))
		return;
	for (int n = 0; n < kMidiNotes; ++n)
	{
		int32_t value;
		std::memcpy (&value, bytes + 4 * n, 4);
		// Only real note-to-slot entries replace the defaults; -1 and junk keep them.
		if (isSlot (value))
			table.slot[n] = value;
	}
}

void save (MidiAssignTable& table)
{
	if (!table.anyChanged ())
		return;
	const std::string path = midiAssignFilePath ();
	if (path.empty ())
		return;
	// The file as it is now, with only this engine's changes laid over it.
	int32_t entries[kMidiNotes];
	const TableFile file = readTableFile (path, entries);
	if (file == TableFile::Foreign)
		return;
	if (file == TableFile::Missing)
		std::memcpy (entries, table.slot, sizeof (entries));
	bool differs = file == TableFile::Missing;
	for (int n = 0; n < kMidiNotes; ++n)
		if (table.changed[n] && entries[n] != table.slot[n])
		{
			entries[n] = table.slot[n];
			differs = true;
		}
	// Written changes are not written again; a failed write is tried again at the next save.
	unsigned char bytes[kBytes];
	for (int n = 0; n < kMidiNotes; ++n)
		std::memcpy (bytes + 4 * n, &entries[n], 4);
	if (!differs || replaceFile (path, bytes, sizeof (bytes)))
		table.markAll (false);
}

} // namespace MidiAssignFile
} // namespace vamplet
