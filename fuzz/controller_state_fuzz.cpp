// SPDX-License-Identifier: GPL-3.0-or-later
// Controller setState with arbitrary bytes: refused or applied; afterwards the bypass value and
// the view size are finite values in [0, 1] and the controller saves a 24-byte state again.
#include "fuzz/controllerrig.h"

#include "plugin/hiddenparameters.h"
#include "params/paramids.h"

#include "public.sdk/source/common/memorystream.h"

#include <cmath>

using namespace Steinberg;
using namespace Steinberg::Vst;

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
	VampletController* controller = vamplet::fuzz::sharedController ();
	auto stream = vamplet::fuzz::streamFrom (data, size);
	controller->setState (&stream);

	const double bypass = controller->getParamNormalized (vamplet::kParamBypass);
	const double view =
	    controller->getHiddenParameters ().getParamValue (vamplet::HiddenParameters::kViewSize);
	FUZZ_CHECK (std::isfinite (bypass) && bypass >= 0.0 && bypass <= 1.0);
	FUZZ_CHECK (std::isfinite (view) && view >= 0.0 && view <= 1.0);

	MemoryStream saved;
	FUZZ_CHECK (controller->getState (&saved) == kResultOk);
	FUZZ_CHECK (saved.getSize () == 24);
	return 0;
}
