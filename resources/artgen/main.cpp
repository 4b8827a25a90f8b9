// SPDX-License-Identifier: GPL-3.0-or-later
// Artwork generator: writes every bitmap of the window and the settings panel, at 100 %, 150 %
// and 200 %, into one folder. Each picture is drawn as vectors at its target scale, so every
// variant is sharp rather than resampled.
//   vamplet_artgen <output folder> <folder with tahoma.ttf and tahomabd.ttf>
#include "canvas.h"
#include "painters.h"
#include "resources/artwork_catalog.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

using namespace vamplet::art;

namespace {

// Draws frame `frame` of `frames` at 100 % size w x h.
using Painter = std::function<void (cairo_t*, double w, double h, int frame, int frames)>;

Painter knob (KnobFace face)
{
	return [face] (cairo_t* cr, double w, double h, int frame, int frames) {
		paintKnob (cr, w, h, frames > 1 ? double (frame) / (frames - 1) : 0.0, face);
	};
}

Painter button (const char* label)
{
	// Frame order of the button strips: off, held down, on.
	return [label] (cairo_t* cr, double w, double h, int frame, int) {
		const ButtonState states[] = {ButtonState::Off, ButtonState::Pressed, ButtonState::On};
		paintButton (cr, w, h, states[frame], label);
	};
}

Painter still (void (*paint) (cairo_t*, double, double))
{
	return [paint] (cairo_t* cr, double w, double h, int, int) { paint (cr, w, h); };
}

Painter painterFor (const ArtworkSet& set)
{
	const std::string f = set.file100;
	if (f == "background.png")
		return still (paintBackground);
	if (f == "knob_size.png")
		return knob (KnobFace::LoopSize);
	if (f == "knob_dry.png")
		return knob (KnobFace::DryWet);
	if (f == "knob_param.png")
		return knob (KnobFace::Param);
	if (f == "knob_pitch.png")
		return knob (KnobFace::Pitch);
	if (f == "knob_pitch_off.png")
		return knob (KnobFace::PitchOff);
	if (f == "push_loop.png")
		return [] (cairo_t* cr, double w, double h, int frame, int) {
			const ButtonState states[] = {ButtonState::Off, ButtonState::Pressed, ButtonState::On};
			paintLoopButton (cr, w, h, states[frame], "LOOP");
		};
	if (f == "push_fx.png")
		return button ("FX");
	if (f == "push_rev.png")
		return button ("REV");
	if (f == "push_pitch.png")
		return button ("PITCH");
	if (f == "burger_menu.png")
		return still (paintBurger);
	if (f == "quit.png")
		return [] (cairo_t* cr, double w, double h, int, int) { paintQuit (cr, w, h, false); };
	if (f == "quit_pressed.png")
		return [] (cairo_t* cr, double w, double h, int, int) { paintQuit (cr, w, h, true); };
	// Both help sets draw the same picture: at 100 % the pressed one is "help.png" itself, so
	// its larger variants match it to behave alike at every zoom.
	if (f == "help.png")
		return still (paintHelp);
	if (f == "logo_tonegrove.png")
		return still (paintLogo);
	if (f == "push_off.png")
		return [] (cairo_t* cr, double w, double h, int, int) { paintLamp (cr, w, h, false); };
	if (f == "push_green.png")
		return [] (cairo_t* cr, double w, double h, int, int) { paintLamp (cr, w, h, true); };
	std::fprintf (stderr, "no painter for %s\n", set.file100);
	return {};
}

bool render (const ArtworkSet& set, const Painter& paint, double scale, const std::string& path)
{
	const int frameW = scaled (set.width, scale);
	const int frameH = scaled (set.height, scale);
	cairo_surface_t* surface =
	    cairo_image_surface_create (CAIRO_FORMAT_ARGB32, frameW, frameH * set.frames);
	cairo_t* cr = cairo_create (surface);
	for (int i = 0; i < set.frames; ++i)
	{
		cairo_save (cr);
		cairo_translate (cr, 0, frameH * i);
		cairo_rectangle (cr, 0, 0, frameW, frameH);
		cairo_clip (cr);
		cairo_scale (cr, scale, scale);
		paint (cr, set.width, set.height, i, set.frames);
		cairo_restore (cr);
	}
	cairo_destroy (cr);
	const bool ok = cairo_surface_write_to_png (surface, path.c_str ()) == CAIRO_STATUS_SUCCESS;
	cairo_surface_destroy (surface);
	if (!ok)
		std::fprintf (stderr, "cannot write %s\n", path.c_str ());
	return ok;
}

} // namespace

int main (int argc, char** argv)
{
	if (argc != 3)
	{
		std::fprintf (stderr, "usage: %s <output folder> <font folder>\n", argv[0]);
		return 2;
	}
	const std::string out = argv[1];
	if (!loadFonts (argv[2]))
	{
		std::fprintf (stderr, "tahoma.ttf and tahomabd.ttf not found in %s\n", argv[2]);
		return 1;
	}
	for (const ArtworkSet& set : kArtwork)
	{
		const Painter paint = painterFor (set);
		if (!paint)
			return 1;
		for (int s = 0; s < 3; ++s)
			if (!render (set, paint, kScales[s], out + "/" + fileForScale (set, s)))
				return 1;
	}
	return 0;
}
