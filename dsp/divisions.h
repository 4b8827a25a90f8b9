// SPDX-License-Identifier: GPL-3.0-or-later
//
// Musical divisions, defined once for every block that counts musical time.
// One convention throughout: a quarter note is one beat, and a bar is four
// beats (the grid takes every bar as 4/4, whatever the time signature).
//
// A division is a fraction of a beat kept as numerator and denominator, so
// thirds stay exact: beats() is num / den, and of(samplesPerBeat) multiplies
// first and divides last (samplesPerBeat * num / den), so a third of a beat
// in samples is samplesPerBeat / 3 to the last bit.
//
// Each table below is read through an index k = int(value * scale) of a
// normalised control value; the scale stands next to its table.
#pragma once

namespace vamplet {

struct Division
{
	int num;
	int den;

	constexpr double beats () const { return static_cast<double> (num) / den; }
	constexpr double of (double samplesPerBeat) const { return samplesPerBeat * num / den; }
};

constexpr int kBeatsPerBar = 4;

// Note values in beats.
namespace note {
constexpr Division whole {4, 1}; // one bar
constexpr Division half {2, 1};
constexpr Division quarter {1, 1};
constexpr Division eighth {1, 2};
constexpr Division sixteenth {1, 4};
constexpr Division thirtySecond {1, 8};
constexpr Division sixtyFourth {1, 16};
constexpr Division hundredTwentyEighth {1, 32};
constexpr Division halfTriplet {4, 3};
constexpr Division quarterTriplet {2, 3};
constexpr Division eighthTriplet {1, 3};
constexpr Division sixteenthTriplet {1, 6};
} // namespace note

template <typename T, int N>
constexpr int countOf (const T (&)[N])
{
	return N;
}

// Loop sizes, k = int(v * kLoopSizeScale): one bar, then halving down to a
// thirty-second note (1/32 of a bar).
constexpr Division kLoopSizes[] = {note::whole,  note::half,      note::quarter,
                                   note::eighth, note::sixteenth, note::thirtySecond};
constexpr int kNumLoopSizes = countOf (kLoopSizes);
constexpr double kLoopSizeScale = kNumLoopSizes - 1;

// The automation recorder's loop-size track: k = int(v * 12) on the triplet
// grid, int(v * 8) on the straight one. Values past the last entry give the
// shortest size, a 128th note (a thirty-second of a beat); values below zero a bar.
constexpr Division kRecorderTripletSizes[] = {
    note::whole,         note::half,           note::halfTriplet,
    note::quarter,       note::quarterTriplet, note::eighth,
    note::eighthTriplet, note::sixteenth,      note::sixteenthTriplet,
    note::thirtySecond,  note::sixtyFourth};
constexpr double kRecorderTripletScale = 12.0;
constexpr Division kRecorderStraightSizes[] = {note::whole,      note::half,      note::quarter,
                                               note::eighth,     note::sixteenth, note::thirtySecond,
                                               note::sixtyFourth};
constexpr double kRecorderStraightScale = 8.0;
constexpr Division kRecorderShortestSize = note::hundredTwentyEighth;

// Autopan periods, k = int(p * 4): two beats (half a bar) down to a
// thirty-second note in halving steps.
constexpr Division kAutopanPeriods[] = {note::half, note::quarter, note::eighth, note::sixteenth,
                                        note::thirtySecond};
constexpr double kAutopanScale = 4.0;

// Synced delay times, k = int(v * 10): eleven steps from a 128th note to a
// bar, with the three triplets between them.
constexpr Division kDelaySteps[] = {
    note::hundredTwentyEighth, note::sixtyFourth, note::thirtySecond,   note::sixteenth,
    note::eighthTriplet,       note::eighth,      note::quarterTriplet, note::quarter,
    note::halfTriplet,         note::half,        note::whole};
constexpr double kDelayStepScale = 10.0;

} // namespace vamplet
