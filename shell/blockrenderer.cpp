// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/blockrenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace vamplet {

namespace {

size_t sampleBytes (const AudioBlock& b)
{
	return b.wide ? sizeof (double) : sizeof (float);
}

bool busPresent (int32_t channels, void* const* buffers)
{
	if (channels <= 0 || !buffers)
		return false;
	for (int32_t c = 0; c < channels; ++c)
		if (!buffers[c])
			return false;
	return true;
}

bool hasInput (const AudioBlock& b)
{
	return busPresent (b.inChannels, b.in);
}

bool hasOutput (const AudioBlock& b)
{
	return busPresent (b.outChannels, b.out);
}

template <typename Sample>
Sample* channel (void* const* buffers, int32_t c)
{
	return static_cast<Sample*> (buffers[c]);
}

// The input channel that bypass copies to output channel c, or -1 for silence.
int32_t bypassSource (const AudioBlock& b, int32_t c)
{
	const int32_t inChannels = hasInput (b) ? b.inChannels : 0;
	if (inChannels <= 0)
		return -1;
	return b.outChannels <= inChannels ? c : 0;
}

} // namespace

BlockRenderer::BlockRenderer () : fx (std::make_unique<VampletFX> ())
{
	publishEngineValues ();
}

BlockRenderer::~BlockRenderer () = default;

void BlockRenderer::activate (double sampleRate, int32_t maxBlock)
{
	maxBlock = std::max<int32_t> (1, maxBlock);
	if (silenceLength () != maxBlock)
	{
		silence32.assign (static_cast<size_t> (maxBlock), 0.0f);
		silence64.assign (static_cast<size_t> (maxBlock), 0.0);
	}
	fx->resume (sampleRate, maxBlock);
	if (events.size () != static_cast<size_t> (kEventCapacity))
		events.resize (static_cast<size_t> (kEventCapacity));
	applyRestoredState ();
	// The bypass fade takes the engine's fade length at this rate.
	const bool rateUsable = std::isfinite (sampleRate) && sampleRate > 0.0 && sampleRate < 1.0e7;
	bypassFade.setSamplerate (rateUsable ? int (sampleRate) : 0);
	const size_t fade = static_cast<size_t> (std::max (bypassFade.size, 0));
	if (dryLeft.size () != fade)
	{
		dryLeft.assign (fade, 0.0f);
		dryRight.assign (fade, 0.0f);
	}
	bypassKnown = false;
}

void BlockRenderer::deactivate ()
{
	fx->suspend ();
}

//------------------------------------------------------------------------
// State
//------------------------------------------------------------------------

void BlockRenderer::saveState (unsigned char (&chunk)[kChunkBytes])
{
	// The values the audio thread last left the engine with, and over them a restore it has not
	// applied yet, as the engine will keep it.
	double values[kNumEngineParams];
	restoreMailbox.inspect ([&] (const double* waiting, int count) {
		engineValues.read (values);
		for (int id = 0; id < count; ++id)
			values[id] = VampletFX::storedParameter (id, waiting[id], values[id]);
	});
	writeChunk (values, chunk);
}

bool BlockRenderer::restoreState (const void* bytes, int32_t size)
{
	double values[kNumEngineParams];
	int count = 0;
	if (!parseChunk (bytes, size, values, &count))
		return false;
	restoreMailbox.post (values, count);
	return true;
}

void BlockRenderer::applyRestoredState ()
{
	double values[kNumEngineParams];
	if (int count = restoreMailbox.beginTake (values))
	{
		fx->applyChunkValues (values, count);
		publishEngineValues ();
		restoreMailbox.endTake ();
	}
}

// Audio thread (or the main thread while no block is processed).
void BlockRenderer::publishEngineValues ()
{
	double values[kNumEngineParams];
	for (int id = 0; id < kNumEngineParams; ++id)
		values[id] = fx->getParameter (id);
	engineValues.publish (values);
}

