// SPDX-License-Identifier: GPL-3.0-or-later
// The CLAP plug-in behind the window's façade: parameters in the window's normalised values,
// the window's edits to the engine and to the host as gesture and value events, host changes
// that reached the engine shown at the window's tick, the hidden values, MIDI learn.
#pragma once

#include "editor/pluginwrapper.h"

#include <memory>

namespace vamplet::clapshell {

class ClapPlugin;

std::unique_ptr<PluginBackend> makeEditorBackend (ClapPlugin& plugin);

} // namespace vamplet::clapshell
