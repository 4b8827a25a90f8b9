// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/artwork.h"

#include "resources/artwork_catalog.h"

#include <cstring>

namespace vamplet {

using namespace VSTGUI;

SharedPointer<MyBitmap> loadArtwork (const char* file100, const char* variant150)
{
	auto bitmap = makeOwned<MyBitmap> (CResourceDescription (file100));
	for (const art::ArtworkSet& set : art::kArtwork)
	{
		if (std::strcmp (set.file100, file100) != 0 ||
		    (variant150 && std::strcmp (set.file150, variant150) != 0))
			continue;
		// A variant that cannot be loaded is skipped: the 100 % picture is drawn scaled.
		bitmap->addScaledBitmap (set.file150);
		bitmap->addScaledBitmap (set.file200);
		break;
	}
	return bitmap;
}

} // namespace vamplet