//------------------------------------------------------------------------
// Audio thread
//------------------------------------------------------------------------

void BlockRenderer::beginBlock (const HostTimeInfo* time, int32_t numSamples)
{
	haveTime = time != nullptr;
	if (time)
	{
		blockStartTime = *time;
		fx->setHostTime (blockStartTime);
	}
	applyRestoredState ();
	fx->startProcessMIDI ();
	blockSamples = std::max<int32_t> (numSamples, 0);
	eventCount = 0;
	eventOrder = 0;
	learned = -1;
}

void BlockRenderer::add (BlockEvent e)
{
	e.offset = std::clamp<int32_t> (e.offset, 0, blockSamples);
	e.order = eventOrder++;
	if (eventCount < static_cast<int32_t> (events.size ()))
		events[static_cast<size_t> (eventCount++)] = e;
	else
		applyEvent (e); // no room left: at the block's start
}

void BlockRenderer::addParameter (int32_t offset, int32_t id, double value)
{
	add ({offset, 0, BlockEvent::kParameter, id, value});
}

void BlockRenderer::addNoteOn (int32_t offset, int32_t pitch, int32_t velocity)
{
	add ({offset, 0, BlockEvent::kNoteOn, pitch, static_cast<double> (velocity)});
}

void BlockRenderer::addNoteOff (int32_t offset, int32_t pitch, int32_t velocity)
{
	add ({offset, 0, BlockEvent::kNoteOff, pitch, static_cast<double> (velocity)});
}

void BlockRenderer::applyEvent (const BlockEvent& e)
{
	switch (e.kind)
	{
		case BlockEvent::kParameter:
			fx->setParameter (e.id, e.value);
			break;
		case BlockEvent::kNoteOn:
		{
			const bool wasLearning = fx->learning ();
			fx->noteOn (e.id, static_cast<int> (e.value), e.offset);
			if (wasLearning && !fx->learning ())
				learned = e.id;
			break;
		}
		case BlockEvent::kNoteOff:
			fx->noteOff (e.id, static_cast<int> (e.value), e.offset);
			break;
	}
}

void BlockRenderer::render (const AudioBlock& block)
{
	// By sample, then as the host listed them (std::sort allocates nothing).
	std::sort (events.begin (), events.begin () + eventCount,
	           [] (const BlockEvent& a, const BlockEvent& b) {
		           return a.offset != b.offset ? a.offset < b.offset : a.order < b.order;
	           });
	const int32_t n = block.numSamples;
	int32_t next = 0;
	auto applyUpTo = [&] (int32_t offset) {
		while (next < eventCount && events[static_cast<size_t> (next)].offset <= offset)
			applyEvent (events[static_cast<size_t> (next++)]);
	};

	if (n <= 0 || silenceLength () <= 0)
	{
		// A block of no samples still hands the transport values to the engine; before activation
		// there is nothing to render with.
		applyUpTo (std::numeric_limits<int32_t>::max ());
		if (n == 0)
			fx->process (nullptr, nullptr, 0);
		else if (n > 0 && hasOutput (block))
			clearOutputs (block);
	}
	else
	{
		for (int32_t from = 0; from < n;)
		{
			applyUpTo (from);
			const int32_t to = next < eventCount ? std::min (events[static_cast<size_t> (next)].offset, n) : n;
			renderSpan (block, from, to - from);
			from = to;
		}
		applyUpTo (std::numeric_limits<int32_t>::max ()); // at the block's end: from the next block on
	}
	fx->endProcessMIDI ();
	publishEngineValues (); // for a state save
}

