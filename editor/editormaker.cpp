// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/editormaker.h"

#include "editor/vampleteditor.h"
#include "plugin/controller.h"

namespace vamplet {

Steinberg::IPlugView* makeEditor (Steinberg::Vst::VampletController* controller,
                                  Steinberg::ViewRect* rect)
{
	// The editor takes the SDK's EditController base, hence the upcast; the rectangle pointer
	// passes on unchanged.
	return new VampletEditor (static_cast<Steinberg::Vst::EditController*> (controller), rect);
}

} // namespace vamplet
