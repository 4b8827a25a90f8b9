// SPDX-License-Identifier: GPL-3.0-or-later
// The MIDI-assign table file, shared with a sibling product's folder: 128 little-endian 32-bit
// entries (512 bytes, no header), each a loop slot 0..127 or -1. The processor reads it into
// the engine's table when it is made and writes the engine's changes back when it goes.
#pragma once

#include "engine/midiassign.h"

namespace vamplet {

namespace MidiAssignFile {

constexpr int kBytes = 4 * kMidiNotes;

// Lays the file's note-to-slot entries (0..127) over the table's defaults; -1, junk, a file
// of another size or no file keep them. The changed marks are cleared.
void load (MidiAssignTable& table);

// Writes the entries marked changed over the file as it is now (another program may have
// written it since), atomically and keeping everything else; a file this engine does not
// understand is left alone. With no file the whole table is written, but the folder is never
// made. The marks are cleared once written (or when nothing differs); a failed write keeps
// them for the next save.
void save (MidiAssignTable& table);

} // namespace MidiAssignFile
} // namespace vamplet
