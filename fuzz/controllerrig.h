// SPDX-License-Identifier: GPL-3.0-or-later
// One edit controller per fuzz process, initialised as a host would, in a scratch HOME: the
// controller targets feed it input after input.
#pragma once

#include "fuzz/fuzzrig.h"

#include "plugin/controller.h"

#include "public.sdk/source/vst/hosting/hostclasses.h"

namespace vamplet::fuzz {

inline Steinberg::Vst::VampletController* sharedController ()
{
	static Steinberg::Vst::VampletController* controller = [] {
		scratchHome ();
		auto* c = new Steinberg::Vst::VampletController;
		c->initialize (new Steinberg::Vst::HostApplication);
		return c;
	}();
	return controller;
}

} // namespace vamplet::fuzz
