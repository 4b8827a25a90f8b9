// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing helpers shared by the painters: colours, rounded shapes, soft glows and text set in
// the bundled Tahoma through a font map that sees no other fonts, so the artwork comes out the
// same on every build machine.
#pragma once

#include <cairo.h>
#include <string>

namespace vamplet::art {

struct Rgba
{
	double r, g, b, a;
};

// #rrggbb with an optional alpha.
constexpr Rgba hex (unsigned rgb, double alpha = 1.0)
{
	return {((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, alpha};
}

void setColour (cairo_t* cr, Rgba c);
void roundedRect (cairo_t* cr, double x, double y, double w, double h, double radius);
// Vertical two-stop gradient from top to bottom of the given span.
void fillVertical (cairo_t* cr, double top, double bottom, Rgba from, Rgba to);
// A blurred disc built from concentric translucent circles: drop shadows and LED glows.
void softDisc (cairo_t* cr, double cx, double cy, double radius, double spread, Rgba colour);

enum class Align
{
	Left,
	Centre,
	Right
};

struct TextStyle
{
	double size; // pixels at 100 %
	bool bold = false;
	double tracking = 0.0; // extra space between letters, pixels at 100 %
	Align align = Align::Centre;
};

// Loads tahoma.ttf and tahomabd.ttf from fontDir into the text helper's private font map.
// Returns false when either file is missing.
bool loadFonts (const std::string& fontDir);

// Draws one line of text with its ink box centred vertically on cy; x is the left edge, the
// centre or the right edge as the style's alignment says.
void drawText (cairo_t* cr, const std::string& text, double x, double cy, const TextStyle& style,
               Rgba colour);

} // namespace vamplet::art
