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
constexpr uint64_t kAutopanFallback = static_cast<uint64_t> (kDefaultSamplesPerBeat);

// High-pass mapping of "param" p to the filter's normalised controls: the cutoff follows
// (0.75 p)^2, held to [0.01, 1] (0.01 below 0.75 p = 0.1); the resonance rises along
// 8 p^2 + 0.25 up to p = 0.25, then falls along 0.75 (1 - p).
constexpr float kHipassCutoffScale = 0.75f;
constexpr float kHipassCutoffKnee = 0.1f;
constexpr float kHipassLowestCutoff = 0.01f;
constexpr float kHipassResonanceKnee = 0.25f;
constexpr float kHipassResonanceCurve = 8.0f;
constexpr float kHipassResonanceFloor = 0.25f;
constexpr float kHipassResonanceFall = 0.75f;

} // namespace

// ---------------------------------------------------------------------------------------------
// Set-up

void VampletFX::resumeEffects (int32_t rate)
{
	gate.setSampleRate (rate);
	initHipassSmoothers (static_cast<float> (rate));
	paramGlide.setTime (ControlGlide::kDefaultMs, rate);
	dryWetGlide.setTime (ControlGlide::kDefaultMs, rate);
}

void VampletFX::initHipassSmoothers (float rate)
{
	// The high-pass controls glide slowly enough that a turned knob does not zip; both restart
	// from 0.
	cutoffSmoother.init (60.0f, rate);
	resonanceSmoother.init (80.0f, rate);
}

void VampletFX::resumeEffectBlocks (double rate)
{
	reverb.mute ();
	delay.setSampleRate (rate);
}

void VampletFX::resetEffectMemory ()
{
	// The reverb's memory is frozen while no loop plays; muted here it cannot return as a ghost.
	// The delay is switched off: the first delay sample of the new loop switches it on again
	// with empty lines. The filters, the phaser's stages and sweep, the held sample, the gate
	// and the panner start as activation leaves them.
	reverb.mute ();
	delay.setActive (false);
	gate.reset ();
	bitReducer.reset ();
	autopan.reset ();
	phaser.reset ();
	hipassLeft.reset ();
	hipassRight.reset ();
	initHipassSmoothers (static_cast<float> (gate.rate ()));
	snapControlGlides ();
}

void VampletFX::snapControlGlides ()
{
	if (!currentLoop)
		return;
	paramGlide.snap (automatedParam (currentLoop->param));
	dryWetGlide.snap (automatedDryWet (currentLoop->dryWet));
}

uint64_t VampletFX::setAutopanRate (double value) const
{
	const double scaled = value * kAutopanScale;
	if (!(scaled > -1.0 && scaled < countOf (kAutopanPeriods)))
		return kAutopanFallback;
	const double period = kAutopanPeriods[static_cast<int> (scaled)].beats () * beatLength;
	// At least one sample: the counter is taken modulo the period.
	if (!(period >= 1.0))
		return 1;
	return static_cast<uint64_t> (std::min (period, 1.0e18));
}

// ---------------------------------------------------------------------------------------------
// Effect stage

