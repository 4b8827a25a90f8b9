// SPDX-License-Identifier: GPL-3.0-or-later
// Controller setComponentState with arbitrary bytes (the processor's chunk as a host hands it
// over on project load): refused or applied; afterwards every published parameter holds a
// finite value in [0, 1] and has a display string.
#include "fuzz/controllerrig.h"

#include <cmath>

using namespace Steinberg;
using namespace Steinberg::Vst;

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
	VampletController* controller = vamplet::fuzz::sharedController ();
	auto stream = vamplet::fuzz::streamFrom (data, size);
	controller->setComponentState (&stream);

	const int32 count = controller->getParameterCount ();
	for (int32 i = 0; i < count; ++i)
	{
		ParameterInfo info {};
		FUZZ_CHECK (controller->getParameterInfo (i, info) == kResultOk);
		const double v = controller->getParamNormalized (info.id);
		FUZZ_CHECK (std::isfinite (v) && v >= 0.0 && v <= 1.0);
		String128 text {};
		FUZZ_CHECK (controller->getParamStringByValue (info.id, v, text) == kResultOk);
	}
	return 0;
}
