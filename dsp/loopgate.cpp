// SPDX-License-Identifier: GPL-3.0-or-later
#include "dsp/loopgate.h"

#include <algorithm>
#include <cmath>

namespace vamplet {

void LoopGate::setSampleRate (int32_t rate)
{
	sampleRate = std::max<int32_t> (rate, 0);
	curveLength = static_cast<int32_t> (sampleRate * kReleaseMs / 1000.0);
	curve.assign (static_cast<size_t> (curveLength), 0.0);
	for (int32_t i = 0; i < curveLength; ++i)
		curve[static_cast<size_t> (i)] = 1.0 - std::sqrt (static_cast<double> (i) / curveLength);
	glide.setSamplerate (sampleRate);
	currentGain = 1.0;
	previousGain = 1.0;
	previousThreshold = 0.0;
}

double LoopGate::process (double position, double threshold)
{
	double gain = 1.0;
	if (position >= threshold)
	{
		// The distance past the threshold, truncated; held inside the int range (NaN gives 0).
		const double past = position - threshold;
		const int32_t j = past == past ? static_cast<int32_t> (std::clamp (past, -2.0e9, 2.0e9)) : 0;
		gain = j < curveLength ? curve[static_cast<size_t> (j)] : 0.0;
	}
	currentGain = gain;
	// The control moved and made the gain jump: glide from the previous gain.
	if (threshold != previousThreshold && gain != previousGain)
	{
		glide.setFadeOutBuffer (static_cast<float> (previousGain), static_cast<float> (previousGain));
		glide.start ();
	}
	previousGain = gain;
	previousThreshold = threshold;
	if (glide.position < glide.size - 1)
		glide.process (currentGain, currentGain);
	return currentGain;
}

} // namespace vamplet
