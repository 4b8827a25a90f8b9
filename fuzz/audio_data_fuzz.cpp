// SPDX-License-Identifier: GPL-3.0-or-later
// "AudioData" payloads of any length and content reach the controller's relay.
#include "fuzz/payloadrig.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
	vamplet::fuzz::deliverPayload ("AudioData", data, size);
	return 0;
}
