// SPDX-License-Identifier: GPL-3.0-or-later
#include "lv2/transport.h"

#include <cmath>
#include <limits>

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
	// Values that overflow on the way (a beat or tempo near the largest double, a tempo near
	// zero) are no values; a tempo of 0 gets the engine's default beat, as from a VST 3 host.
	const double tempo = p.beatsPerMinute * quarters;
	const double samplesPerBeat = tempo == 0.0 ? kDefaultSamplesPerBeat : sampleRate * 60.0 / tempo;
	if (p.hasBeatsPerMinute && std::isfinite (tempo) && std::isfinite (samplesPerBeat))
	{
		t.tempoValid = true;
		t.tempo = tempo;
		t.samplesPerBeat = samplesPerBeat;
	}
	// The song position: time:beat when the host gives it, else the bar and the beat in it.
	double ppq = NAN;
	if (p.hasBeat)
		ppq = p.beat * quarters;
	else if (p.hasBar && p.hasBarBeat)
		ppq = (static_cast<double> (p.bar) * beatsPerBar + p.barBeat) * quarters;
	if (std::isfinite (ppq))
	{
		t.ppqPosValid = true;
		t.ppqPos = ppq;
	}
	known = true;
}

void Transport::advance (int32_t samples)
{
	HostTimeInfo& t = info;
	if (!known || !t.playing || samples <= 0)
		return;
	// As shell/blockrenderer.cpp moves the position within a block.
	if (t.samplePos <= std::numeric_limits<int64_t>::max () - samples)
		t.samplePos += samples;
	if (t.ppqPosValid && t.tempoValid && t.tempo > 0.0 && std::isfinite (t.sampleRate) && t.sampleRate > 0.0)
	{
		const double ppq = t.ppqPos + samples * t.tempo / (60.0 * t.sampleRate);
		if (std::isfinite (ppq))
			t.ppqPos = ppq;
	}
}

} // namespace vamplet::lv2
