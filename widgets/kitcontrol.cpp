// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/kitcontrol.h"

#include "vstgui/lib/controls/ccontrol.h"

#include <algorithm>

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

int stepOf (double v, int steps)
{
	// Not a number falls on the first step, as 0 does.
	if (!(v > 0.0))
		return 0;
	if (v >= 1.0)
		return steps;
	return std::min (steps, static_cast<int> (v * (steps + 1)));
}

double onGrid (double v, int steps)
{
	return steps < 1 ? v : static_cast<double> (stepOf (v, steps)) / steps;
}

KitControl::KitControl ()
{
	letKitControlsHandleDefaultClicks ();
}

} // namespace vamplet
