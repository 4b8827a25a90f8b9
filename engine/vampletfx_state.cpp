// SPDX-License-Identifier: GPL-3.0-or-later
// VampletFX: construction, activation, parameter mapping and the state chunk.
#include "engine/vampletfx.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vamplet {

namespace {
// The effect number of a value: 7 v in single precision, truncated, so v = k/7 selects effect k.
int effectNumber (float value)
{
	return static_cast<int> (static_cast<float> (kEffectIndexScale) * value);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Life cycle

void VampletFX::FreeDeleter::operator() (void* p) const
{
	std::free (p);
}

VampletFX::VampletFX ()
{
	// Members take their defaults from the class definition.
	// The loop effects are built as members (the gate for 44.1 kHz).
	setAutomationDefaults (); // the step tracks' default values
}

VampletFX::~VampletFX () = default;

int32_t VampletFX::bufferLengthFor (double rate)
{
	const double usable = (std::isfinite (rate) && rate > 0.0) ? std::max (rate, kSmallestBufferRate)
	                                                           : kFallbackBufferRate;
	// One bar of four beats, plus the two samples that keep such a loop below the capture
	// length - 1 the loop fitting asks for.
	const double bar = std::ceil (4.0 * 60.0 * usable / kSlowestWholeLoopTempo) + 2.0;
	return static_cast<int32_t> (std::min (bar, static_cast<double> (kBufferLength)));
}

// Two channels of `wanted` floats in one block, made when missing or of another length, keeping
// the samples held as far as they fit. Every page is written here, at activation: a page first
// touched on the audio thread is a page fault there. False (old buffers kept) when nothing was
// made.
bool VampletFX::allocateStereo (std::unique_ptr<float, FreeDeleter>& storage, float* (&channels)[2],
                                int32_t& length, int32_t wanted)
{
	if (storage && length == wanted)
		return false;
	const size_t samples = static_cast<size_t> (wanted);
	std::unique_ptr<float, FreeDeleter> fresh (
	    static_cast<float*> (std::calloc (2 * samples, sizeof (float))));
	if (!fresh)
		return false;
	// calloc's zero pages arrive lazily; a volatile write per page makes each one resident.
	volatile float* pages = fresh.get ();
	constexpr size_t kPageFloats = 4096 / sizeof (float);
	for (size_t i = 0; i < 2 * samples; i += kPageFloats)
		pages[i] = 0.0f;
	if (storage)
	{
		const size_t keep = static_cast<size_t> (std::min (length, wanted)) * sizeof (float);
		std::memcpy (fresh.get (), channels[0], keep);
		std::memcpy (fresh.get () + samples, channels[1], keep);
	}
	storage = std::move (fresh);
	length = wanted;
	channels[0] = storage.get ();
	channels[1] = storage.get () + samples;
	return true;
}

void VampletFX::resume (double rate, int maxBlockSize)
{
	blockSize = maxBlockSize;
	sampleRate = rate;
	// The crossfaders follow the rate (a rate that is no usable number leaves them idle).
	const int fadeRate =
	    (std::isfinite (rate) && rate > 0.0 && rate < 1.0e7) ? static_cast<int> (rate) : 0;
	for (Crossfader2* fade : {&stopFade, &startFade, &wrapFade, &transportStopFade,
	                          &transportStartFade, &changeFade, &sourceFade})
		fade->setSamplerate (fadeRate);
	resumeEffects (fadeRate); // the gate and the high-pass smoothers
	sequencer.updateTempo (tempo, rate);

	// Capture and loop buffers: sized for the rate and made resident now; kept with their
	// contents while the size stays, and the positions into them held inside a new size.
	const int32_t wanted = bufferLengthFor (rate);
	allocateStereo (captureStorage, captureBuffer, captureLength, wanted);
	allocateStereo (loopStorage, loopBuffer, loopBufferLength, wanted);
	if (captureWriteIndex >= captureLength)
		captureWriteIndex = 0;
	if (recordIndex >= loopBufferLength - 1)
	{
		recording = false;
		recordIndex = std::max (loopBufferLength - 1, 0);
	}

	// Conversion buffers: two channels each way (the engine serves at most two), replaced only
	// when the block size changes. The new block is allocated before the old one is released.
	const int32_t length = std::max<int32_t> (maxBlockSize, 1);
	if (!conversionStorage || length != conversionLength)
	{
		std::unique_ptr<double[]> fresh (new double[4 * static_cast<size_t> (length)]());
		conversionStorage = std::move (fresh);
		conversionLength = length;
		double* base = conversionStorage.get ();
		floatInputBuffers[0] = base;
		floatInputBuffers[1] = base + length;
		floatOutputBuffers[0] = base + 2 * static_cast<size_t> (length);
		floatOutputBuffers[1] = base + 3 * static_cast<size_t> (length);
	}
	resumeEffectBlocks (rate); // reverb muted, delay given the rate
}

void VampletFX::suspend ()
{
}

void VampletFX::setSampleRate (double rate)
{
	if (rate != sampleRate)
		resume (rate, blockSize);
}

void VampletFX::setBlockSize (int size)
{
	if (size != blockSize)
		resume (sampleRate, size);
}

// ---------------------------------------------------------------------------------------------
// Parameters

void VampletFX::setParameter (int id, double value)
{
	if (id < 0 || id >= kNumEngineParams || id == kParamProgram)
		return;
	if (std::isnan (value))
	{
		if (!isSwitchParam (id))
			return;  // a continuous control keeps its value
		value = 1.0; // a switch counts a NaN as on
	}
	else
	{
		value = std::clamp (value, 0.0, 1.0);
	}

	switch (id)
	{
		case kParamLoop:
			handleLoop (id, static_cast<float> (value));
			break;
		case kParamLoopSize:
			handleValue (id, value);
			break;
		case kParamPitch:
			handlePitch (id, static_cast<float> (value));
			break;
		case kParamReverse:
			handleReverse (id, static_cast<float> (value));
			break;
		case kParamFxOn:
			handleFx (id, static_cast<float> (value));
			break;
		case kParamFxId:
			handleFxId (id, static_cast<float> (value));
			break;
		case kParamFxParam:
			handleParam (id, value);
			break;
		case kParamDryWet:
			handleDryWet (id, value);
			break;
		case kParamFreePitch:
			handleFreePitch (id, value);
			break;
		case kParamBypass:
			bypassValue = value;
			break;
		case kParamKnobSpeed:
			knobSpeed = static_cast<float> (value);
			break;
		case kParamTriplet:
		{
			const float grid = switchOn (value) ? 1.0f : 0.0f;
			if (grid != tripletGrid)
			{
				tripletGrid = grid;
				adjustLoopSize ();
				if (loopSounds (loopState))
				{
					changeWaiting = true;
					if (currentLoop)
						currentLength = currentLoop->length;
				}
			}
			break;
		}
		case kParamFastSync:
			fastSync = switchOn (value) ? 1.0f : 0.0f;
			break;
		default:
			break;
	}
}

double VampletFX::getParameter (int id) const
{
	switch (id)
	{
		case kParamLoop:
			return loopSwitchValue;
		case kParamLoopSize:
			return slot.sizeValue;
		case kParamPitch:
			return slot.pitchValue;
		case kParamReverse:
			return slot.reverse ? 1.0 : 0.0;
		case kParamFxOn:
			return slot.fxOn ? 1.0 : 0.0;
		case kParamFxId:
			return slot.fxIdValue;
		case kParamFxParam:
			return slot.param;
		case kParamDryWet:
			return slot.dryWet;
		case kParamFreePitch:
			return slot.freePitch;
		case kParamBypass:
			return bypassValue;
		case kParamKnobSpeed:
			return knobSpeed;
		case kParamTriplet:
			return tripletGrid;
		case kParamFastSync:
			return fastSync;
		default:
			return 0.0;
	}
}

void VampletFX::setSyncValue (Loop* loop, double value)
{
	if (!loop)
		return;
	const double scaled = value * kLoopSizeScale;
	// k = int(value * 5), truncated toward zero; anything off the table keeps the length.
	if (!(scaled > -1.0 && scaled < static_cast<double> (kNumLoopSizes)))
		return;
	const int k = static_cast<int> (scaled);
	loop->length = kLoopSizes[k].beats () * beatLength;
}

void VampletFX::adjustLoopSize ()
{
	setSyncValue (&slot, static_cast<double> (slot.sizeValue));
	lengthNeedsUpdate = false;
}

int32_t VampletFX::minimumLoopLength () const
{
	return wrapFade.size;
}

void VampletFX::handleValue (int, double value)
{
	const double oldLength = slot.length;
	slot.sizeValue = static_cast<float> (value);
	setSyncValue (&slot, value);
	if (currentLoop == &slot)
	{
		const double old = currentLength;
		currentLength = slot.length;
		if (currentLength != old && loopSounds (loopState))
			changeWaiting = true;
	}
	// A hand change that alters the loop length releases the loop-size track.
	if (slot.length != oldLength)
		releaseAutomationTrack (kTrackLoopSize);
}

void VampletFX::handlePitch (int, float value)
{
	const float oldPitch = slot.pitchValue;
	slot.pitchValue = value;
	slot.pitchRatio = pitchRatioFor (value);
	if (currentLoop == &slot)
		playSpeed = slot.pitchRatio;
	if (value != oldPitch)
		releaseAutomationTrack (kTrackPitch);
}

void VampletFX::handleReverse (int, float value)
{
	const bool reverse = switchOn (value);
	if (reverse == slot.reverse)
		return;
	slot.reverse = reverse;
	// Only a sounding loop takes the change on the next beat; a loop about to start, or the next
	// one, reads the slot itself.
	if (currentLoop == &slot && loopSounds (loopState))
		changeWaiting = true;
}

void VampletFX::handleFx (int, float value)
{
	const bool on = switchOn (value);
	if (on == slot.fxOn)
		return;
	// The delay starts afresh whenever the effect is chosen again.
	if (!on)
		delay.setActive (false);
	slot.fxOn = on;
	if (currentLoop == &slot)
		effectChanged ();
}

void VampletFX::handleFxId (int, float value)
{
	const int fx = effectNumber (value);
	if (fx == slot.fxId)
		return;
	if (fx != kEffectDelay)
		delay.setActive (false);
	slot.fxId = fx;
	slot.fxIdValue = value;
	if (currentLoop == &slot)
		effectChanged ();
}

void VampletFX::handleParam (int, double value)
{
	slot.param = static_cast<float> (value);
	releaseAutomationTrack (kTrackParam);
}

void VampletFX::handleDryWet (int, double value)
{
	slot.dryWet = static_cast<float> (value);
	releaseAutomationTrack (kTrackDryWet);
}

void VampletFX::handleFreePitch (int, double value)
{
	slot.freePitch = static_cast<float> (value);
}

// ---------------------------------------------------------------------------------------------
// State chunk

int32_t VampletFX::getChunk (void** data, bool)
{
	if (!data)
		return 0;
	double values[kNumEngineParams];
	for (int i = 0; i < kNumEngineParams; ++i)
		values[i] = getParameter (i);
	unsigned char bytes[kChunkBytes];
	writeChunk (values, bytes);
	void* block = std::malloc (kChunkBytes);
	*data = block;
	if (!block)
		return 0;
	std::memcpy (block, bytes, kChunkBytes);
	return kChunkBytes;
}

double VampletFX::storedParameter (int id, double value, double current)
{
	if (id < 0 || id >= kNumEngineParams || id == kParamProgram)
		return current;
	if (std::isnan (value))
	{
		if (!isSwitchParam (id))
			return current;
		value = 1.0;
	}
	else
	{
		value = std::clamp (value, 0.0, 1.0);
	}
	const float single = static_cast<float> (value);
	switch (id)
	{
		case kParamReverse:
		case kParamFxOn:
			return switchOn (single) ? 1.0 : 0.0; // their handlers take a float
		case kParamTriplet:
		case kParamFastSync:
			return switchOn (value) ? 1.0 : 0.0;
		case kParamFxId:
			// Only a new effect number stores the value (the number follows the stored value).
			return effectNumber (single) == effectNumber (static_cast<float> (current)) ? current
			                                                                            : single;
		case kParamBypass:
			return value;
		default:
			return single; // loop switch, size, pitch, param, dry/wet, free pitch, knob speed
	}
}

int32_t VampletFX::setChunk (void* data, int size, bool)
{
	if (!data || size < kChunkHeaderBytes)
		return 0;
	const auto* bytes = static_cast<const unsigned char*> (data);
	int32_t count = 0;
	std::memcpy (&count, bytes + 4, sizeof (count));
	// Only values wholly inside the block, and at most one per engine parameter.
	const int available = (size - kChunkHeaderBytes) / 8;
	const int n = std::min ({count, static_cast<int32_t> (kNumEngineParams), available});
	for (int i = 0; i < n; ++i)
	{
		double v = 0.0;
		std::memcpy (&v, bytes + kChunkHeaderBytes + 8 * i, sizeof (v));
		setParameter (i, v);
	}
	return 1;
}

void VampletFX::applyChunkValues (const double* values, int count)
{
	if (!values)
		return;
	const int n = std::clamp (count, 0, static_cast<int> (kNumEngineParams));
	for (int i = 0; i < n; ++i)
		setParameter (i, values[i]);
}

// ---------------------------------------------------------------------------------------------
// Oscilloscope ring, consumer side (UI thread)

int VampletFX::readScope (int8_t* dst, int capacity)
{
	if (!dst || capacity <= 0)
		return 0;
	const int32_t r = scopeReadIndex.load (std::memory_order_relaxed);
	const int32_t w = scopeWriteIndex.load (std::memory_order_acquire);
	const int available = (w - r + kScopeSize) % kScopeSize;
	const int n = std::min (available, capacity);
	const int first = std::min (n, kScopeSize - r);
	std::memcpy (dst, scopeBuffer + r, static_cast<size_t> (first));
	std::memcpy (dst + first, scopeBuffer, static_cast<size_t> (n - first));
	scopeReadIndex.store ((r + n) % kScopeSize, std::memory_order_release);
	return n;
}

int VampletFX::scopeSpace () const
{
	const int32_t w = scopeWriteIndex.load (std::memory_order_relaxed);
	const int32_t r = scopeReadIndex.load (std::memory_order_acquire);
	return (r - w - 1 + kScopeSize) % kScopeSize;
}

// ---------------------------------------------------------------------------------------------
// Read-only view

VampletFX::View VampletFX::view () const
{
	return View {loopState,
	             loopSounds (loopState),
	             changeWaiting,
	             transportPlaying,
	             tempo,
	             beatLength,
	             sampleRate,
	             playPosition,
	             playSpeed,
	             reverseActive,
	             currentLength,
	             loopEnd,
	             barPhase,
	             lengthNeedsUpdate,
	             recordFrom,
	             recordIndex,
	             captureValid,
	             captureWriteIndex,
	             captureLength,
	             loopBufferLength,
	             lastOutputLeft,
	             {captureBuffer[0], captureBuffer[1]},
	             {loopBuffer[0], loopBuffer[1]},
	             floatInputBuffers[0],
	             slot,
	             currentLoop == &slot,
	             automationValue,
	             grains,
	             gate,
	             phaser,
	             delay,
	             cutoffSmoother,
	             resonanceSmoother,
	             hipassLeft,
	             hipassRight,
	             wrapFade,
	             changeFade};
}

} // namespace vamplet