void BlockRenderer::timeInfoAt (int32_t offset)
{
	if (!haveTime)
		return;
	HostTimeInfo t = blockStartTime;
	// As a host that had sent a block starting here would describe it: the song position runs
	// on only while playing, and the host's cycle wraps back to its start once the position
	// reaches its end.
	const bool rateUsable = std::isfinite (t.sampleRate) && t.sampleRate > 0.0;
	if (offset > 0 && t.playing)
	{
		t.samplePos += offset;
		if (t.ppqPosValid && rateUsable && std::isfinite (t.tempo) && t.tempo > 0.0)
		{
			t.ppqPos += offset * t.tempo / (60.0 * t.sampleRate);
			const double cycleLength = t.cycleEndPos - t.cycleStartPos;
			if (t.cycleActive && cycleLength > 0.0 && t.ppqPos >= t.cycleEndPos)
			{
				t.ppqPos -= cycleLength;
				if (t.ppqPos >= t.cycleEndPos)
					t.ppqPos = t.cycleStartPos + std::fmod (t.ppqPos - t.cycleStartPos, cycleLength);
				const double samples = t.ppqPos * 60.0 / t.tempo * t.sampleRate;
				if (std::isfinite (samples))
					t.samplePos = std::llround (samples);
			}
		}
	}
	fx->setHostTime (t);
}

namespace {

void renderPiece (VampletFX& fx, float** in, float** out, int32_t n)
{
	fx.process (in, out, n);
}

void renderPiece (VampletFX& fx, double** in, double** out, int32_t n)
{
	fx.processDouble (in, out, n);
}

} // namespace

template <typename Sample>
void BlockRenderer::renderPieces (const AudioBlock& block, int32_t from, int32_t count,
                                  int32_t inChannels, int32_t outChannels,
                                  const std::vector<Sample>& silence)
{
	// Hosts may send blocks longer than announced: render them in pieces the engine's
	// conversion buffers can take, each with the transport of its own first sample, so the
	// block sounds as the same audio would in announced-size blocks.
	const int32_t piece = std::max<int32_t> (1, std::min (fx->maxBlockSize (), silenceLength ()));
	for (int32_t done = from; done < from + count; done += piece)
	{
		timeInfoAt (done);
		Sample* in[2];
		Sample* out[2];
		for (int32_t c = 0; c < 2; ++c)
		{
			in[c] = c < inChannels ? channel<Sample> (block.in, c) + done
			                       : const_cast<Sample*> (silence.data ());
			out[c] = c < outChannels ? channel<Sample> (block.out, c) + done : nullptr;
		}
		renderPiece (*fx, in, outChannels > 0 ? out : nullptr, std::min (piece, from + count - done));
	}
}

void BlockRenderer::renderEngine (const AudioBlock& block, int32_t from, int32_t count)
{
	const bool haveInput = hasInput (block);
	const int32_t inChannels = haveInput ? std::min (block.inChannels, 2) : 0;
	const bool haveOutput = hasOutput (block);
	const int32_t outChannels = haveOutput ? std::min (block.outChannels, 2) : 0;

	// A block without input channels gets one silent channel; a mono input feeds both sides
	// of a stereo output (the engine reads channel 0 for both). A block without an output is
	// rendered all the same: the engine captures it and its loop moves on.
	fx->setChannels (std::max<int32_t> (inChannels, 1), outChannels);

	if (block.wide)
		renderPieces (block, from, count, inChannels, outChannels, silence64);
	else
		renderPieces (block, from, count, inChannels, outChannels, silence32);

	if (!haveOutput)
		return;
	// The engine serves two channels; any further ones are silent, never stale.
	const size_t width = sampleBytes (block);
	for (int32_t c = 2; c < block.outChannels; ++c)
		std::memset (static_cast<char*> (block.out[c]) + from * width, 0, static_cast<size_t> (count) * width);
}

void BlockRenderer::clearOutputs (const AudioBlock& block)
{
	const size_t bytes = static_cast<size_t> (block.numSamples) * sampleBytes (block);
	for (int32_t c = 0; c < block.outChannels; ++c)
		std::memset (block.out[c], 0, bytes);
}

