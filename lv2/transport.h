// SPDX-License-Identifier: GPL-3.0-or-later
// The transport as the LV2 plug-in describes it to the engine, from the host's time:Position
// objects. LV2 counts beats in the time signature's beat unit (a 6/8 bar has six eighth-note
// beats, and beatsPerMinute counts those); the engine counts quarter notes, as VST 3 hosts do.
// A host may send only the fields that changed, and only when something changed: between
// positions the transport runs on by the samples rendered, as the block renderer moves it within
// a block.
#pragma once

#include "engine/vampletfx.h"
#include "lv2/atomreader.h"

namespace vamplet::lv2 {

class Transport
{
public:
	// The transport from the position on, over what was known before.
	void take (const TransportPosition& p, double sampleRate);
	// Moves a playing transport on by `samples`.
	void advance (int32_t samples);
	// Null until the host has sent a position.
	const HostTimeInfo* time () const { return known ? &info : nullptr; }

private:
	HostTimeInfo info;
	bool known = false;
	double beatUnit = 4.0;
	double beatsPerBar = 4.0;
};

} // namespace vamplet::lv2
