// SPDX-License-Identifier: GPL-3.0-or-later
// The song position while the transport plays, as hosts keep it: derived from the samples played
// since the position or the tempo last changed (adding up block lengths in quarter notes drifts,
// and a plug-in would see beats a sample late), wrapped back at the end of an active cycle. Our
// hosts of every format keep it with this, so the formats see the same positions.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace vamplet::host {

class SongClock
{
public:
	// Moves ppq and samples on by numSamples. A position or tempo the caller changed since the
	// last call starts a new derivation there.
	void advance (double& ppq, std::int64_t& samples, int numSamples, double tempo, double sampleRate,
	              bool cycleActive = false, double cycleStart = 0.0, double cycleEnd = 0.0)
	{
		if (samples != derivedSamples || ppq != derivedPpq || tempo != anchorTempo)
		{
			anchorSamples = samples;
			anchorPpq = ppq;
			anchorTempo = tempo;
		}
		samples += numSamples;
		ppq = anchorPpq + static_cast<double> (samples - anchorSamples) * tempo / (60.0 * sampleRate);
		if (cycleActive && cycleEnd > cycleStart && ppq >= cycleEnd)
		{
			const double length = cycleEnd - cycleStart;
			while (ppq >= cycleEnd)
				ppq -= length;
			if (tempo > 0.0)
				samples = static_cast<std::int64_t> (std::llround (ppq * 60.0 / tempo * sampleRate));
			anchorSamples = samples;
			anchorPpq = ppq;
		}
		derivedSamples = samples;
		derivedPpq = ppq;
	}

private:
	std::int64_t anchorSamples = 0;
	double anchorPpq = 0.0;
	double anchorTempo = std::numeric_limits<double>::quiet_NaN ();
	std::int64_t derivedSamples = 0;
	double derivedPpq = std::numeric_limits<double>::quiet_NaN ();
};

} // namespace vamplet::host
