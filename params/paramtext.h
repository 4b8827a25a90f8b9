// SPDX-License-Identifier: GPL-3.0-or-later
// What a host shows for a parameter's normalised value and what a typed text gives back, the same
// in every plug-in format. Lists show their entry, the loop size and the effect their display
// strings, the pitch a whole number from -100 to 100, the bypass "On"/"Off", and the continuous
// values their normalised value with four decimals; typed text is read the same way back: a list
// entry exactly as written, a whole number for the pitch, a number for the rest.
#pragma once

#include "params/parameters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace vamplet {

// The parameters a host sees (every one but the hidden triplet switch).
constexpr bool isHostParam (int id)
{
	return id >= 0 && id < kNumEngineParams && kParams[id].kind != ParamKind::Hidden;
}

// A value from the host made safe for lookups: not a number becomes the parameter's default,
// anything else is held to [0, 1].
inline double usableValue (int id, double v)
{
	if (std::isnan (v))
		return id >= 0 && id < kNumEngineParams ? kParams[id].defaultValue : 0.0;
	return std::clamp (v, 0.0, 1.0);
}

// Entry index of a list with `steps` steps for a normalised value in [0, 1]: each entry owns an
// equal share of the range, the last one including 1.
constexpr int listIndex (double v, int32_t steps)
{
	if (steps <= 0)
		return 0;
	const int k = static_cast<int> (v * (steps + 1));
	return k < steps ? k : steps;
}

// The text for value v of host parameter id; false for an ID the host does not see.
inline bool paramValueText (int id, double v, std::string& text)
{
	if (!isHostParam (id))
		return false;
	const ParamDesc& d = kParams[id];
	if (d.display)
	{
		// A display table (loop size, effect): off the table the text is empty.
		const int k = displayRow (std::isnan (v) ? usableValue (id, v) : v, d.displayScale, d.numDisplay);
		text = k >= 0 ? d.display[k] : "";
		return true;
	}
	const double u = usableValue (id, v);
	switch (d.kind)
	{
		case ParamKind::Range:
			text = std::to_string (static_cast<int> (d.minPlain + (d.maxPlain - d.minPlain) * u));
			return true;
		case ParamKind::List:
		case ParamKind::ProgramList:
			text = d.entries[listIndex (u, d.steps)];
			return true;
		default:
			break;
	}
	if (d.steps == 1)
	{
		text = u > 0.5 ? "On" : "Off";
		return true;
	}
	char buffer[64];
	std::snprintf (buffer, sizeof (buffer), "%.4f", u);
	text = buffer;
	return true;
}

// The normalised value (held to [0, 1]) that text gives host parameter id; false when the text
// names no value: an unknown list entry, no number, or a number that is not finite.
inline bool paramTextValue (int id, const char* text, double& value)
{
	if (!isHostParam (id) || !text)
		return false;
	const ParamDesc& d = kParams[id];
	double v = 0.0;
	switch (d.kind)
	{
		case ParamKind::List:
		case ParamKind::ProgramList:
		{
			int k = 0;
			while (k < d.numEntries && std::strcmp (d.entries[k], text) != 0)
				++k;
			if (k == d.numEntries)
				return false;
			v = d.steps > 0 ? static_cast<double> (k) / d.steps : 0.0;
			break;
		}
		case ParamKind::Range:
		{
			// Whole steps from the bottom of the range.
			long long plain = 0;
			if (std::sscanf (text, "%lld", &plain) != 1)
				return false;
			v = (static_cast<double> (plain) - d.minPlain) / d.steps;
			break;
		}
		default:
			if (std::sscanf (text, "%lf", &v) != 1)
				return false;
			break;
	}
	if (!std::isfinite (v))
		return false;
	value = std::clamp (v, 0.0, 1.0);
	return true;
}

} // namespace vamplet
