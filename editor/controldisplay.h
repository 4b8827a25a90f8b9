// SPDX-License-Identifier: GPL-3.0-or-later
// The texts of the four read-outs under the knobs, from a knob's tag and value. The effect
// parameter's text depends on the chosen effect, given as parameter 5's normalised value.
#pragma once

#include <string>

namespace vamplet {

// Loop size (tag 1) in bar fractions, pitch (2) in semitones, effect parameter (6) in the
// effect's own unit, dry/wet (7) as two percentages; any other tag, or a value off a table,
// gives "". Arithmetic on the knob value is single precision, as the knob reports it.
std::string controlDisplayText (int tag, float value, double effectValue);

} // namespace vamplet
