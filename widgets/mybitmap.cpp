// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/mybitmap.h"

#include "vstgui/lib/platform/iplatformbitmap.h"

namespace vamplet {

using namespace VSTGUI;

MyBitmap::MyBitmap (const CResourceDescription& desc) : CBitmap (desc)
{
}

bool MyBitmap::addScaledBitmap (const char* name)
{
	// Without its own 100 % picture the bitmap has no width to measure a variant against.
	if (!name || getWidth () <= 0)
		return false;
	auto variant = owned (new CBitmap (CResourceDescription (name)));
	PlatformBitmapPtr platformBitmap = variant->getPlatformBitmap ();
	if (!platformBitmap)
		return false;
	platformBitmap->setScaleFactor (platformBitmap->getSize ().x / getWidth ());
	// The toolkit refuses a variant of other proportions or of a scale already present.
	return addBitmap (platformBitmap);
}

} // namespace vamplet
