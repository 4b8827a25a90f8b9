// SPDX-License-Identifier: GPL-3.0-or-later
// The painters: each draws one frame of one picture in 100 % coordinates (the caller scales).
#pragma once

#include <cairo.h>

namespace vamplet::art {

enum class KnobFace
{
	LoopSize, // six loop lengths marked around the scale
	DryWet,
	Param,
	Pitch,   // centre-detented scale
	PitchOff // the pitch scale greyed out while free pitch is off
};

enum class ButtonState
{
	Off,
	Pressed,
	On
};

// Main window.
void paintBackground (cairo_t* cr, double w, double h);
void paintKnob (cairo_t* cr, double w, double h, double value, KnobFace face);
void paintButton (cairo_t* cr, double w, double h, ButtonState state, const char* label);
// The LOOP button, the one played live: its "on" frame lights the whole face, seen from a
// distance; off and held down it is like the others.
void paintLoopButton (cairo_t* cr, double w, double h, ButtonState state, const char* label);
void paintBurger (cairo_t* cr, double w, double h);

// Settings panel.
void paintQuit (cairo_t* cr, double w, double h, bool pressed);
void paintHelp (cairo_t* cr, double w, double h);
void paintLogo (cairo_t* cr, double w, double h);
void paintLamp (cairo_t* cr, double w, double h, bool lit);

} // namespace vamplet::art
