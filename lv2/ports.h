// SPDX-License-Identifier: GPL-3.0-or-later
// The LV2 plug-in's ports, derived from the one parameter description (params/parameters.h):
// two audio inputs, two audio outputs, the atom input for the transport (and the window's MIDI
// learn messages), one control input per parameter the VST 3 controller publishes, in the same
// order, then the atom input for MIDI and the atom output that tells the window about MIDI
// learn. The transport and the notes come on ports of their own because a host may feed a port
// that takes MIDI only where the track carries MIDI: on an audio track it would never see the
// beat. The Turtle
// generator, the plug-in and our test host's LV2 loader all read this table, so a port's range,
// default and meaning are written once.
//
// LV2 control ports carry plain values; the engine takes the normalised values a VST 3 host
// sends. A switch is a toggled port (0 or 1), a parameter with a display table (loop size,
// effect) an integer port over the table's rows, a stepped range an integer port over its plain
// range, anything else a float port over [0, 1]. The bypass is the port designated lv2:enabled,
// so its meaning is inverted: enabled 1 is bypass 0.
#pragma once

#include "params/parameters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace vamplet::lv2 {

constexpr const char* kPluginUri = "https://www.tonegrove.net/plugins/vamplet";
// The state's one property: the engine's state chunk (params/statechunk.h) as an atom:Chunk.
constexpr const char* kStateChunkUri = "https://www.tonegrove.net/plugins/vamplet#stateChunk";
constexpr const char* kBinaryName = "Vamplet.so";
constexpr const char* kTurtleName = "vamplet.ttl";
// The window, an X11 UI in a shared object of its own.
constexpr const char* kUiUri = "https://www.tonegrove.net/plugins/vamplet#ui";
constexpr const char* kUiBinaryName = "Vamplet_ui.so";
constexpr const char* kUiTurtleName = "vamplet_ui.ttl";
// MIDI learn between window and plug-in, as patch messages: the window sets kLearningUri (an
// atom:Bool) to arm or cancel a learn and gets the plug-in's state with a patch:Get; the plug-in
// answers on its notify port with kLearningUri and kLoopNotesUri (an atom:Chunk of the notes
// that play the loop).
constexpr const char* kLearningUri = "https://www.tonegrove.net/plugins/vamplet#learning";
constexpr const char* kLoopNotesUri = "https://www.tonegrove.net/plugins/vamplet#loopNotes";

enum PortIndex : int
{
	kPortInLeft = 0,
	kPortInRight,
	kPortOutLeft,
	kPortOutRight,
	kPortControl, // atom:Sequence of time:Position objects and patch messages
	kFirstParameterPort
};

enum class PortKind
{
	Toggle,      // a switch: 0 or 1
	Enumeration, // a row of the parameter's display table
	Integer,     // a stepped plain range
	Continuous,  // a float over [minimum, maximum]
	Enabled      // the bypass, inverted (lv2:enabled)
};

struct ControlPort
{
	int paramId;
	PortKind kind;
	double minimum;
	double maximum;
	double defaultValue; // the plain value of the parameter's start value
};

// The program list has one entry and is no part of the sound; LV2 hosts offer presets instead of
// a program parameter, so it gets no port.
constexpr bool hasPort (int paramId)
{
	return kParams[paramId].kind != ParamKind::ProgramList && kParams[paramId].kind != ParamKind::Hidden;
}

constexpr int countControlPorts ()
{
	int n = 0;
	for (int id : kHostParamOrder)
		n += hasPort (id) ? 1 : 0;
	return n;
}
constexpr int kNumControlPorts = countControlPorts ();
// After the control ports, so that adding them moved no port a saved session knows by index.
constexpr int kPortMidiIn = kFirstParameterPort + kNumControlPorts; // atom:Sequence of MIDI events
// atom:Sequence of patch messages to the window
constexpr int kPortNotify = kPortMidiIn + 1;
constexpr int kNumPorts = kPortNotify + 1;

// The parameter ID behind control port k (0-based among the control ports).
constexpr int controlPortParam (int k)
{
	int n = 0;
	for (int id : kHostParamOrder)
		if (hasPort (id) && n++ == k)
			return id;
	return -1;
}

constexpr ControlPort controlPort (int k)
{
	const int id = controlPortParam (k);
	const ParamDesc& d = kParams[id];
	if (d.isBypass)
		return {id, PortKind::Enabled, 0.0, 1.0, switchOn (d.startValue) ? 0.0 : 1.0};
	if (d.isSwitch)
		return {id, PortKind::Toggle, 0.0, 1.0, switchOn (d.startValue) ? 1.0 : 0.0};
	if (d.display)
		return {id, PortKind::Enumeration, 0.0, double (d.numDisplay - 1),
		        double (displayRow (d.startValue, d.displayScale, d.numDisplay))};
	if (d.kind == ParamKind::Range)
		return {id, PortKind::Integer, d.minPlain, d.maxPlain,
		        d.minPlain + d.startValue * (d.maxPlain - d.minPlain)};
	return {id, PortKind::Continuous, 0.0, 1.0, d.startValue};
}

