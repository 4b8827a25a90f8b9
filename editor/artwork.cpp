// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/artwork.h"

#include "resources/artwork_catalog.h"

#include <cstring>
#include <map>
#include <string>

namespace vamplet {

using namespace VSTGUI;

namespace {

// One picture as the process holds it, with the variants it has been given.
struct Held
{
	SharedPointer<MyBitmap> bitmap;
	const art::ArtworkSet* set = nullptr;
	bool has150 = false;
	bool has200 = false;
};

// Everything here runs on the user-interface thread, where every window lives.
struct Shelf
{
	std::map<std::string, Held> pictures;
	bool want150 = false; // a window has zoomed to 150 % (the variants stay until the shelf empties)
	bool want200 = false;
	int users = 0;
};

Shelf& shelf ()
{
	static Shelf s;
	return s;
}

const art::ArtworkSet* findSet (const char* file100, const char* variant150)
{
	for (const art::ArtworkSet& set : art::kArtwork)
		if (std::strcmp (set.file100, file100) == 0 &&
		    (!variant150 || std::strcmp (set.file150, variant150) == 0))
			return &set;
	return nullptr;
}

// Each variant is decoded once; one that cannot be loaded is not tried again (the 100 % picture
// is drawn scaled in its place).
void addVariants (Held& held, bool want150, bool want200)
{
	if (!held.set)
		return;
	if (want150 && !held.has150)
	{
		held.bitmap->addScaledBitmap (held.set->file150);
		held.has150 = true;
	}
	if (want200 && !held.has200)
	{
		held.bitmap->addScaledBitmap (held.set->file200);
		held.has200 = true;
	}
}

} // namespace

SharedPointer<MyBitmap> loadArtwork (const char* file100, const char* variant150)
{
	Shelf& s = shelf ();
	const std::string key = std::string (file100) + "|" + (variant150 ? variant150 : "");
	Held& held = s.pictures[key];
	if (!held.bitmap)
	{
		held.bitmap = makeOwned<MyBitmap> (CResourceDescription (file100));
		held.set = findSet (file100, variant150);
	}
	addVariants (held, s.want150, s.want200);
	return held.bitmap;
}

void provideArtworkScale (double zoom)
{
	Shelf& s = shelf ();
	// The variant nearest above the zoom draws it sharp; at 100 % and below the 100 % file does.
	s.want150 = s.want150 || (zoom > 1.0 && zoom <= 1.5);
	s.want200 = s.want200 || zoom > 1.5;
	for (auto& entry : s.pictures)
		addVariants (entry.second, s.want150, s.want200);
}

void artworkUserOpened ()
{
	++shelf ().users;
}

void artworkUserClosed ()
{
	Shelf& s = shelf ();
	if (s.users > 0 && --s.users == 0)
		s = Shelf {};
}

} // namespace vamplet
