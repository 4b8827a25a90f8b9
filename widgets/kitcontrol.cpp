// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/kitcontrol.h"

#include "vstgui/lib/controls/ccontrol.h"

namespace vamplet {

namespace {

VSTGUI::CControl::CheckDefaultValueEventFuncT gToolkitCheck = nullptr;

bool checkDefaultValueEvent (VSTGUI::CControl* control, VSTGUI::MouseDownEvent& event)
{
	if (dynamic_cast<KitControl*> (control))
		return false;
	return gToolkitCheck (control, event);
}

} // namespace

void letKitControlsHandleDefaultClicks ()
{
	// One process-wide switch, made once, on the user-interface thread like every view.
	if (VSTGUI::CControl::CheckDefaultValueEventFunc == checkDefaultValueEvent)
		return;
	gToolkitCheck = VSTGUI::CControl::CheckDefaultValueEventFunc;
	VSTGUI::CControl::CheckDefaultValueEventFunc = checkDefaultValueEvent;
}

KitControl::KitControl ()
{
	letKitControlsHandleDefaultClicks ();
}

} // namespace vamplet
