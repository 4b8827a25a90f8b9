// SPDX-License-Identifier: GPL-3.0-or-later
// MIDI note numbers as the window names them: the number and the note, middle C (60) being C4,
// so the default loop note 36 reads "36 (C2)".
#pragma once

#include <string>

namespace vamplet {

inline std::string midiNoteText (int note)
{
	static const char* const kNames[] = {"C",  "C#", "D",  "D#", "E",  "F",
	                                     "F#", "G",  "G#", "A",  "A#", "B"};
	if (note < 0 || note > 127)
		return "";
	return std::to_string (note) + " (" + kNames[note % 12] + std::to_string (note / 12 - 1) + ")";
}

} // namespace vamplet
