// SPDX-License-Identifier: GPL-3.0-or-later
// Settings panel artwork: round close and help buttons, the maker's logo and the two lamps
// beside the storing actions. The panel darkens the window behind it, so everything here is
// drawn on transparency.
#include "painters.h"
#include "theme.h"

#include <cmath>

namespace vamplet::art {

using namespace theme;

namespace {

void roundButton (cairo_t* cr, double w, double h, bool pressed)
{
	const double cx = w / 2, cy = h / 2, r = std::fmin (w, h) / 2;
	cairo_arc (cr, cx, cy, r - 0.5, 0, 2 * M_PI);
	setColour (cr, kWell);
	cairo_fill (cr);
	cairo_arc (cr, cx, cy, r - 2.5, 0, 2 * M_PI);
	if (pressed)
		fillVertical (cr, cy - r, cy + r, hex (0x24272c), hex (0x33373d));
	else
		fillVertical (cr, cy - r, cy + r, kFaceTop, kFaceBottom);
	if (!pressed)
	{
		cairo_arc (cr, cx, cy, r - 3.0, M_PI * 1.15, M_PI * 1.85);
		cairo_set_line_width (cr, 1.0);
		setColour (cr, hex (0xffffff, 0.15));
		cairo_stroke (cr);
	}
}

} // namespace

void paintQuit (cairo_t* cr, double w, double h, bool pressed)
{
	roundButton (cr, w, h, pressed);
	const double cx = w / 2, cy = h / 2, d = 4.5;
	cairo_move_to (cr, cx - d, cy - d);
	cairo_line_to (cr, cx + d, cy + d);
	cairo_move_to (cr, cx + d, cy - d);
	cairo_line_to (cr, cx - d, cy + d);
	cairo_set_line_width (cr, 2.2);
	cairo_set_line_cap (cr, CAIRO_LINE_CAP_ROUND);
	setColour (cr, pressed ? kAccent : kEngraving);
	cairo_stroke (cr);
}

void paintHelp (cairo_t* cr, double w, double h)
{
	roundButton (cr, w, h, false);
	drawText (cr, "?", w / 2, h / 2, {16.0, true}, kEngraving);
}

void paintLogo (cairo_t* cr, double w, double h)
{
	// The mark: a disc of grooves with an amber label and a loop arrow circling it.
	const double cx = w / 2, cy = 78.0;
	softDisc (cr, cx, cy + 2, 44.0, 4.0, hex (0x000000, 0.5));
	cairo_arc (cr, cx, cy, 44.0, 0, 2 * M_PI);
	fillVertical (cr, cy - 44, cy + 44, hex (0x24272c), hex (0x121417));
	cairo_set_line_width (cr, 0.8);
	for (double r = 19.0; r <= 42.0; r += 3.3)
	{
		cairo_arc (cr, cx, cy, r, 0, 2 * M_PI);
		setColour (cr, hex (0xffffff, 0.05 + 0.06 * ((r - 19.0) / 23.0)));
		cairo_stroke (cr);
	}
	// Sheen across the grooves.
	cairo_move_to (cr, cx, cy);
	cairo_arc (cr, cx, cy, 43.0, -M_PI * 0.78, -M_PI * 0.55);
	cairo_close_path (cr);
	setColour (cr, hex (0xffffff, 0.06));
	cairo_fill (cr);
	cairo_arc (cr, cx, cy, 14.0, 0, 2 * M_PI);
	fillVertical (cr, cy - 14, cy + 14, hex (0xffbe5c), hex (0xe08a12));
	cairo_arc (cr, cx, cy, 2.5, 0, 2 * M_PI);
	setColour (cr, hex (0x141619));
	cairo_fill (cr);

	const double arrowR = 52.0;
	const double start = -M_PI * 0.5 + 0.35, end = start + 2 * M_PI - 0.7;
	cairo_arc (cr, cx, cy, arrowR, start, end);
	cairo_set_line_width (cr, 3.0);
	cairo_set_line_cap (cr, CAIRO_LINE_CAP_ROUND);
	setColour (cr, kAccent);
	cairo_stroke (cr);
	// Arrow head at the end of the circle, pointing along it (clockwise).
	const double ex = cx + arrowR * std::cos (end), ey = cy + arrowR * std::sin (end);
	const double tx = -std::sin (end), ty = std::cos (end); // tangent, clockwise
	const double nx = std::cos (end), ny = std::sin (end);  // outward normal
	cairo_move_to (cr, ex + tx * 7.0, ey + ty * 7.0);
	cairo_line_to (cr, ex + nx * 5.0, ey + ny * 5.0);
	cairo_line_to (cr, ex - nx * 5.0, ey - ny * 5.0);
	cairo_close_path (cr);
	cairo_fill (cr);

	drawText (cr, "TONEGROVE", cx, 152.0, {22.0, true, 4.0}, kEngraving);
	drawText (cr, "VAMPLET  \xc2\xb7  TEMPO-SYNCED LOOPER", cx, 175.0, {8.0, true, 1.5}, kEngravingDim);
}

void paintLamp (cairo_t* cr, double w, double h, bool lit)
{
	const double cx = w / 2, cy = h / 2, r = std::fmin (w, h) / 2;
	cairo_arc (cr, cx, cy, r - 0.5, 0, 2 * M_PI);
	setColour (cr, kWell);
	cairo_fill (cr);
	if (lit)
		softDisc (cr, cx, cy, r - 4.0, 3.5, kGreenGlow);
	cairo_arc (cr, cx, cy, r - 3.0, 0, 2 * M_PI);
	if (lit)
		fillVertical (cr, cy - r, cy + r, hex (0x8af5b9), hex (0x17a85a));
	else
		fillVertical (cr, cy - r, cy + r, hex (0x50555d), hex (0x24272c));
	// Specular highlight, the lamp's dome.
	cairo_arc (cr, cx - 1.5, cy - 2.0, 2.5, 0, 2 * M_PI);
	setColour (cr, hex (0xffffff, lit ? 0.55 : 0.18));
	cairo_fill (cr);
}

} // namespace vamplet::art