// The control port (0-based) of a parameter ID, or -1 when it has none.
constexpr int portOfParam (int paramId)
{
	for (int k = 0; k < kNumControlPorts; ++k)
		if (controlPortParam (k) == paramId)
			return k;
	return -1;
}

static_assert (kNumControlPorts == countOf (kHostParamOrder) - 1, "every published parameter but the program list");
static_assert (controlPort (portOfParam (kParamBypass)).kind == PortKind::Enabled, "the bypass is lv2:enabled");
static_assert (controlPort (portOfParam (kParamBypass)).defaultValue == 1.0, "a fresh plug-in is enabled");

// The parameter's title as the VST 3 controller publishes it.
inline std::string parameterTitle (int paramId)
{
	char text[128];
	std::snprintf (text, sizeof (text), kParams[paramId].title, kLoopNumber);
	return text;
}

// The name a host shows: the parameter's title; the bypass port says what its value means.
inline std::string portName (int k)
{
	const int id = controlPortParam (k);
	return kParams[id].isBypass ? "Enabled" : parameterTitle (id);
}

// The port's symbol: its name in lower case, every run of other characters one underscore.
inline std::string portSymbol (int k)
{
	std::string symbol;
	bool gap = false;
	for (char c : portName (k))
	{
		const bool word = std::isalnum (static_cast<unsigned char> (c)) != 0;
		if (!word)
		{
			gap = !symbol.empty ();
			continue;
		}
		if (gap)
			symbol += '_';
		gap = false;
		symbol += static_cast<char> (std::tolower (static_cast<unsigned char> (c)));
	}
	return symbol;
}

// The label of row `row` of an enumeration port: the display string without its padding.
inline std::string scalePointLabel (int k, int row)
{
	const ParamDesc& d = kParams[controlPortParam (k)];
	std::string text = d.display[row];
	while (!text.empty () && text.back () == ' ')
		text.pop_back ();
	return text;
}

// The normalised value the engine takes for a port's plain value. Out-of-range values are held
// to the port's range and fractional ones on integer ports rounded to the nearest row; a NaN is
// no value (returns false and the parameter keeps its own).
inline bool normalisedFromPort (const ControlPort& p, float plain, double* normalised)
{
	if (std::isnan (plain))
		return false;
	const double x = std::clamp (static_cast<double> (plain), p.minimum, p.maximum);
	const ParamDesc& d = kParams[p.paramId];
	switch (p.kind)
	{
		case PortKind::Toggle:
			*normalised = x >= 0.5 ? 1.0 : 0.0;
			break;
		case PortKind::Enabled:
			*normalised = x >= 0.5 ? 0.0 : 1.0;
			break;
		case PortKind::Enumeration:
			// Row k of the display table is the value k / scale (params/parameters.h).
			*normalised = std::round (x) / d.displayScale;
			break;
		case PortKind::Integer:
			*normalised = (std::round (x) - p.minimum) / (p.maximum - p.minimum);
			break;
		case PortKind::Continuous:
			*normalised = (x - p.minimum) / (p.maximum - p.minimum);
			break;
	}
	return true;
}

// The port value a host sets for a normalised value as the VST 3 controller shows it: the
// switch position, the display row, the nearest step of a stepped range, or the plain value.
// A NaN stays one for the continuous ports (the engine keeps its value either way); a switch
// counts it as on, as the engine does.
inline float portFromNormalised (const ControlPort& p, double v)
{
	const ParamDesc& d = kParams[p.paramId];
	switch (p.kind)
	{
		case PortKind::Toggle:
			return switchOn (v) ? 1.0f : 0.0f;
		case PortKind::Enabled:
			return switchOn (v) ? 0.0f : 1.0f;
		default:
			break;
	}
	if (std::isnan (v))
		return NAN;
	v = std::clamp (v, 0.0, 1.0);
	switch (p.kind)
	{
		case PortKind::Enumeration:
			return static_cast<float> (displayRow (v, d.displayScale, d.numDisplay));
		case PortKind::Integer:
			return static_cast<float> (std::round (p.minimum + v * (p.maximum - p.minimum)));
		default:
			return static_cast<float> (p.minimum + v * (p.maximum - p.minimum));
	}
}

} // namespace vamplet::lv2
