// SPDX-License-Identifier: GPL-3.0-or-later
// Where the per-user files live: the maker's settings folder in the home directory.
#pragma once

#include <cstddef>
#include <string>

namespace vamplet {

// HOME, or the home directory of the current user's account entry; empty when neither
// gives one (all per-user file work is then skipped).
std::string homeDirectory ();

// home + "/.tonegrove"
std::string makerFolder ();
// home + "/.tonegrove/Vamplet"
std::string settingsFolder ();
// home + "/.tonegrove/Vamplet/Vamplet.conf"
std::string settingsFilePath ();
// home + "/.tonegrove/Flurrix3/midiassign.tab" (the table is shared with a sibling product)
std::string midiAssignFilePath ();

// Replaces the file at path with size bytes from data: written to a temporary file in the same
// folder, flushed to disk, then renamed over path, so a crash leaves the old content or the new
// one, never a part. An existing file's permissions are kept. Never creates the folder.
// False when anything fails (the file is then as it was).
bool replaceFile (const std::string& path, const void* data, size_t size);

// Makes sure the settings folders and an (empty) settings file exist. Prints one line on
// standard output for each folder that cannot be created.
void prepareSettingsFolder ();

} // namespace vamplet
