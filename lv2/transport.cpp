// SPDX-License-Identifier: GPL-3.0-or-later
#include "lv2/transport.h"

#include <cmath>

namespace vamplet::lv2 {

void Transport::take (const TransportPosition& p, double sampleRate)
{
	HostTimeInfo& t = info;
	t.timeInfoValid = true;
	t.sampleRate = sampleRate;
	if (p.hasSpeed)
		t.playing = p.speed > 0.0;
	if (p.hasFrame)
		t.samplePos = p.frame;
	if (p.hasBeatUnit)
		beatUnit = p.beatUnit;
	if (p.hasBeatsPerBar)
		beatsPerBar = p.beatsPerBar;
	t.timeSigNumerator = beatsPerBar;
	t.timeSigDenominator = beatUnit;
	// Quarter notes per beat of the beat unit; exact for the powers of two time signatures use.
	const double quarters = 4.0 / beatUnit;
	if (p.hasBeatsPerMinute)
	{
		t.tempoValid = true;
		t.tempo = p.beatsPerMinute * quarters;
		t.samplesPerBeat = t.tempo == 0.0 ? kDefaultSamplesPerBeat : t.sampleRate * 60.0 / t.tempo;
	}
	// The song position: time:beat when the host gives it, else the bar and the beat in it.
	if (p.hasBeat)
	{
		t.ppqPosValid = true;
		t.ppqPos = p.beat * quarters;
	}
	else if (p.hasBar && p.hasBarBeat)
	{
		t.ppqPosValid = true;
		t.ppqPos = (static_cast<double> (p.bar) * beatsPerBar + p.barBeat) * quarters;
	}
	known = true;
}

void Transport::advance (int32_t samples)
{
	HostTimeInfo& t = info;
	if (!known || !t.playing || samples <= 0)
		return;
	// As shell/blockrenderer.cpp moves the position within a block.
	t.samplePos += samples;
	if (t.ppqPosValid && t.tempoValid && std::isfinite (t.tempo) && t.tempo > 0.0 &&
	    std::isfinite (t.sampleRate) && t.sampleRate > 0.0)
		t.ppqPos += samples * t.tempo / (60.0 * t.sampleRate);
}

} // namespace vamplet::lv2
