// SPDX-License-Identifier: GPL-3.0-or-later
// Every bitmap file the window and the settings panel load, with its size at 100 % and its
// frame count. The generator paints from this table and the tests check the bundle against it,
// so a name or a size is written once.
#pragma once

namespace vamplet::art {

constexpr int kKnobFrames = 128;
constexpr int kButtonFrames = 3;

// One bitmap set: the 100 % file and its 150 % and 200 % variants. Width and height are one
// frame's size at 100 %; strips stack their frames vertically.
struct ArtworkSet
{
	const char* file100;
	const char* file150;
	const char* file200;
	int width;
	int height;
	int frames;
};

// Main window: knob strips fill the knob rectangles (86 x 70, the pitch knob 84 x 70), button
// strips the 50 x 34 button rectangles, the settings button its 32 x 32 square.
// Settings panel: close and help buttons fit the 36-pixel margin at the top corners, the two
// storing buttons the 26 x 30 cells beside their captions, the logo the space left of the
// settings column.
constexpr ArtworkSet kArtwork[] = {
    {"background.png", "background_x1.5.png", "background_x2.png", 500, 250, 1},
    {"knob_size.png", "knob_size_x1.5.png", "knob_size_x2.png", 86, 70, kKnobFrames},
    {"knob_dry.png", "knob_dry_x1.5.png", "knob_dry_x2.png", 86, 70, kKnobFrames},
    {"knob_param.png", "knob_param_x1.5.png", "knob_param_x2.png", 86, 70, kKnobFrames},
    {"knob_pitch.png", "knob_pitch_x1.5.png", "knob_pitch_x2.png", 84, 70, kKnobFrames},
    {"knob_pitch_off.png", "knob_pitch_off_x1.5.png", "knob_pitch_off_x2.png", 84, 70, kKnobFrames},
    {"push_loop.png", "push_loop_x1.5.png", "push_loop_x2.png", 50, 34, kButtonFrames},
    {"push_fx.png", "push_fx_x1.5.png", "push_fx_x2.png", 50, 34, kButtonFrames},
    {"push_rev.png", "push_rev_x1.5.png", "push_rev_x2.png", 50, 34, kButtonFrames},
    {"push_pitch.png", "push_pitch_x1.5.png", "push_pitch_x2.png", 50, 34, kButtonFrames},
    {"burger_menu.png", "burger_menu_x1.5.png", "burger_menu_x2.png", 32, 32, 1},
    {"quit.png", "quit_1.5x.png", "quit_2x.png", 30, 30, 1},
    {"quit_pressed.png", "quit_pressed_1.5x.png", "quit_pressed_2x.png", 30, 30, 1},
    {"help.png", "help_1.5x.png", "help_2x.png", 30, 30, 1},
    // The help button's pressed picture shares "help.png" at 100 %; its larger variants have
    // names of their own.
    {"help.png", "help__1.5x.png", "help__2x.png", 30, 30, 1},
    {"logo_tonegrove.png", "logo_tonegrove_1.5x.png", "logo_tonegrove_2x.png", 240, 190, 1},
    {"push_off.png", "push_off_1.5x.png", "push_off_2x.png", 20, 20, 1},
    {"push_green.png", "push_green_1.5x.png", "push_green_2x.png", 20, 20, 1},
};

// The three drawing scales and which file of a set belongs to each.
constexpr double kScales[] = {1.0, 1.5, 2.0};

constexpr const char* fileForScale (const ArtworkSet& set, int scaleIndex)
{
	return scaleIndex == 0 ? set.file100 : scaleIndex == 1 ? set.file150 : set.file200;
}

// Pixel size of one frame at a scale; every 100 % size is even so all products are whole.
constexpr int scaled (int pixels, double scale)
{
	return static_cast<int> (pixels * scale);
}

} // namespace vamplet::art
