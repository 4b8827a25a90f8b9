// SPDX-License-Identifier: GPL-3.0-or-later
// The one parameter description, free of plug-in API types: for every parameter its title, its
// kind (switch, list, range or plain value), step count, default and start value, unit, list
// entries, display strings with the index mapping that picks them, and the order the host sees.
// The engine reads which IDs are switches and its start values here, the controller publishes
// and displays the parameters from it, the editor and the tests read it too. The IDs live in
// params/paramids.h, the musical divisions behind the loop sizes in dsp/divisions.h.
#pragma once

#include "dsp/divisions.h"
#include "params/paramids.h"

#include <cstdint>

namespace vamplet {

enum class ParamKind
{
	List,        // list of named entries; steps = entries - 1
	Range,       // plain range [minPlain, maxPlain] with steps
	Plain,       // plain normalised value
	ProgramList, // the parameter the program list makes
	Hidden       // not published to the host
};

// Units the controller registers.
enum UnitId : int
{
	kUnitRoot = 0,
	kUnitLoop1 = 1
};
constexpr const char* kUnitRootName = "Root";
constexpr const char* kUnitLoop1Name = "L1";
constexpr int kLoopNumber = 1; // the single loop slot that the titles name

constexpr int kProgramListId = kParamProgram;
constexpr const char* kProgramListTitle = "Factory Presets";
constexpr const char* kProgramListInfoName = "Presets";
constexpr const char* kDefaultProgramName = "Default";

// A switch is on at 0.5 and above; written as !(v < 0.5) so that a NaN counts as on.
constexpr bool switchOn (double v)
{
	return !(v < 0.5);
}

constexpr const char* kOffOnEntries[] = {"OFF", "ON"};
constexpr const char* kProgramEntries[] = {kDefaultProgramName};

// Loop size: entry k = int(v * 5) of the loop sizes (dsp/divisions.h). The list entries end
// the fractions in one space, "1 bar" has none; the display strings name the bar.
constexpr const char* kLoopSizeEntries[] = {"1 bar", "1/2 ", "1/4 ", "1/8 ", "1/16 ", "1/32 "};
constexpr const char* kLoopSizeDisplay[] = {"1 BAR ",  "1/2 BAR",  "1/4 BAR",
                                            "1/8 BAR", "1/16 BAR", "1/32 BAR"};
static_assert (countOf (kLoopSizeEntries) == kNumLoopSizes, "one list entry per loop size");
static_assert (countOf (kLoopSizeDisplay) == kNumLoopSizes, "one display string per loop size");

// Loop effect: effect k = int(7 v) (the engine works it out in single precision), so v = k / 7
// selects effect k.
constexpr const char* kEffectNames[] = {"Gate",   "Bit Reducer", "Autopan", "Hipass",
                                        "Phaser", "TimeExpand",  "Reverb",  "Delay"};
constexpr int kNumEffects = countOf (kEffectNames);
constexpr int kEffectIndexScale = kNumEffects - 1;
// The effects by number, in the order of the list above.
enum LoopEffectId : int32_t
{
	kEffectGate = 0,
	kEffectBitReducer,
	kEffectAutopan,
	kEffectHipass,
	kEffectPhaser,
	kEffectTimeExpand,
	kEffectReverb,
	kEffectDelay,
	kNumLoopEffects
};
static_assert (kNumLoopEffects == kNumEffects, "one number per effect name");
// The window's effect menu names them a little differently: the bit reducer is "BitCrush".
constexpr const char* kEffectMenuEntries[] = {"Gate",   "BitCrush",   "Autopan", "Hipass",
                                              "Phaser", "TimeExpand", "Reverb",  "Delay"};
static_assert (countOf (kEffectMenuEntries) == kNumEffects, "one menu entry per effect");

// Pitch: one octave either way around the middle of the control, 0 -> -12, 0.5 -> 0, 1 -> +12
// semitones.
constexpr float kPitchRangeSemitones = 12.0f; // each way from the middle
constexpr float kSemitonesPerOctave = 12.0f;
constexpr float pitchSemitones (float value)
{
	return (value - 0.5f) * 2.0f * kPitchRangeSemitones;
}

// The window's size at 100 % (it zooms as a whole), and the display bytes of the oscilloscope
// ring the engine fills and the processor relays to the window.
constexpr int kEditorWidth = 500;
constexpr int kEditorHeight = 250;
constexpr int kScopeRingBytes = 16384;

// The entry of a display table that value v picks: row int(v * scale), or -1 off the table (the
// range is checked before the conversion to int).
inline int displayRow (double v, double scale, int rows)
{
	const double x = v * scale;
	return (x > -1.0 && x < rows) ? static_cast<int> (x) : -1;
}

struct ParamDesc
{
	int id;
	const char* title; // may hold one "%d" for the loop number
	ParamKind kind;
	bool isSwitch; // on at 0.5 and above; the engine counts a NaN as on
	bool automatable;
	bool isBypass;
	int32_t steps;
	int unit;
	double defaultValue;        // normalised value the host reads as default
	double startValue;          // normalised value the engine and the controller start with
	const char* const* entries; // list entries (List, ProgramList)
	int numEntries;
	double minPlain; // plain range of Range parameters
	double maxPlain;
	// Display strings picked by value: row int(v * displayScale) of `display`.
	const char* const* display;
	int numDisplay;
	double displayScale;
};

namespace paramdesc {

// An on/off list; isSwitch.
constexpr ParamDesc onOff (int id, const char* title, int unit, double start)
{
	return {id, title, ParamKind::List, true, true, false, 1, unit, start, start, kOffOnEntries, 2,
	        0,  1,     nullptr,         0,    0};
}
// A continuous value in [0, 1].
constexpr ParamDesc plain (int id, const char* title, int unit, double start)
{
	return {id, title, ParamKind::Plain, false, true, false, 0, unit, start, start, nullptr, 0,
	        0,  1,     nullptr,          0,     0};
}

} // namespace paramdesc

// Indexed by parameter ID.
constexpr ParamDesc kParams[kNumEngineParams] = {
    paramdesc::onOff (kParamLoop, "Loop%d", kUnitLoop1, 0.0),
    {kParamLoopSize, "Loop%d value", ParamKind::List, false, true, false, kNumLoopSizes - 1, kUnitLoop1,
     0.0, 0.0, kLoopSizeEntries, kNumLoopSizes, 0, kNumLoopSizes - 1, kLoopSizeDisplay, kNumLoopSizes,
     kLoopSizeScale},
    {kParamPitch, "Loop%d pitch", ParamKind::Range, false, true, false, 200, kUnitLoop1, 0.5, 0.5,
     nullptr, 0, -100, 100, nullptr, 0, 0},
    paramdesc::onOff (kParamReverse, "Loop%d reverse", kUnitLoop1, 0.0),
    paramdesc::onOff (kParamFxOn, "Loop%d FX", kUnitLoop1, 0.0),
    {kParamFxId, "Loop%d Fx Id", ParamKind::Plain, false, true, false, 0, kUnitRoot, 0.0, 0.0, nullptr,
     0, 0, 1, kEffectNames, kNumEffects, kEffectIndexScale},
    paramdesc::plain (kParamFxParam, "Loop%d param", kUnitLoop1, 0.5),
    paramdesc::plain (kParamDryWet, "Loop%d dry/wet", kUnitLoop1, 1.0),
    paramdesc::onOff (kParamFreePitch, "Loop%d freepitch", kUnitLoop1, 1.0),
    // The program list parameter: list and program change, not automatable; the engine ignores it.
    {kParamProgram, kProgramListTitle, ParamKind::ProgramList, false, false, false, 0, kUnitRoot, 0.0,
     0.0, kProgramEntries, 1, 0, 0, nullptr, 0, 0},
    // Bypass: a switch the processor acts on, published as the host's bypass.
    {kParamBypass, "Bypass", ParamKind::Plain, true, true, true, 1, kUnitRoot, 0.0, 0.0, nullptr, 0, 0,
     1, nullptr, 0, 0},
    // The editor's knob speed, only stored.
    paramdesc::plain (kParamKnobSpeed, "knob speed", kUnitRoot, 1.0),
    // The triplet grid of the recorder's loop-size track; not published.
    {kParamTriplet, "", ParamKind::Hidden, true, false, false, 0, kUnitRoot, 0.0, 0.0, nullptr, 0, 0, 1,
     nullptr, 0, 0},
    paramdesc::onOff (kParamFastSync, "fastsync", kUnitRoot, 1.0),
};

constexpr bool describedInIdOrder ()
{
	for (int id = 0; id < kNumEngineParams; ++id)
		if (kParams[id].id != id)
			return false;
	return true;
}
static_assert (describedInIdOrder (), "kParams is indexed by parameter ID");

// True for IDs of switch parameters (an ID outside the table is none).
constexpr bool isSwitchParam (int id)
{
	return id >= 0 && id < kNumEngineParams && kParams[id].isSwitch;
}

// The order in which the controller adds the parameters, which is the index order the host
// sees: dry/wet before param, the program parameter and the bypass last. The hidden triplet
// switch is not among them.
constexpr int kHostParamOrder[] = {kParamLoop,      kParamLoopSize,  kParamPitch,    kParamReverse,
                                   kParamFxOn,      kParamFxId,      kParamDryWet,   kParamFxParam,
                                   kParamFreePitch, kParamKnobSpeed, kParamFastSync, kParamProgram,
                                   kParamBypass};

} // namespace vamplet
