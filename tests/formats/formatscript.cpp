// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/formats/formatscript.h"

#include "params/paramids.h"

#include <algorithm>

namespace vamplet::formats {

namespace {

// Plays a fixed session into a render plug-in and records its two outputs. The plug-in is set up
// at 44.1 kHz, then rendered in blocks whose sizes cycle through kBlockSizes. Before each block,
// every script step falling inside it is applied: parameters and notes at their offset within the
// block, and tempo and transport changes only at a block's start. The input is a ramp. Any failure
// stops the run with a message in the result's error.
constexpr double kRate = 44100.0;
constexpr int kMaxBlock = 512;
// Block sizes cycled through: odd ones, so events and beats fall at every kind of offset.
constexpr int kBlockSizes[] = {512, 333, 97, 1, 256, 411};

// id is the parameter id or note number; value is the normalised value, velocity or tempo. Stop
// and start steps carry neither.
struct Step
{
	long at; // sample of the session
	enum Kind
	{
		kParam,
		kNoteOn,
		kNoteOff,
		kTempo,
		kStop,
		kStart
	} kind;
	int id = 0;
	double value = 0.0;
};

// Loop sizes as normalised values: a bar, half a bar, a quarter, a sixteenth.
constexpr double kBar = 0.1, kHalf = 0.3, kQuarter = 0.5, kSixteenth = 0.9;

// Must stay sorted by sample, because playScript walks it with one forward index. The two steps at
// 300017 apply in listed order: size, then loop on.
const Step kScript[] = {
    {30011, Step::kParam, kParamLoopSize, kHalf},
    {44123, Step::kParam, kParamLoop, 1.0},
    {99001, Step::kParam, kParamReverse, 1.0},
    {120777, Step::kParam, kParamPitch, 0.7},
    {150003, Step::kParam, kParamLoopSize, kSixteenth},
    {170101, Step::kParam, kParamFxOn, 1.0},
    {190007, Step::kTempo, 0, 140.0},
    {210333, Step::kParam, kParamDryWet, 0.4},
    {240013, Step::kParam, kParamLoop, 0.0},
    {250001, Step::kNoteOn, 36, 0.8},
    {270071, Step::kNoteOff, 36, 0.0},
    {280009, Step::kStop},
    {300017, Step::kParam, kParamLoopSize, kQuarter},
    {300017, Step::kParam, kParamLoop, 1.0},
    {320021, Step::kStart},
    {360001, Step::kParam, kParamBypass, 1.0},
    {370003, Step::kParam, kParamBypass, 0.0},
    {380011, Step::kParam, kParamLoopSize, kBar},
    {400013, Step::kParam, kParamReverse, 0.0},
};
constexpr long kLength = 440000;

} // namespace

ScriptOutput playScript (render::RenderPlugin& plugin)
{
	ScriptOutput out;
	// On failure the plug-in writes the message itself and both channels stay empty.
	if (!plugin.setup (kRate, kMaxBlock, false, &out.error))
		return out;
	if (plugin.outputChannels () < 2)
	{
		out.error = "fewer than two outputs";
		return out;
	}
	render::RenderTransport transport;
	plugin.setTransport (transport);
	out.left.assign (kLength, 0.0f);
	out.right.assign (kLength, 0.0f);
	size_t next = 0, sizeIndex = 0;
	for (long pos = 0; pos < kLength;)
	{
		// The last block is clipped to what remains of kLength.
		const int n = static_cast<int> (std::min<long> (kBlockSizes[sizeIndex++ % std::size (kBlockSizes)], kLength - pos));
		// Transport moves take effect from the block that starts at or after them; parameters
		// and notes land at their sample.
		while (next < std::size (kScript) && kScript[next].at < pos + n)
		{
			const Step& s = kScript[next];
			// Zero for a transport step held back from an earlier block, since its sample then
			// lies before pos.
			const int offset = static_cast<int> (std::max<long> (0, s.at - pos));
			// Breaking leaves next unchanged, so the step is retried at the next block's start
			// with offset 0.
			if ((s.kind == Step::kTempo || s.kind == Step::kStop || s.kind == Step::kStart) && offset > 0)
				break; // at the next block's start
			bool fits = true;
			switch (s.kind)
			{
				case Step::kParam:
					fits = plugin.setParameter (static_cast<uint32_t> (s.id), s.value, offset);
					break;
				case Step::kNoteOn:
					fits = plugin.noteOn (s.id, static_cast<float> (s.value), offset);
					break;
				case Step::kNoteOff:
					fits = plugin.noteOff (s.id, static_cast<float> (s.value), offset);
					break;
				case Step::kTempo:
				case Step::kStop:
				case Step::kStart:
					if (s.kind == Step::kTempo)
						transport.tempo = s.value;
					else
						transport.playing = s.kind == Step::kStart;
					plugin.setTransport (transport);
					break;
			}
			if (!fits)
			{
				out.error = "an event did not fit its block";
				return out;
			}
			++next;
		}
		const int inputs = plugin.inputChannels ();
		for (int c = 0; c < inputs; ++c)
			for (int i = 0; i < n; ++i)
				plugin.input32 (c)[i] = static_cast<float> ((pos + i) % 100000) / 100000.0f * (c == 0 ? 1.0f : -1.0f);
		if (!plugin.processBlock (n))
		{
			out.error = "a block failed at sample " + std::to_string (pos);
			return out;
		}
		std::copy (plugin.output32 (0), plugin.output32 (0) + n, out.left.begin () + pos);
		std::copy (plugin.output32 (1), plugin.output32 (1) + n, out.right.begin () + pos);
		pos += n;
	}
	return out;
}

} // namespace vamplet::formats
