// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/editorlisteners.h"

#include "editor/pluginwrapper.h"
#include "editor/vampleteditor.h"

#include "public.sdk/source/vst/vstparameters.h"
#include "vstgui/lib/controls/ccontrol.h"

namespace vamplet {

using namespace Steinberg;

void HiddenParamListener::valueChanged (VSTGUI::CControl* control)
{
	if (!control || !wrapper)
		return;
	wrapper->setHiddenParameter (control->getTag (), static_cast<double> (control->getValue ()));
}

void PLUGIN_API ParameterListener::update (FUnknown* changed, int32 message)
{
	if (message != IDependent::kChanged || !editor)
		return;
	// The SDK's type query: the sender is one of the controller's parameter objects.
	auto* parameter = FCast<Vst::Parameter> (changed);
	if (!parameter)
		return;
	editor->setParameter (static_cast<int> (parameter->getInfo ().id), parameter->getNormalized ());
}

} // namespace vamplet
