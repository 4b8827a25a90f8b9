// SPDX-License-Identifier: GPL-3.0-or-later
// Controls of the widget kit handle every click themselves, Control-click included.
#pragma once

namespace VSTGUI {
class CControl;
}

namespace vamplet {

// VSTGUI answers a Control-click on any control before the control sees it: it opens an edit,
// calls setValue with the default value, reports and closes the edit. The kit's controls have
// rules of their own for that click (a knob resets through its own position, a toggle just
// toggles), and a knob ignores setValue while an edit is open, so VSTGUI's answer would report
// an unchanged value. Constructors of the kit's controls call this; it makes VSTGUI's check
// pass over those controls and leaves it as it was for all others.
void letKitControlsHandleDefaultClicks ();

// A stepped parameter (steps > 0) holds one of steps + 1 values, k / steps. A value v falls
// on step min(steps, floor(v * (steps + 1))): the range is shared equally among the steps, the
// way VST 3 hosts round a value. onGrid gives that step's value; with steps < 1 it gives v.
int stepOf (double v, int steps);
double onGrid (double v, int steps);

// Marks a control as one of the kit's.
class KitControl
{
protected:
	KitControl ();
	virtual ~KitControl () = default;
};

} // namespace vamplet
