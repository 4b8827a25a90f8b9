// SPDX-License-Identifier: GPL-3.0-or-later
// "MidiNote" payloads of any length and content reach the controller's relay; only whole
// 16-byte records are handed on.
#include "fuzz/payloadrig.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
	vamplet::fuzz::deliverPayload ("MidiNote", data, size);
	return 0;
}
