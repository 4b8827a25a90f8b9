// SPDX-License-Identifier: GPL-3.0-or-later
// The single pictures a button shows for its states (normal, disabled, hovered, pressed,
// active), shared by Button and PushButton, and the one it shows now.
#pragma once

#include "vstgui/lib/cbitmap.h"

namespace vamplet {

class ButtonPictures
{
public:
	void setNormalPix (VSTGUI::CBitmap* bitmap)
	{
		normalPix = bitmap;
		current = bitmap;
	}
	void setDisabledPix (VSTGUI::CBitmap* bitmap) { disabledPix = bitmap; }
	void setHoverPix (VSTGUI::CBitmap* bitmap) { hoverPix = bitmap; }
	void setPressedPix (VSTGUI::CBitmap* bitmap) { pressedPix = bitmap; }
	void setActivePix (VSTGUI::CBitmap* bitmap) { activePix = bitmap; }

	VSTGUI::CBitmap* getCurrentPix () const { return current; }

protected:
	VSTGUI::CBitmap* current = nullptr; // one of the five below
	VSTGUI::SharedPointer<VSTGUI::CBitmap> normalPix, disabledPix, hoverPix, pressedPix, activePix;
};

} // namespace vamplet
