// SPDX-License-Identifier: GPL-3.0-or-later
// The texts of the window's four read-outs under the knobs, from a knob's parameter and value.
// The effect parameter's text depends on the chosen effect, given as the effect number's
// normalised value.
#pragma once

#include "dsp/divisions.h"
#include "params/parameters.h"

#include <cstdio>
#include <string>

namespace vamplet {

namespace readout {

// The read-outs name the divisions as fractions of a bar, one text per entry of their table.
constexpr const char* kLoopSizeTexts[] = {"1 BAR",   "1/2 BAR",  "1/4 BAR",
                                          "1/8 BAR", "1/16 BAR", "1/32 BAR"};
constexpr const char* kAutopanTexts[] = {"1/2 BAR", "1/4 BAR", "1/8 BAR", "1/16 BAR", "1/32 BAR"};
// "T": triplet lengths.
constexpr const char* kDelayTexts[] = {"1/128 BAR", "1/64 BAR", "1/32 BAR", "1/16 BAR",
                                       "1/8T BAR",  "1/8 BAR",  "1/4T BAR", "1/4 BAR",
                                       "1/2T BAR",  "1/2 BAR",  "1 BAR"};
static_assert (countOf (kLoopSizeTexts) == countOf (kLoopSizes), "one text per loop size");
static_assert (countOf (kAutopanTexts) == countOf (kAutopanPeriods), "one text per autopan period");
static_assert (countOf (kDelayTexts) == countOf (kDelaySteps), "one text per delay step");

// The reverb's room size runs from 1 to 800 m over the control.
constexpr float kSmallestRoomMetres = 1.0f;
constexpr float kLargestRoomMetres = 800.0f;

// Row trunc(v * scale) of a text table, or "" off the table. The product is checked before the
// conversion to int, so no value (NaN, huge) converts out of range.
template <size_t N>
std::string row (const char* const (&texts)[N], float v, float scale)
{
	const float x = v * scale;
	if (!(x > -1.0f && x < static_cast<float> (N)))
		return "";
	return texts[static_cast<int> (x)];
}

// trunc(x) printed with "%d", followed by unit; "" when x is not a number an int holds.
inline std::string whole (float x, const char* unit)
{
	if (!(x > -2e9f && x < 2e9f))
		return "";
	char text[32];
	std::snprintf (text, sizeof (text), "%d%s", static_cast<int> (x), unit);
	return text;
}

inline std::string effectParameterText (float v, double effectValue)
{
	switch (displayRow (effectValue, kEffectIndexScale, kNumEffects))
	{
		case kEffectAutopan:
			return row (kAutopanTexts, v, static_cast<float> (kAutopanScale));
		case kEffectReverb:
			return whole (v * (kLargestRoomMetres - kSmallestRoomMetres) + kSmallestRoomMetres, " m");
		case kEffectDelay:
			return row (kDelayTexts, v, static_cast<float> (kDelayStepScale));
		default:
			return whole (v * 100.0f, "%");
	}
}

} // namespace readout

// Loop size in bar fractions, pitch in semitones, the effect parameter in the effect's own unit,
// dry/wet as two percentages; any other parameter, or a value off a table, gives "". Arithmetic
// on the knob value is single precision, as the knob reports it.
inline std::string controlDisplayText (int id, float v, double effectValue)
{
	switch (id)
	{
		case kParamLoopSize:
			return readout::row (readout::kLoopSizeTexts, v, static_cast<float> (kLoopSizeScale));
		case kParamPitch:
		{
			char text[64];
			std::snprintf (text, sizeof (text), "%.2f ST", static_cast<double> (pitchSemitones (v)));
			return text;
		}
		case kParamFxParam:
			return readout::effectParameterText (v, effectValue);
		case kParamDryWet:
		{
			const std::string dry = readout::whole ((1.0f - v) * 100.0f, "%/");
			const std::string wet = readout::whole (v * 100.0f, "%");
			return dry.empty () || wet.empty () ? "" : dry + wet;
		}
		default:
			return "";
	}
}

} // namespace vamplet
