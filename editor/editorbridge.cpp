// SPDX-License-Identifier: GPL-3.0-or-later
// Between window and controller: what the user changes goes to the host inside edit gestures;
// what the host or the controller changes moves the controls without being reported back.
#include "params/readouts.h"
#include "editor/vampletview.h"
#include "params/parameters.h"
#include "plugin/hiddenparameters.h"
#include "widgets/kitcontrol.h"
#include "widgets/simpledisplay.h"

#include "vstgui/lib/controls/coptionmenu.h"

#include <cmath>

namespace vamplet {

using namespace VSTGUI;

void VampletView::controlBeginEdit (CControl* control)
{
	const int tag = control ? control->getTag () : -1;
	if (!isOpen || !getControl (tag) || control != controls[tag] || editing[tag])
		return;
	editing[tag] = true;
	pluginWrapper->beginEdit (tag);
}

void VampletView::controlEndEdit (CControl* control)
{
	const int tag = control ? control->getTag () : -1;
	if (tag < 0 || tag >= kNumControls || !editing[tag])
		return;
	editing[tag] = false;
	pluginWrapper->endEdit (tag);
	// The control ignored what the host sent during the edit, and the host may hold another
	// value than the control sent last: it shows the controller's value from now on.
	setParameter (tag, pluginWrapper->getParameter (tag));
}

void VampletView::valueChanged (CControl* control)
{
	const int tag = control ? control->getTag () : -1;
	if (!isOpen || !getControl (tag) || control != controls[tag])
		return;
	double value = control->getValue ();
	// The effect menu holds an entry index; the parameter is index / 7.
	if (tag == kParamFxId)
		value = static_cast<float> (value / kEffectIndexScale);
	// A stepped parameter gets the exact value of its step, as the host will hold it.
	value = onGrid (value, kParams[tag].steps);
	if (editing[tag])
		pluginWrapper->setParameterAutomated (tag, value);
	else
		automate (tag, value);
}

bool VampletView::onOptionMenuSetPopupResult (COptionMenu* menu, COptionMenu* selectedMenu,
                                                int32_t selectedIndex)
{
	// Escape comes as index -1. True keeps the menu from setting and reporting the result.
	return selectedIndex < 0 || (selectedMenu == menu && selectedIndex == menu->getCurrentIndex ());
}

void VampletView::automate (int id, double value)
{
	// Hosts record automation only inside an edit gesture.
	pluginWrapper->beginEdit (id);
	pluginWrapper->setParameterAutomated (id, value);
	pluginWrapper->endEdit (id);
}

void VampletView::setParameter (int id, double value)
{
	if (!getControl (id))
		return;
	if (id == kParamFxId)
	{
		fxMenu->setValue (static_cast<float> (std::floor (value * kEffectIndexScale)));
		// The effect parameter's text depends on the effect.
		writeReadout (kParamFxParam);
		return;
	}
	controls[id]->setValue (static_cast<float> (value));
	if (id == kParamFreePitch)
		changeKnob = true;
	else
		writeReadout (id);
}

void VampletView::writeReadout (int paramId)
{
	if (SimpleDisplay* display = getReadout (paramId))
		display->setText (getControlDisplay (display->getControl ()));
}

bool VampletView::setHiddenParameter (int id, double value)
{
	if (!isOpen)
		return false;
	if (id == HiddenParameters::kViewSize)
	{
		changeResize = true;
		showViewSize (value);
	}
	else if (id == kParamKnobSpeed)
		setKnobSpeed (value);
	else if (CControl* control = getHiddenControl (id))
		control->setValue (static_cast<float> (value));
	return true;
}

std::string VampletView::getControlDisplay (CControl* control)
{
	if (!control)
		return "";
	return controlDisplayText (control->getTag (), control->getValue (),
	                           pluginWrapper->getParameter (kParamFxId));
}

} // namespace vamplet
