// SPDX-License-Identifier: GPL-3.0-or-later
// getParamValueByString with any text for any parameter: no crash, and an accepted text gives
// a finite normalised value in [0, 1] whose display string the controller can give back.
#include "fuzz/controllerrig.h"

#include <cmath>

using namespace Steinberg;
using namespace Steinberg::Vst;

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
	VampletController* controller = vamplet::fuzz::sharedController ();
	if (size < 1)
		return 0;
	// First byte: the parameter ID (0..13 are ours; others are unknown IDs). The rest: UTF-16
	// text, cut to the 128 characters of a String128 and terminated.
	const ParamID id = data[0] % 20;
	String128 text {};
	const size_t chars = std::min<size_t> ((size - 1) / 2, 127);
	std::memcpy (text, data + 1, chars * 2);
	text[chars] = 0;

	ParamValue value = -1.0;
	if (controller->getParamValueByString (id, text, value) == kResultOk)
	{
		FUZZ_CHECK (std::isfinite (value) && value >= 0.0 && value <= 1.0);
		String128 shown {};
		FUZZ_CHECK (controller->getParamStringByValue (id, value, shown) == kResultOk);
	}
	return 0;
}
