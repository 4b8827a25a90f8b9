// SPDX-License-Identifier: GPL-3.0-or-later
// The loop's life: the states a loop goes through and what moves it from one to the next. The
// transitions themselves, each with the crossfade that covers the jump it makes in the output,
// live together in vampletfx_life.cpp; nothing else changes the state or starts a fade.
//
//   Idle ──switch on──▶ Armed ──beat (or fast sync)──▶ Live ──loop recorded──▶ Looping
//    ▲                    │                             │                       │
//    │                 switch off                   switch off              switch off
//    │                    ▼                             ▼                       ▼
//    └──────beat──────── Idle                        Stopping ◀────────────────┘
//                                                       │ switch on: back to Live/Looping
//
// Transport stop: any state → Armed when the switch is on (the loop restarts with the
// transport), else Idle. Transport start with the switch on: Armed → Live at the transport's
// position. A change of length, direction, pitch or effect waits for the next beat (a re-take in
// phase with the grid); a relocation or tempo change re-phases the playing loop.
#pragma once

#include <cstdint>

namespace vamplet {

enum class LoopState : uint8_t
{
	kIdle,     // the input plays; nothing waits
	kArmed,    // switched on: the loop starts at the next beat (or with the transport)
	kLive,     // started, but the loop buffer does not hold the whole loop yet: where the play
	           // head would read what is not recorded, the live input is heard instead
	kLooping,  // the whole loop is recorded and plays over and over
	kStopping, // switched off: the loop plays on until the next beat
};

// True while the loop, not the dry input, makes the output.
constexpr bool loopSounds (LoopState s)
{
	return s == LoopState::kLive || s == LoopState::kLooping || s == LoopState::kStopping;
}

const char* loopStateName (LoopState s);

} // namespace vamplet
