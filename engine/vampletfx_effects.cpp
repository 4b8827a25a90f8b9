// SPDX-License-Identifier: GPL-3.0-or-later
// VampletFX: the eight loop effects, the dry/wet mix against the plain loop, and the
// time-expansion grain clock that runs under every playing loop.
//
// Per loop sample, with p = "param" and w = dry/wet of the loop in play:
//   effect pair = fx[fxId](loop pair, p)
//   out = loop * (1 - w) [single precision] + effect * w [double]
// The grain clock moves the time-expansion read position on by 1000 samples of loop per grain
// and then steps it back by 500, so TimeExpand plays the material at half pace, unchanged pitch,
// with 50-tick fades at the grain boundaries.
#include "engine/vampletfx.h"

#include <algorithm>
#include <cmath>

namespace vamplet {

namespace {
// Truncation to an index that stays defined for any double (NaN gives 0).
inline int32_t toIndex(double v) {
  if (!(v == v)) return 0;
  return static_cast<int32_t>(std::clamp(v, -2.0e9, 2.0e9));
}

constexpr uint64_t kAutopanFallback = static_cast<uint64_t>(kDefaultSamplesPerBeat);

// Grain clock: a grain is 1000 ticks (samples at speed 1) with 50-tick fades at both ends; each
// new grain starts 500 samples behind where the last one ended.
constexpr double kGrainTicks = 1000.0;
constexpr double kGrainFadeTicks = 50.0;
constexpr double kGrainStepBack = 500.0;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Set-up

void VampletFX::resumeEffects(int32_t rate) {
  gate.setSampleRate(rate);
  // The high-pass controls glide slowly enough that a turned knob does not zip; both restart
  // from 0.
  cutoffSmoother.init(60.0f, static_cast<float>(rate));
  resonanceSmoother.init(80.0f, static_cast<float>(rate));
}

void VampletFX::resumeEffectBlocks(double rate) {
  reverb.mute();
  delay.setSampleRate(rate);
}

void VampletFX::resetEffectMemory() {
  // The reverb's memory is frozen while no loop plays; muted here it cannot return as a ghost.
  // The delay is switched off: the first delay sample of the new loop switches it on again
  // with empty lines.
  reverb.mute();
  delay.setActive(false);
  gate.stopGlide();
}

uint64_t VampletFX::setAutopanRate(double value) {
  const double scaled = value * kAutopanScale;
  if (!(scaled > -1.0 && scaled < countOf(kAutopanPeriods))) return kAutopanFallback;
  const double period = kAutopanPeriods[static_cast<int>(scaled)].beats() * beatLength;
  // At least one sample: the counter is taken modulo the period.
  if (!(period >= 1.0)) return 1;
  return static_cast<uint64_t>(std::min(period, 1.0e18));
}

// ---------------------------------------------------------------------------------------------
// Grain clock

void VampletFX::runGrainClock(double speed) {
  // Window: fade in over the first 50 ticks, out over the last 50, hold in between.
  const double t = grainTick;
  if (t <= kGrainFadeTicks)
    grainWindow = t / kGrainFadeTicks;
  else if (t >= kGrainTicks - kGrainFadeTicks)
    grainWindow = std::fabs(t - kGrainTicks) / kGrainFadeTicks;

  // Keep the read position inside the loop, and inside the two bars the loop buffer can hold
  // beyond the loop start.
  if (playDirection < 0) {
    if (loopStart >= grainPosition) grainPosition = loopEnd - 1.0;
  } else if (grainPosition >= loopEnd - 1.0) {
    grainPosition = loopStart;
  }
  // Two bars of whole samples, 2 floor(4 b), is at least 8 b - 2: the cheap test comes first.
  if (!(grainPosition >= 0.0) ||
      (grainPosition >= 8.0 * beatLength - 2.0 && grainPosition >= 2.0 * std::floor(4.0 * beatLength)))
    grainPosition = 0.0;

  grainTick += speed;
  if (grainTick >= kGrainTicks) {
    grainPosition -= playDirection * kGrainStepBack;
    if (grainPosition < 0.0) grainPosition += currentLength;
    if (grainPosition > currentLength) grainPosition -= currentLength;
    grainTick = 0.0;
  }
}

// ---------------------------------------------------------------------------------------------
// Effect stage

void VampletFX::applyLoopEffect(double& left, double& right, double plainLeft, double plainRight,
                                double& speed) {
  if (!currentLoop) return;
  // Control values of this sample, or an enabled automation track's in their place.
  const float p = automatedParam(currentLoop->param);
  const float w = automatedDryWet(currentLoop->dryWet);

  switch (currentLoop->fxId) {
    case kFxGate: {
      const double gain = gate.process(playPosition, LoopGate::threshold(p, currentLength, beatLength));
      left *= gain;
      right *= gain;
      break;
    }

    case kFxBitReducer: {
      speed = BitReducer::playbackSpeed(speed);
      const int32_t held = bitReducer.process(toIndex(playPosition), BitReducer::holdLength(p),
                                              std::max(loopBufferLength - 1, 0));
      left = loopBuffer[0][held];
      right = loopBuffer[1][held];
      break;
    }

    case kFxAutopan: {
      if (numOutputChannels < 2) break;  // nothing to pan on one channel
      // The period follows "param" and the tempo; worked out again only when either moved.
      if (!(p == autopanPeriodParam && beatLength == autopanPeriodBeat)) {
        autopanPeriod = setAutopanRate(p);
        autopanPeriodParam = p;
        autopanPeriodBeat = beatLength;
      }
      autopan.configure(autopanPeriod, sampleRate);
      autopan.process(left, right);
      break;
    }

    case kFxHipass: {
      const float x = 0.75f * p;
      const float cutoffTarget = x < 0.1f ? 0.01f : (x > 1.0f ? 1.0f : x * x);
      const float resonanceTarget = p < 0.25f ? 8.0f * p * p + 0.25f : 0.75f * (1.0f - p);
      const float cutoff = cutoffSmoother.process(cutoffTarget);
      const float resonance = std::clamp(resonanceSmoother.process(resonanceTarget), 0.1f, 1.0f);
      const float l = hipassLeft.work(static_cast<float>(left), cutoff, resonance, 2);
      const float r = hipassRight.work(static_cast<float>(right), cutoff, resonance, 2);
      // One bad sample must not leave the filters' memory poisoned for good.
      if (!std::isfinite(l) || !std::isfinite(r)) {
        hipassLeft.clear_filter();
        hipassRight.clear_filter();
      }
      left = l;
      right = r;
      break;
    }

    case kFxPhaser: {
      phaser.setParam(p);
      float l = static_cast<float>(left);
      float r = static_cast<float>(right);
      phaser.process(l, r);
      left = l;
      right = r;
      break;
    }

    case kFxTimeExpand: {
      const int32_t j = std::clamp<int32_t>(toIndex(grainPosition), 0, std::max(loopBufferLength - 1, 0));
      left = loopBuffer[0][j] * grainWindow;
      right = loopBuffer[1][j] * grainWindow;
      break;
    }

    case kFxReverb: {
      reverb.setroomsize(p);
      float l = static_cast<float>(left);
      float r = static_cast<float>(right);
      reverb.process(l, r);
      // One bad sample must not leave the reverb's memories poisoned for good.
      if (!std::isfinite(l) || !std::isfinite(r)) reverb.mute();
      left = l;
      right = r;
      break;
    }

    case kFxDelay:
      // Deactivated on the dry path and whenever the effect is left, so it starts afresh here.
      if (!delay.isActive()) delay.setActive(true);
      delay.setTimeF(p);
      delay.process3(left, right);
      // One bad sample must not leave the lines poisoned for good: switching off and on again
      // empties the lines and their filters.
      if (!std::isfinite(left) || !std::isfinite(right)) {
        delay.setActive(false);
        delay.setActive(true);
      }
      break;

    default:
      break;  // no such effect: the loop pair goes to the mix unchanged
  }

  // Dry/wet against the plain loop: the loop term in single precision, the effect term in double.
  const float dry = 1.0f - w;
  left = static_cast<double>(static_cast<float>(plainLeft) * dry) + left * static_cast<double>(w);
  right = static_cast<double>(static_cast<float>(plainRight) * dry) + right * static_cast<double>(w);
}

}  // namespace vamplet
