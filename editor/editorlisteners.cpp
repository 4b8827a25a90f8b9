// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/editorlisteners.h"

#include "editor/pluginwrapper.h"

#include "vstgui/lib/controls/ccontrol.h"

namespace vamplet {

void HiddenParamListener::valueChanged (VSTGUI::CControl* control)
{
	// A null control or façade drops the change; the control's float value widens to the double
	// the façade stores.
	if (!control || !wrapper)
		return;
	wrapper->setHiddenParameter (control->getTag (), static_cast<double> (control->getValue ()));
}

} // namespace vamplet
