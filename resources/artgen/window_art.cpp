// SPDX-License-Identifier: GPL-3.0-or-later
// Main window artwork: background plate, knob strips, latching-button strips, settings button.
#include "painters.h"
#include "theme.h"

#include <cmath>

namespace vamplet::art {

using namespace theme;

namespace {

// Knob sweep: 270 degrees, from 135 degrees left of straight up to 135 degrees right.
constexpr double kSweep = 270.0;
constexpr double kKnobTrackRadius = 20.0;
constexpr double kKnobCapRadius = 15.0;
// Scale marks run from just outside the track outwards.
constexpr double kMarkInner = kKnobTrackRadius + 3.5;
constexpr double kMarkOuter = kKnobTrackRadius + 6.5;
constexpr double kMajorMarkOuter = kKnobTrackRadius + 7.0;
constexpr double kMinorMarkOuter = kKnobTrackRadius + 5.5;

// Angle in cairo's convention (radians, clockwise from +x) for a knob value in [0, 1].
double knobAngle (double value)
{
	const double fromUp = -kSweep / 2 + kSweep * value;
	return (fromUp - 90.0) * M_PI / 180.0;
}

double polarX (double cx, double r, double angle)
{
	return cx + r * std::cos (angle);
}

double polarY (double cy, double r, double angle)
{
	return cy + r * std::sin (angle);
}

void strokeArc (cairo_t* cr, double cx, double cy, double r, double from, double to, double width,
                Rgba c)
{
	if (to < from)
		std::swap (from, to);
	cairo_new_path (cr);
	cairo_arc (cr, cx, cy, r, knobAngle (from), knobAngle (to));
	cairo_set_line_width (cr, width);
	cairo_set_line_cap (cr, CAIRO_LINE_CAP_ROUND);
	setColour (cr, c);
	cairo_stroke (cr);
}

void scaleMark (cairo_t* cr, double cx, double cy, double value, double inner, double outer,
                double width, Rgba c)
{
	const double a = knobAngle (value);
	cairo_move_to (cr, polarX (cx, inner, a), polarY (cy, inner, a));
	cairo_line_to (cr, polarX (cx, outer, a), polarY (cy, outer, a));
	cairo_set_line_width (cr, width);
	cairo_set_line_cap (cr, CAIRO_LINE_CAP_ROUND);
	setColour (cr, c);
	cairo_stroke (cr);
}

void knobScale (cairo_t* cr, double cx, double cy, KnobFace face)
{
	const Rgba mark = face == KnobFace::PitchOff ? hex (0x4c5159) : kEngravingDim;
	if (face == KnobFace::LoopSize)
	{
		for (int i = 0; i < 6; ++i)
			scaleMark (cr, cx, cy, i / 5.0, kMarkInner, kMarkOuter, 1.3, kEngraving);
		return;
	}
	for (int i = 0; i <= 10; ++i)
	{
		const bool major =
		    i == 0 || i == 10 || (i == 5 && face != KnobFace::DryWet && face != KnobFace::Param);
		scaleMark (cr, cx, cy, i / 10.0, kMarkInner, major ? kMajorMarkOuter : kMinorMarkOuter,
		           major ? 1.3 : 0.9, mark);
	}
}

} // namespace

void paintKnob (cairo_t* cr, double w, double h, double value, KnobFace face)
{
	const double cx = w / 2;
	const double cy = h / 2;
	const bool active = face != KnobFace::PitchOff;
	const bool bipolar = face == KnobFace::Pitch || face == KnobFace::PitchOff;

	knobScale (cr, cx, cy, face);

	// Track and value arc; the arc grows from the left end, or from the top on a centred scale.
	strokeArc (cr, cx, cy, kKnobTrackRadius, 0.0, 1.0, 3.5, kTrack);
	const double origin = bipolar ? 0.5 : 0.0;
	if (std::fabs (value - origin) > 1e-9)
	{
		const Rgba arc = active ? kAccent : kInactiveArc;
		if (active)
			strokeArc (cr, cx, cy, kKnobTrackRadius, origin, value, 6.0, hex (0xffa92e, 0.18));
		strokeArc (cr, cx, cy, kKnobTrackRadius, origin, value, 2.6, arc);
	}

	// Cap: shadow, body with a top-lit gradient, dark rim, slightly dished face.
	softDisc (cr, cx, cy + 2.0, kKnobCapRadius, 3.0, hex (0x000000, 0.6));
	cairo_arc (cr, cx, cy, kKnobCapRadius, 0, 2 * M_PI);
	fillVertical (cr, cy - kKnobCapRadius, cy + kKnobCapRadius, kCapTop, kCapBottom);
	cairo_arc (cr, cx, cy, kKnobCapRadius - 0.5, 0, 2 * M_PI);
	cairo_set_line_width (cr, 1.0);
	setColour (cr, hex (0x000000, 0.7));
	cairo_stroke (cr);
	cairo_arc (cr, cx, cy, kKnobCapRadius - 1.5, M_PI * 1.1, M_PI * 1.9);
	cairo_set_line_width (cr, 0.8);
	setColour (cr, hex (0xffffff, 0.16));
	cairo_stroke (cr);
	cairo_arc (cr, cx, cy, kKnobCapRadius - 4.0, 0, 2 * M_PI);
	fillVertical (cr, cy - (kKnobCapRadius - 4.0), cy + (kKnobCapRadius - 4.0), kFaceBottom, kFaceTop);

	// Pointer line from near the centre to the face's edge.
	const double a = knobAngle (value);
	cairo_move_to (cr, polarX (cx, 5.0, a), polarY (cy, 5.0, a));
	cairo_line_to (cr, polarX (cx, kKnobCapRadius - 3.0, a), polarY (cy, kKnobCapRadius - 3.0, a));
	cairo_set_line_width (cr, 2.4);
	cairo_set_line_cap (cr, CAIRO_LINE_CAP_ROUND);
	setColour (cr, active ? kPointer : hex (0x9aa0a8));
	cairo_stroke (cr);
}

namespace {

// Bezel and face shared by the latching buttons and the settings button.
void buttonBody (cairo_t* cr, double w, double h, bool pressed)
{
	roundedRect (cr, 0.5, 0.5, w - 1, h - 1, 5.0);
	setColour (cr, kWell);
	cairo_fill_preserve (cr);
	cairo_set_line_width (cr, 1.0);
	setColour (cr, hex (0xffffff, 0.06));
	cairo_stroke (cr);

	roundedRect (cr, 2.5, 2.5, w - 5, h - 5, 3.5);
	if (pressed)
		fillVertical (cr, 2.5, h - 2.5, hex (0x24272c), hex (0x33373d));
	else
		fillVertical (cr, 2.5, h - 2.5, kFaceTop, kFaceBottom);
	if (!pressed)
	{
		cairo_move_to (cr, 5.5, 3.0);
		cairo_line_to (cr, w - 5.5, 3.0);
		cairo_set_line_width (cr, 1.0);
		setColour (cr, hex (0xffffff, 0.14));
		cairo_stroke (cr);
	}
}

} // namespace

void paintButton (cairo_t* cr, double w, double h, ButtonState state, const char* label)
{
	const bool pressed = state == ButtonState::Pressed;
	buttonBody (cr, w, h, pressed);

	// Indicator lamp along the top of the face.
	const double lampW = 20.0;
	const double lampX = (w - lampW) / 2;
	if (state == ButtonState::On)
	{
		cairo_save (cr);
		roundedRect (cr, 2.5, 2.5, w - 5, h - 5, 3.5);
		cairo_clip (cr);
		softDisc (cr, w / 2, 7.5, 6.0, 9.0, kAccentGlow);
		cairo_restore (cr);
	}
	roundedRect (cr, lampX, 6.0, lampW, 3.0, 1.5);
	setColour (cr, state == ButtonState::On ? kAccent : pressed ? hex (0x7a5220) : kAccentDim);
	cairo_fill (cr);

	const Rgba text = state == ButtonState::On ? hex (0xfff1db) : pressed ? hex (0xa7adb6) : kEngraving;
	drawText (cr, label, w / 2, (pressed ? 21.5 : 20.5), {10.5, true, 0.6}, text);
}

void paintLoopButton (cairo_t* cr, double w, double h, ButtonState state, const char* label)
{
	if (state != ButtonState::On)
	{
		paintButton (cr, w, h, state, label);
		return;
	}
	// The bezel, then a face lit amber from within, a bright rim and dark engraving on it.
	roundedRect (cr, 0.5, 0.5, w - 1, h - 1, 5.0);
	setColour (cr, kWell);
	cairo_fill (cr);
	roundedRect (cr, 2.5, 2.5, w - 5, h - 5, 3.5);
	fillVertical (cr, 2.5, h - 2.5, hex (0xffc766), hex (0xe8861a));
	cairo_save (cr);
	roundedRect (cr, 2.5, 2.5, w - 5, h - 5, 3.5);
	cairo_clip (cr);
	softDisc (cr, w / 2, h / 2, 4.0, w / 2, hex (0xffffff, 0.3));
	cairo_restore (cr);
	roundedRect (cr, 2.5, 2.5, w - 5, h - 5, 3.5);
	cairo_set_line_width (cr, 1.5);
	setColour (cr, hex (0xffe2a8));
	cairo_stroke (cr);
	drawText (cr, label, w / 2, 18.0, {11.5, true, 0.6}, hex (0x2a1a05));
}

void paintBurger (cairo_t* cr, double w, double h)
{
	buttonBody (cr, w, h, false);
	for (int i = -1; i <= 1; ++i)
	{
		const double y = h / 2 + i * 5.0;
		cairo_move_to (cr, w / 2 - 6.5, y);
		cairo_line_to (cr, w / 2 + 6.5, y);
	}
	cairo_set_line_width (cr, 2.0);
	cairo_set_line_cap (cr, CAIRO_LINE_CAP_ROUND);
	setColour (cr, kEngraving);
	cairo_stroke (cr);
}

namespace {

// Knob columns of the window: the knob centres, and the read-out text centres, which sit
// 6 pixels left of their 113-pixel cells because the read-outs draw their text shifted.
constexpr double kKnobCentres[] = {83.0, 193.0, 303.0, 414.0};
constexpr double kKnobCentreY = 89.0; // the knob rectangles run from 54 to 124

// The scale captions sit on the panel around each knob, outside its drawn scale, in type large
// enough to read at 75 %: their capitals are 9 pixels tall at 100 %.
constexpr TextStyle kCaptionStyle {12.5, true, 0.0};
struct Caption
{
	double dx, dy; // anchor relative to the knob's centre
	Align align;
	const char* text;
};
constexpr Caption kLoopSizeCaptions[] = {{-27.0, 28.0, Align::Centre, "1 BAR"},
                                         {-29.0, -6.0, Align::Right, "1/2"},
                                         {-17.0, -31.0, Align::Centre, "1/4"},
                                         {17.0, -31.0, Align::Centre, "1/8"},
                                         {29.0, -6.0, Align::Left, "1/16"},
                                         {28.0, 28.0, Align::Centre, "1/32"}};
constexpr double kEndCaptionDx = 27.0, kEndCaptionDy = 28.0;
const char* const kEndCaptions[][2] = {{nullptr, nullptr},
                                       {"DRY", "WET"},
                                       {"MIN", "MAX"},
                                       {"\xe2\x88\x92", "+"}}; // minus sign

void knobCaptions (cairo_t* cr, int column)
{
	const double cx = kKnobCentres[column];
	const double cy = kKnobCentreY;
	if (column == 0)
	{
		for (const Caption& c : kLoopSizeCaptions)
			drawText (cr, c.text, cx + c.dx, cy + c.dy, {kCaptionStyle.size, true, 0.0, c.align},
			          kEngraving);
		return;
	}
	drawText (cr, kEndCaptions[column][0], cx - kEndCaptionDx, cy + kEndCaptionDy, kCaptionStyle,
	          kEngravingDim);
	drawText (cr, kEndCaptions[column][1], cx + kEndCaptionDx, cy + kEndCaptionDy, kCaptionStyle,
	          kEngravingDim);
}
constexpr const char* kKnobTitles[] = {"LOOP SIZE", "DRY / WET", "FX PARAM", "PITCH"};
constexpr double kReadoutLeft = 24.0;
constexpr double kReadoutPitch = 113.0;
constexpr double kReadoutTextShift = 6.0;

void readoutPlate (cairo_t* cr, double cx)
{
	const double w = 84.0, top = 123.5, h = 18.0;
	roundedRect (cr, cx - w / 2 - 1, top - 1, w + 2, h + 2, 4.0);
	setColour (cr, kWell);
	cairo_fill (cr);
	roundedRect (cr, cx - w / 2, top, w, h, 3.0);
	fillVertical (cr, top, top + h, hex (0xc9cdbd), kReadoutPlate);
	// Inner shadow along the top edge makes the plate read as a recessed window.
	cairo_move_to (cr, cx - w / 2 + 3, top + 0.75);
	cairo_line_to (cr, cx + w / 2 - 3, top + 0.75);
	cairo_set_line_width (cr, 1.5);
	setColour (cr, hex (0x000000, 0.25));
	cairo_stroke (cr);
}

void hairline (cairo_t* cr, double x0, double y0, double x1, double y1, Rgba c)
{
	cairo_move_to (cr, x0, y0);
	cairo_line_to (cr, x1, y1);
	cairo_set_line_width (cr, 1.0);
	setColour (cr, c);
	cairo_stroke (cr);
}

} // namespace

void paintBackground (cairo_t* cr, double w, double h)
{
	cairo_rectangle (cr, 0, 0, w, h);
	fillVertical (cr, 0, h, kPanelTop, kPanelBottom);

	// Header band with the product name and what it does.
	cairo_rectangle (cr, 0, 0, w, 30);
	setColour (cr, kHeader);
	cairo_fill (cr);
	hairline (cr, 0, 30.5, w, 30.5, kHairlineLight);
	cairo_arc (cr, 17.0, 15.0, 4.5, -M_PI * 0.35, M_PI * 1.55);
	cairo_set_line_width (cr, 2.0);
	cairo_set_line_cap (cr, CAIRO_LINE_CAP_ROUND);
	setColour (cr, kAccent);
	cairo_stroke (cr);
	drawText (cr, "VAMPLET", 28.0, 15.0, {15.0, true, 3.0, Align::Left}, kEngraving);
	drawText (cr, "TEMPO-SYNCED LOOPER", w - 18.0, 15.0, {8.5, true, 1.6, Align::Right}, kEngravingDim);

	// Four knob columns divided by engraved lines, each titled above its knob, each with a
	// read-out window below.
	for (int i = 1; i < 4; ++i)
	{
		const double x = kReadoutLeft + i * kReadoutPitch + 0.5;
		hairline (cr, x - 1, 40, x - 1, 140, kHairlineDark);
		hairline (cr, x, 40, x, 140, kHairlineLight);
	}
	for (int i = 0; i < 4; ++i)
	{
		drawText (cr, kKnobTitles[i], kKnobCentres[i], 44.0, {9.5, true, 1.2}, kEngraving);
		knobCaptions (cr, i);
		readoutPlate (cr, kReadoutLeft + (i + 0.5) * kReadoutPitch - kReadoutTextShift);
	}

	// Well behind the effect menu, whose text is drawn light and centred by the menu itself.
	roundedRect (cr, 172.5, 150.5, 141, 24, 4.0);
	setColour (cr, kWell);
	cairo_fill_preserve (cr);
	cairo_set_line_width (cr, 1.0);
	setColour (cr, hex (0xffffff, 0.08));
	cairo_stroke (cr);
	cairo_move_to (cr, 300.0, 160.5);
	cairo_line_to (cr, 308.0, 160.5);
	cairo_line_to (cr, 304.0, 165.0);
	cairo_close_path (cr);
	setColour (cr, kEngravingDim);
	cairo_fill (cr);
	drawText (cr, "EFFECT", 243.0, 185.0, {7.5, true, 1.5}, kEngravingDim);

	// Footer: maker's name on the left, the settings button sits on the right.
	hairline (cr, 12, 193.5, w - 12, 193.5, kHairlineDark);
	hairline (cr, 12, 194.5, w - 12, 194.5, kHairlineLight);
	drawText (cr, "TONEGROVE", 18.0, 216.0, {9.0, true, 2.5, Align::Left}, kEngravingDim);
}

} // namespace vamplet::art
