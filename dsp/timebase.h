// SPDX-License-Identifier: GPL-3.0-or-later
// The time base the engine, its step tracks and the DSP blocks assume until the host says
// otherwise.
#pragma once

namespace vamplet {

// 44.1 kHz at 120 BPM: a beat (a quarter note) of 22 050 samples.
constexpr double kDefaultSampleRate = 44100.0;
constexpr double kDefaultTempo = 120.0;
constexpr double kDefaultSamplesPerBeat = kDefaultSampleRate * 60.0 / kDefaultTempo;

} // namespace vamplet
