// SPDX-License-Identifier: GPL-3.0-or-later
#include "dsp/reverb/revmodel.h"

namespace vamplet {

using reverb_tuning::kAllpassTuning;
using reverb_tuning::kCombTuning;

// The sums check out: the combs take 2 × 11 024 + 8 × 23 = 22 232 floats and the all-passes take 2
// × 1 563 + 4 × 23 = 3 218, which makes 25 450.
static_assert (reverb_tuning::memorySize () == 25450, "24 delay memories of 25 450 floats");

revmodel::revmodel ()
{
	// Each filter takes the next consecutive slice of memory, in the order the field comment
	// gives; the slices must add up to memorySize() or the last ones run past the array.
	float* next = memory;
	for (int i = 0; i < kNumCombs; ++i)
	{
		combL[i].setbuffer (next, kCombTuning[i]);
		next += kCombTuning[i];
	}
	for (int i = 0; i < kNumCombs; ++i)
	{
		combR[i].setbuffer (next, kCombTuning[i] + kStereoSpread);
		next += kCombTuning[i] + kStereoSpread;
	}
	for (int i = 0; i < kNumAllpasses; ++i)
	{
		allpassL[i].setbuffer (next, kAllpassTuning[i]);
		next += kAllpassTuning[i];
	}
	for (int i = 0; i < kNumAllpasses; ++i)
	{
		allpassR[i].setbuffer (next, kAllpassTuning[i] + kStereoSpread);
		next += kAllpassTuning[i] + kStereoSpread;
	}
	for (int i = 0; i < kNumAllpasses; ++i)
	{
		allpassL[i].setfeedback (0.5f);
		allpassR[i].setfeedback (0.5f);
	}

	// Memory must be defined before mute(), which skips clearing when frozen.
	for (float& s : memory)
		s = 0.0f;

	// With wet 1/3 × 3 the wet gain is 1.0, and room size 0.5 gives a comb feedback of 0.5 × 0.28
	// + 0.7 = 0.84.
	setwet (1.0f / kScaleWet);
	setroomsize (0.5f);
	setdry (0.0f);
	setdamp (0.5f);
	setwidth (1.0f);
	// Mode 0 leaves the model unfrozen, so the mute() that follows really clears the memories.
	setmode (0.0f);
	mute ();
}

void revmodel::mute ()
{
	if (getmode () >= kFreezeMode)
		return;
	for (int i = 0; i < kNumCombs; ++i)
	{
		combL[i].mute ();
		combR[i].mute ();
	}
	for (int i = 0; i < kNumAllpasses; ++i)
	{
		allpassL[i].mute ();
		allpassR[i].mute ();
	}
}

void revmodel::update ()
{
	// At width 1, wet1 equals wet and wet2 is 0, so each channel hears only its own tail; at width
	// 0 both get wet/2, which makes the output mono.
	wet1 = wet * (width / 2.0f + 0.5f);
	wet2 = wet * ((1.0f - width) / 2.0f);

	if (mode >= kFreezeMode)
	{
		roomsize1 = 1.0f;
		damp1 = 0.0f;
		gain = 0.0f;
	}
	else
	{
		roomsize1 = roomsize;
		damp1 = damp;
		gain = kFixedGain;
	}

	for (int i = 0; i < kNumCombs; ++i)
	{
		combL[i].setfeedback (roomsize1);
		combR[i].setfeedback (roomsize1);
		combL[i].setdamp (damp1);
		combR[i].setdamp (damp1);
	}
}

void revmodel::setroomsize (float value)
{
	// Owners may call this every sample: an unchanged size leaves the sixteen combs alone
	// (every setter keeps the derived values up to date, so there is nothing to recompute).
	const float size = value * kScaleRoom + kOffsetRoom;
	// This is an exact float compare, so a value that differs only by rounding still rebuilds all
	// the combs.
	if (size == roomsize)
		return;
	roomsize = size;
	update ();
}

float revmodel::getroomsize () const
{
	return (roomsize - kOffsetRoom) / kScaleRoom;
}

void revmodel::setdamp (float value)
{
	damp = value * kScaleDamp;
	update ();
}

float revmodel::getdamp () const
{
	return damp / kScaleDamp;
}

void revmodel::setwet (float value)
{
	wet = value * kScaleWet;
	update ();
}

float revmodel::getwet () const
{
	return wet / kScaleWet;
}

void revmodel::setdry (float value)
{
	dry = value * kScaleDry;
}

float revmodel::getdry () const
{
	return dry * 0.5f;
}

void revmodel::setwidth (float value)
{
	width = value;
	update ();
}

float revmodel::getwidth () const
{
	return width;
}

void revmodel::setmode (float value)
{
	mode = value;
	update ();
}

float revmodel::getmode () const
{
	// Only 0 or 1 comes back, whatever mode value was stored.
	return mode >= kFreezeMode ? 1.0f : 0.0f;
}

} // namespace vamplet
