// SPDX-License-Identifier: GPL-3.0-or-later
// One musician's session, played the same way into a plug-in of any format: a ramp input (every
// sample names its origin), blocks of odd sizes, parameter changes and notes at odd offsets
// inside them, a tempo change, the transport stopped and started again. The output is what
// the formats must agree on, sample for sample.
#pragma once

#include "host/render/renderplugin.h"

#include <string>
#include <vector>

namespace vamplet::formats {

struct ScriptOutput
{
	std::vector<float> left, right;
	std::string error; // empty when the whole script played
};

// Plays the script into a freshly loaded plug-in (set up here at 44.1 kHz).
ScriptOutput playScript (render::RenderPlugin& plugin);

} // namespace vamplet::formats
