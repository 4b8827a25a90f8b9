// SPDX-License-Identifier: GPL-3.0-or-later
// MyBitmap: a bitmap loaded from its 100 % resource that also carries finer variants, so the
// toolkit draws the one that suits the window's zoom.
#pragma once

#include "vstgui/lib/cbitmap.h"

namespace vamplet {

class MyBitmap : public VSTGUI::CBitmap
{
public:
	explicit MyBitmap (const VSTGUI::CResourceDescription& desc);

	// Adds the named resource as a variant whose scale is its width over the 100 % width.
	// Returns false, leaving the bitmap as it was, when the resource cannot be loaded or does
	// not have this bitmap's proportions at a new scale.
	bool addScaledBitmap (const char* name);
};

} // namespace vamplet
