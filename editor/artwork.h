// SPDX-License-Identifier: GPL-3.0-or-later
// The window's bitmaps, each loaded from its 100 % resource with its 150 % and 200 % variants
// as the artwork catalog names them.
#pragma once

#include "widgets/mybitmap.h"

#include "vstgui/lib/vstguibase.h"

namespace vamplet {

// The catalog's set with this 100 % file; where two sets share one (the help button's two
// pictures), variant150 picks the set by its 150 % file.
VSTGUI::SharedPointer<MyBitmap> loadArtwork (const char* file100, const char* variant150 = nullptr);

} // namespace vamplet
