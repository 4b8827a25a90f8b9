// SPDX-License-Identifier: GPL-3.0-or-later
// The one palette every picture takes its colours from: graphite surfaces, light-grey
// engraving, amber for values and lit states, green for the settings panel's confirm lamps.
#pragma once

#include "canvas.h"

namespace vamplet::art::theme {

constexpr Rgba kPanelTop = hex (0x2c3036);
constexpr Rgba kPanelBottom = hex (0x1b1d21);
constexpr Rgba kHeader = hex (0x141619);
constexpr Rgba kHairlineLight = hex (0xffffff, 0.07);
constexpr Rgba kHairlineDark = hex (0x000000, 0.55);
constexpr Rgba kWell = hex (0x111316);

constexpr Rgba kEngraving = hex (0xd3d7dd);    // labels on the panel
constexpr Rgba kEngravingDim = hex (0x80868f); // scale marks, secondary captions
constexpr Rgba kReadoutPlate = hex (0xd8dccd); // behind the black read-out text

constexpr Rgba kAccent = hex (0xffa92e);
constexpr Rgba kAccentDim = hex (0x4a3315);
constexpr Rgba kAccentGlow = hex (0xffa92e, 0.35);
constexpr Rgba kGreen = hex (0x3ee08a);
constexpr Rgba kGreenGlow = hex (0x3ee08a, 0.4);

constexpr Rgba kTrack = hex (0x0d0e10);
constexpr Rgba kInactiveArc = hex (0x5d636c);

constexpr Rgba kCapTop = hex (0x5b616a);
constexpr Rgba kCapBottom = hex (0x24272c);
constexpr Rgba kFaceTop = hex (0x434850);
constexpr Rgba kFaceBottom = hex (0x2a2d33);
constexpr Rgba kPointer = hex (0xf4f5f7);

} // namespace vamplet::art::theme
