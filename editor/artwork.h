// SPDX-License-Identifier: GPL-3.0-or-later
// The window's bitmaps, as the artwork catalog names them. Every window of the process shares
// one decoded copy of each picture, and a picture holds only the scales a window has needed:
// the 100 % file at first, the 150 % or 200 % variant once a window zooms there. The copies go
// when the last window closes.
#pragma once

#include "widgets/mybitmap.h"

#include "vstgui/lib/vstguibase.h"

namespace vamplet {

// The catalog's set with this 100 % file; where two sets share one (the help button's two
// pictures), variant150 picks the set by its 150 % file.
VSTGUI::SharedPointer<MyBitmap> loadArtwork (const char* file100, const char* variant150 = nullptr);

// Gives every picture loaded so far the variant that draws sharp at this zoom (and each picture
// loaded later, until the last window closes). Call before the frame takes the zoom.
void provideArtworkScale (double zoom);

// Windows that draw the shared pictures: the last one to go releases them.
void artworkUserOpened ();
void artworkUserClosed ();

} // namespace vamplet
