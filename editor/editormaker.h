// SPDX-License-Identifier: GPL-3.0-or-later
// How the controller's createView makes the window: the module installs makeEditor when it
// loads (editormodule.cpp), tests install it themselves.
#pragma once

#include "pluginterfaces/gui/iplugview.h"

namespace Steinberg {
namespace Vst {
class VampletController;
}
} // namespace Steinberg

namespace vamplet {

// A new editor for the controller with the given 100 % rectangle, one reference for the caller.
Steinberg::IPlugView* makeEditor (Steinberg::Vst::VampletController* controller,
                                  Steinberg::ViewRect* rect);

} // namespace vamplet