void VampletFX::applyLoopEffect (LoopSpan& span, int count)
{
	// Control values of this span, or an enabled automation track's in their place; the effect
	// number, the loop length and the tempo stay as they are within a span. A control that moved
	// glides to its new value sample by sample where a step would be heard: in the mix and in the
	// phaser's depth.
	const float paramTarget = automatedParam (currentLoop->param);
	const float dryWetTarget = automatedDryWet (currentLoop->dryWet);
	const bool paramGlides = paramGlide.gliding (paramTarget);
	float paramAt[kSpanLength];
	if (paramGlides)
		for (int k = 0; k < count; ++k)
			paramAt[k] = paramGlide.next (paramTarget);
	// The effects other than the phaser glide on their own (the gate, the high-pass) or take "param"
	// as a setting (a period, a hold length, a room size, a delay time).
	const float p = paramTarget;
	double* const left = span.left;
	double* const right = span.right;

	switch (currentLoop->fxId)
	{
		case kEffectGate:
		{
			const double threshold = LoopGate::threshold (p, currentLength, beatLength);
			for (int k = 0; k < count; ++k)
			{
				const double gain = gate.process (span.position[k], threshold);
				left[k] *= gain;
				right[k] *= gain;
			}
			break;
		}

		case kEffectBitReducer: // the held samples were read with the loop
		case kEffectTimeExpand: // the grains were read with the loop
			break;

		case kEffectAutopan:
		{
			if (numOutputChannels < 2)
				break; // nothing to pan on one channel
			// The period follows "param" and the tempo; worked out again only when either moved.
			if (!(p == autopanPeriodParam && beatLength == autopanPeriodBeat))
			{
				autopanPeriod = setAutopanRate (p);
				autopanPeriodParam = p;
				autopanPeriodBeat = beatLength;
			}
			autopan.configure (autopanPeriod, sampleRate);
			for (int k = 0; k < count; ++k)
				autopan.process (left[k], right[k]);
			break;
		}

		case kEffectHipass:
		{
			const float x = kHipassCutoffScale * p;
			const float cutoffTarget =
			    x < kHipassCutoffKnee ? kHipassLowestCutoff : (x > 1.0f ? 1.0f : x * x);
			const float resonanceTarget = p < kHipassResonanceKnee
			                                  ? kHipassResonanceCurve * p * p + kHipassResonanceFloor
			                                  : kHipassResonanceFall * (1.0f - p);
			for (int k = 0; k < count; ++k)
			{
				const float cutoff = cutoffSmoother.process (cutoffTarget);
				const float resonance =
				    std::clamp (resonanceSmoother.process (resonanceTarget), 0.1f, 1.0f);
				const float l = hipassLeft.work (static_cast<float> (left[k]), cutoff, resonance, 2);
				const float r = hipassRight.work (static_cast<float> (right[k]), cutoff, resonance, 2);
				// One bad sample must not leave the filters' memory poisoned for good.
				if (!std::isfinite (l) || !std::isfinite (r))
				{
					hipassLeft.clear_filter ();
					hipassRight.clear_filter ();
				}
				left[k] = l;
				right[k] = r;
			}
			break;
		}

		case kEffectPhaser:
		{
			phaser.setParam (p);
			for (int k = 0; k < count; ++k)
			{
				if (paramGlides)
					phaser.setParam (paramAt[k]);
				float l = static_cast<float> (left[k]);
				float r = static_cast<float> (right[k]);
				phaser.process (l, r);
				left[k] = l;
				right[k] = r;
			}
			break;
		}

		case kEffectReverb:
		{
			reverb.setroomsize (p);
			for (int k = 0; k < count; ++k)
			{
				float l = static_cast<float> (left[k]);
				float r = static_cast<float> (right[k]);
				reverb.process (l, r);
				// One bad sample must not leave the reverb's memories poisoned for good.
				if (!std::isfinite (l) || !std::isfinite (r))
					reverb.mute ();
				left[k] = l;
				right[k] = r;
			}
			break;
		}

		case kEffectDelay:
			for (int k = 0; k < count; ++k)
			{
				// Deactivated on the dry path and whenever the effect is left, so it starts afresh here.
				if (!delay.isActive ())
					delay.setActive (true);
				delay.setTimeF (p);
				delay.process3 (left[k], right[k]);
				// One bad sample must not leave the lines poisoned for good: switching off and on again
				// empties the lines and their filters.
				if (!std::isfinite (left[k]) || !std::isfinite (right[k]))
				{
					delay.setActive (false);
					delay.setActive (true);
				}
			}
			break;

		default:
			break; // no such effect: the loop pair goes to the mix unchanged
	}

	// Dry/wet against the plain loop: the loop term in single precision, the effect term in double.
	auto mix = [&] (int k, float w) {
		const float dry = 1.0f - w;
		const double wet = static_cast<double> (w);
		left[k] = static_cast<double> (static_cast<float> (span.plainLeft[k]) * dry) + left[k] * wet;
		right[k] = static_cast<double> (static_cast<float> (span.plainRight[k]) * dry) + right[k] * wet;
	};
	if (dryWetGlide.gliding (dryWetTarget))
		for (int k = 0; k < count; ++k)
			mix (k, dryWetGlide.next (dryWetTarget));
	else
		for (int k = 0; k < count; ++k)
			mix (k, dryWetTarget);
}

} // namespace vamplet
