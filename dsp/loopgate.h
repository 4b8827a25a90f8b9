// SPDX-License-Identifier: GPL-3.0-or-later
//
// LoopGate: closes a loop towards its end. Once the play position passes a threshold the gain
// falls along 1 - sqrt(i / n) over 10 ms to silence; when the threshold moves and makes the
// gain jump, a 10 ms crossfade glides from the previous gain.
#pragma once

#include "dsp/crossfader2.h"
#include "dsp/timebase.h"

#include <cstdint>
#include <vector>

namespace vamplet {

class LoopGate
{
public:
	static constexpr double kReleaseMs = 10.0;

	LoopGate () { setSampleRate (static_cast<int32_t> (kDefaultSampleRate)); }

	// Builds the release curve and the glide for a rate and opens the gate (allocates: not on the
	// audio thread).
	void setSampleRate (int32_t rate);
	// Ends a glide at once: one left running would replay an old gain.
	void stopGlide () { glide.stop (); }
	// Open, with no glide and no threshold remembered, as after setSampleRate.
	void reset ()
	{
		glide.stop ();
		currentGain = 1.0;
		previousGain = 1.0;
		previousThreshold = 0.0;
	}

	// The threshold in samples for "param" p (at least 0.1): the gate closes within the last beat
	// of a loop longer than a beat, else within the loop; p is how much of that stretch stays open.
	static double threshold (float p, double loopLength, double beatLength)
	{
		double q = static_cast<double> (p);
		if (q < 0.1)
			q = static_cast<double> (0.1f);
		return loopLength > beatLength ? (loopLength - beatLength) + beatLength * q : loopLength * q;
	}

	// The gain at a play position.
	double process (double position, double threshold);

	int32_t rate () const { return sampleRate; }
	const std::vector<double>& releaseCurve () const { return curve; }
	int glideLength () const { return glide.size; }
	double gain () const { return currentGain; }
	double lastThreshold () const { return previousThreshold; }

private:
	std::vector<double> curve;
	int32_t curveLength = 0;
	int32_t sampleRate = 44100;
	double currentGain = 1.0;
	double previousGain = 1.0;
	double previousThreshold = 0.0;
	Crossfader2 glide;
};

} // namespace vamplet