void BlockRenderer::bypassCopy (const AudioBlock& block, int32_t from, int32_t count)
{
	const size_t width = sampleBytes (block);
	const size_t bytes = static_cast<size_t> (count) * width;
	for (int32_t c = 0; c < block.outChannels; ++c)
	{
		char* dst = static_cast<char*> (block.out[c]) + from * width;
		const int32_t source = bypassSource (block, c);
		if (source < 0)
			std::memset (dst, 0, bytes); // nothing to pass through
		else
		{
			const char* src = static_cast<const char*> (block.in[source]) + from * width;
			if (src != dst)
				std::memmove (dst, src, bytes);
		}
	}
}

void BlockRenderer::keepDry (const AudioBlock& block, int32_t from, int32_t count)
{
	float* dry[2] = {dryLeft.data (), dryRight.data ()};
	for (int32_t c = 0; c < 2; ++c)
	{
		const int32_t source = bypassSource (block, std::min (c, block.outChannels - 1));
		const void* src = source < 0 ? nullptr : block.in[source];
		for (int32_t i = 0; i < count; ++i)
		{
			if (!src)
				dry[c][i] = 0.0f;
			else if (block.wide)
				dry[c][i] = static_cast<float> (static_cast<const double*> (src)[from + i]);
			else
				dry[c][i] = static_cast<const float*> (src)[from + i];
		}
	}
}

void BlockRenderer::mixBypassFade (const AudioBlock& block, int32_t from, int32_t count, bool intoBypass)
{
	const int32_t channels = std::min (block.outChannels, 2);
	const bool wide = block.wide;
	auto get = [&] (int32_t c, int32_t i) {
		void* p = block.out[std::min (c, channels - 1)];
		return wide ? static_cast<float> (static_cast<double*> (p)[from + i]) : static_cast<float*> (p)[from + i];
	};
	auto put = [&] (int32_t c, int32_t i, float v) {
		if (c >= channels)
			return;
		void* p = block.out[c];
		if (wide)
			static_cast<double*> (p)[from + i] = v;
		else
			static_cast<float*> (p)[from + i] = v;
	};
	for (int32_t i = 0; i < count; ++i)
	{
		const float engineLeft = get (0, i), engineRight = get (1, i);
		// The fade runs from the old signal to the new one.
		float left = intoBypass ? dryLeft[i] : engineLeft;
		float right = intoBypass ? dryRight[i] : engineRight;
		if (intoBypass)
			bypassFade.process (left, right, engineLeft, engineRight);
		else
			bypassFade.process (left, right, dryLeft[i], dryRight[i]);
		put (0, i, left);
		put (1, i, right);
	}
}

void BlockRenderer::renderSpan (const AudioBlock& block, int32_t from, int32_t count)
{
	const double bypass = fx->getParameter (kParamBypass);
	const bool bypassNow = !(bypass < 0.5); // at 0.5 and above, or not a number
	if (!hasOutput (block))
	{
		// Nothing to hear: the engine still takes the span unless bypassed.
		if (!bypassNow)
			renderEngine (block, from, count);
		return;
	}
	if (!bypassKnown)
		bypassed = bypassNow;
	else if (bypassNow != bypassed)
	{
		// Switched: fade from where the output is now. Switched back while a fade runs, the fade
		// turns round from the mix it has reached.
		bypassed = bypassNow;
		bypassFade.turnRound ();
	}
	bypassKnown = true;
	const int32_t fading = std::min (count, std::max (0, bypassFade.size - bypassFade.position));
	if (fading > 0)
		keepDry (block, from, fading);
	if (bypassNow)
	{
		// The engine plays on under the fade; after it, the input passes untouched.
		if (fading > 0)
		{
			renderEngine (block, from, fading);
			mixBypassFade (block, from, fading, true);
		}
		bypassCopy (block, from + fading, count - fading);
	}
	else
	{
		renderEngine (block, from, count);
		if (fading > 0)
			mixBypassFade (block, from, fading, false);
	}
}

} // namespace vamplet
