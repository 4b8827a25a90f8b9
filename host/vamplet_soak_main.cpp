// SPDX-License-Identifier: GPL-3.0-or-later
// vamplet-soak: drives a VST 3 bundle for a long stretch of audio with a seeded random stream of
// parameter changes, notes, transport jumps, cycle and tempo changes, transport stops and block
// sizes from 1 to 4096 (within and beyond the announced maximum), and checks as it goes:
//   - every output sample is finite and within +-4;
//   - process() allocates nothing and takes no page fault after activation;
//   - resident memory stays flat after the first minute;
//   - wherever the output is the plain loop or the dry input (no loop effect, no pitch shift),
//     no sample-to-sample step exceeds the input's own largest step: every loop start, stop,
//     wrap, change and transport jump there is covered by a fade.
// The same seed gives the same run. Exit status 0 when every check passes, 1 otherwise.

#include "host/plugininstance.h"
#include "host/render/testsignal.h"
#include "host/render/timeline.h"
#include "host/soak/rtwatch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace vamplet::host;
using namespace vamplet::soak;

namespace {

const char* kUsage =
    "usage: vamplet-soak [options]\n"
    "  -b, --bundle PATH   VST 3 bundle (default ~/.vst3/Vamplet.vst3)\n"
    "      --seconds S     length of audio to drive (default 1800)\n"
    "      --seed N        random seed (default 1)\n"
    "      --rate HZ       sample rate (default 48000)\n"
    "      --announced N   maximum block size announced to the plug-in (default 512);\n"
    "                      blocks go up to 4096 regardless\n"
    "      --allow LIST    report these checks but do not fail on them (comma-separated:\n"
    "                      samples, allocations, page-faults, memory, steps)\n"
    "      --log           print every action with its time on standard error\n";

// This is both the longest block ever processed and the maximum passed to setup as its last
// argument. Blocks longer than --announced therefore still fit the plug-in's buffers.
constexpr int kLongestBlock = 4096;
constexpr double kBaseTempo = 120.0;
// Output samples with a magnitude strictly above this value are counted in overLimit.
constexpr double kSampleLimit = 4.0;

// Parameter IDs of the plug-in this tool was written for.
enum : Steinberg::Vst::ParamID
{
	kLoop = 0,
	kLoopSize = 1,
	kPitch = 2,
	kReverse = 3,
	kFxOn = 4,
	kFxId = 5,
	kFxParam = 6,
	kDryWet = 7,
	kFreePitch = 8,
	// Ids 9 and 10 appear in neither this list nor the ids table in run, so the soak never changes
	// them.
	kKnobSpeed = 11,
	kTriplet = 12,
	kFastSync = 13
};
constexpr int kLoopNote = 36; // the note the default MIDI-assign table gives the loop

struct Options
{
	std::string bundle = "~/.vst3/Vamplet.vst3";
	double seconds = 1800.0;
	std::uint64_t seed = 1;
	double rate = 48000.0;
	int announced = 512;
	// A comma-separated list of check names, matched by allowed().
	std::string allow;
	bool log = false;
	bool allowed (const char* check) const
	{
		// Wrapping both sides in commas matches whole names only. For "samples,memory", the string
		// ",samples,memory," contains ",memory," but not ",mem,".
		return ("," + allow + ",").find (std::string (",") + check + ",") != std::string::npos;
	}
};

bool parseArgs (int argc, char** argv, Options& o)
{
	// Any option that lacks a value, fails to parse or is out of range falls through to the usage
	// text and gives exit 2. This includes -h, which prints to standard output but still returns
	// false.
	for (int i = 1; i < argc; ++i)
	{
		const std::string a = argv[i];
		const bool hasValue = i + 1 < argc;
		double v = 0.0;
		if ((a == "-b" || a == "--bundle") && hasValue)
		{
			o.bundle = argv[++i];
		}
		else if (a == "--seconds" && hasValue && vamplet::render::parseDouble (argv[++i], v) && v > 0.0)
		{
			o.seconds = v;
		}
		else if (a == "--seed" && hasValue && vamplet::render::parseDouble (argv[++i], v) && v >= 0.0)
		{
			// The seed is parsed as a double and truncated, so 3.7 seeds as 3. Very large seeds
			// lose precision in the double.
			o.seed = static_cast<std::uint64_t> (v);
		}
		else if (a == "--rate" && hasValue && vamplet::render::parseDouble (argv[++i], v) &&
		         v >= 8000.0 && v <= 384000.0)
		{
			o.rate = v;
		}
		else if (a == "--announced" && hasValue && vamplet::render::parseDouble (argv[++i], v) &&
		         v >= 1.0 && v <= kLongestBlock)
		{
			o.announced = static_cast<int> (v);
		}
		else if (a == "--log")
		{
			o.log = true;
		}
		else if (a == "--allow" && hasValue)
		{
			o.allow = argv[++i];
		}
		else
		{
			std::fputs (kUsage, a == "-h" || a == "--help" ? stdout : stderr);
			return false;
		}
	}
	return true;
}

// Brackets exactly the plug-in's process call.
struct ProcessWatch
{
	// Holds the counts from the most recent process call only. run must read them after every
	// processBlock, before the next block overwrites them.
	RealtimeCost last;
	static Steinberg::tresult call (Steinberg::Vst::IAudioProcessor& processor,
	                                Steinberg::Vst::ProcessData& data, void* user)
	{
		// The watch brackets only the process call. Allocations made by the host wrapper before or
		// after it are not counted.
		beginWatch ();
		const Steinberg::tresult result = processor.process (data);
		static_cast<ProcessWatch*> (user)->last = endWatch ();
		return result;
	}
};

// The seeded random stream of everything a host and a player do.
class Player
{
public:
	// All randomness comes from this one generator. The same seed repeats a run only while run
	// draws in the same order, so adding, removing or reordering a draw changes every later event
	// for a given seed.
	explicit Player (std::uint64_t seed) : rng (seed) {}

	double uniform () { return std::uniform_real_distribution<double> (0.0, 1.0) (rng); }
	// Both ends are inclusive.
	int between (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (rng); }
	// True with the given rate per second of audio, over a block of n samples.
	bool happens (double perSecond, int n, double rate) { return uniform () < perSecond * n / rate; }

	// Block sizes follow a mix. 15% are exactly the announced size, 50% are uniform in
	// 1..announced, 20% are log-uniform in 1..4096, and 15% are above the announced size. When the
	// announced size is 4096, that last share falls back to 4096.
	int blockSize (int announced)
	{
		const double r = uniform ();
		if (r < 0.15)
			return announced;
		if (r < 0.65)
			return between (1, announced);
		if (r < 0.85)
			return std::clamp (static_cast<int> (std::exp (uniform () * std::log (kLongestBlock + 1.0))),
			                   1, kLongestBlock);
		return announced < kLongestBlock ? between (announced + 1, kLongestBlock) : announced;
	}

	// A switch value: mostly 0 or 1, sometimes anything in [0, 1].
	double switchValue ()
	{
		// Values strictly between 0 and 1 test how the plug-in rounds a switch.
		return uniform () < 0.8 ? static_cast<double> (between (0, 1)) : uniform ();
	}

	std::mt19937_64 rng;
};

struct Tally
{
	// Counts of each random action.
	long loopRequests = 0, loopNotes = 0, otherNotes = 0, parameterChanges = 0, jumps = 0,
	     cycleToggles = 0, tempoChanges = 0, transportStops = 0;
	// The checked* counts include only actions taken while the step check was active.
	long checkedLoopRequests = 0, checkedChanges = 0, checkedJumps = 0, checkedCycleToggles = 0;
	long blocks = 0, longBlocks = 0;
};

double mib (std::uint64_t bytes)
{
	return static_cast<double> (bytes) / (1024.0 * 1024.0);
}

int run (const Options& o)
{
	std::string error;
	// Exit code 2 marks a bundle that could not be loaded or set up, as distinct from 1 for a
	// failed check.
	auto plugin = PluginInstance::load (expandHome (o.bundle), &error);
	if (!plugin)
	{
		std::fprintf (stderr, "vamplet-soak: %s\n", error.c_str ());
		return 2;
	}
	// Bus 0 must have at least one input and one output channel. Only its first two channels are
	// used, matching the two-entry prev array.
	if (!plugin->setup (o.rate, o.announced, false, &error, kLongestBlock) ||
	    plugin->inputChannels (0) < 1 || plugin->outputChannels (0) < 1)
	{
		std::fprintf (stderr, "vamplet-soak: cannot set up the plug-in: %s\n", error.c_str ());
		return 2;
	}
	const int inChannels = std::min (2, plugin->inputChannels (0));
	const int outChannels = std::min (2, plugin->outputChannels (0));

	// Input: four bars of the generated beat, repeated. Its largest step counts the seam too.
	const long beatFrames = static_cast<long> (std::llround (16.0 * 60.0 / kBaseTempo * o.rate));
	// beatFrames is 16 quarter notes, that is four bars of 4/4. At 120 BPM and 48000 Hz that gives
	// 16 * 0.5 * 48000 = 384000 frames.
	const auto beat = vamplet::render::generateBeat (o.rate, kBaseTempo, 4, 4, beatFrames, 2);
	double inputStep = 0.0;
	// The index wraps, so sample 0 is compared with the last sample. The seam where the beat
	// repeats counts toward the input's largest step.
	for (const auto& channel : beat)
		for (long i = 0; i < beatFrames; ++i)
			inputStep = std::max (
			    inputStep, static_cast<double> (std::fabs (
			                   channel[static_cast<std::size_t> (i)] -
			                   channel[static_cast<std::size_t> ((i + beatFrames - 1) % beatFrames)])));

	ProcessWatch watch;
	// From here on, every processBlock goes through ProcessWatch::call.
	plugin->setProcessFunction (&ProcessWatch::call, &watch);
	// A reference, so every transport change below takes effect from the next block on.
	Transport& transport = plugin->transport ();
	transport.tempo = kBaseTempo;
	transport.playing = true;

	Player player (o.seed);
	Tally tally;
	// The RSS baseline is taken at one minute, or after a third of the run if that is shorter. For
	// example, a 90 s run takes it at 30 s.
	const std::int64_t total = static_cast<std::int64_t> (std::llround (o.seconds * o.rate));
	const std::int64_t firstMinute =
	    static_cast<std::int64_t> (std::min (60.0, o.seconds / 3.0) * o.rate);
	// After the output returns to plain, checking waits this long. At 48000 Hz that is 120000 +
	// 4096 = 124096 samples.
	const std::int64_t settle = static_cast<std::int64_t> (2.5 * o.rate) + kLongestBlock;

	// What the plug-in plays: the step check covers only spans of the plain loop or the dry input.
	bool fxOn = false;
	double freePitch = 1.0, pitch = 0.5; // the plug-in's start values
	// Samples at or after this position are step-checked. The maximum int64 value means checking
	// is off until the output is plain again.
	std::int64_t checkedFrom = 0;
	// Plain means no effect, and either free pitch is off or the pitch is at its centre of 0.5.
	auto plain = [&] { return !fxOn && (freePitch == 0.0 || pitch == 0.5); };

	// Results.
	std::uint64_t allocations = 0, faults = 0, faultsAfterFirstMinute = 0, faultBlocks = 0;
	// Counters for the sample, page-fault, memory and step checks.
	long nonFinite = 0, overLimit = 0, stepViolations = 0;
	double peak = 0.0, largestCheckedStep = 0.0, largestStep = 0.0, largestCheckedStepAt = 0.0;
	std::int64_t checkedSamples = 0;
	std::vector<double> violationTimes;
	std::uint64_t rssAtFirstMinute = 0, rssHighestAfter = 0, rssEnd = 0;
	// Per-channel previous samples are kept across blocks, so steps at block boundaries are
	// measured too. The very first step is measured from 0.
	double prev[2] = {0.0, 0.0};
	// The first memory reading is at firstMinute, then one per second of audio.
	std::int64_t nextRssSample = firstMinute;

	for (std::int64_t pos = 0; pos < total;)
	{
		// The last block is cut to the frames that remain.
		const int n =
		    static_cast<int> (std::min<std::int64_t> (player.blockSize (o.announced), total - pos));
		++tally.blocks;
		if (n > o.announced)
			++tally.longBlocks;
		// This is decided before this block's changes, so a change counts as checked if it was
		// made while the check was running.
		const bool checkedNow = plain () && pos >= checkedFrom;
		// Each call draws a fresh offset, so a note-on and its paired note-off usually land at
		// different samples.
		auto offset = [&] { return player.between (0, n - 1); };
		auto log = [&] (const char* what, double a, double b = 0.0) {
			if (o.log)
				std::fprintf (stderr, "%.4f s (+%d): %s %g %g\n", static_cast<double> (pos) / o.rate, n,
				              what, a, b);
		};

		// Loop switching: the parameter or the assigned note.
		if (player.happens (0.5, n, o.rate))
		{
			// 30% of loop switches go through the assigned note and 70% through the parameter.
			// Both kinds count as loop requests.
			const bool on = player.uniform () < 0.5;
			if (player.uniform () < 0.3)
			{
				on ? plugin->noteOn (kLoopNote, 1.0f, offset ())
				   : plugin->noteOff (kLoopNote, 0.0f, offset ());
				++tally.loopNotes;
			}
			else
			{
				plugin->setParameter (kLoop, on ? 1.0 : 0.0, offset ());
			}
			log ("loop", on);
			++tally.loopRequests;
			tally.checkedLoopRequests += checkedNow;
		}
		if (player.happens (0.5, n, o.rate))
		{
			plugin->noteOn (player.between (0, 127), static_cast<float> (player.uniform ()), offset ());
			// The note-off takes its own random pitch, so it usually releases a note that is not
			// playing.
			plugin->noteOff (player.between (0, 127), 0.0f, offset ());
			++tally.otherNotes;
		}
		// Any other parameter. Switches and the pitch sit at their plain values half the time,
		// so a good part of the run is checked for clicks.
		if (player.happens (2.0, n, o.rate))
		{
			static const Steinberg::Vst::ParamID ids[] = {kLoopSize,  kPitch,   kReverse, kFxOn,
			                                              kFxId,      kFxParam, kDryWet,  kFreePitch,
			                                              kKnobSpeed, kTriplet, kFastSync};
			const Steinberg::Vst::ParamID id =
			    ids[player.between (0, static_cast<int> (std::size (ids)) - 1)];
			double v = player.uniform ();
			// Switches mostly get exact 0 or 1. The effect switch and free pitch are off at least
			// half the time, and the pitch is centred half the time, which keeps plain spans
			// frequent.
			if (id == kReverse || id == kTriplet || id == kFastSync)
				v = player.switchValue ();
			if (id == kFxOn)
				v = player.uniform () < 0.5 ? 0.0 : player.switchValue ();
			if (id == kFreePitch)
				v = player.uniform () < 0.5 ? 0.0 : player.switchValue ();
			if (id == kPitch && player.uniform () < 0.5)
				v = 0.5;
			// 70% of loop-size changes land on one of six evenly spaced values, 0, 0.2, ... 1.
			if (id == kLoopSize && player.uniform () < 0.7)
				v = player.between (0, 5) / 5.0;
			plugin->setParameter (id, v, offset ());
			log ("param", id, v);
			// Tracked with a threshold of 0.5, so 0.49 counts as off and 0.5 as on.
			if (id == kFxOn)
				fxOn = !(v < 0.5);
			if (id == kFreePitch)
				freePitch = v;
			// 0.5 is exact in float, so the equality test in plain() still works after the cast.
			if (id == kPitch)
				pitch = static_cast<float> (v);
			++tally.parameterChanges;
			// A change counts as checked only if the output was plain both before and after it.
			tally.checkedChanges += checkedNow && plain ();
		}
		// The host's transport.
		if (player.happens (0.1, n, o.rate))
		{
			// Half of the jumps land on a whole 4/4 bar between 0 and 400 quarter notes. The rest
			// land anywhere in [0, 400).
			const double ppq =
			    player.uniform () < 0.5 ? 4.0 * player.between (0, 100) : 400.0 * player.uniform ();
			transport.ppqPosition = ppq;
			// The sample position is derived from the current tempo. For example, ppq 8 at 120 BPM
			// and 48000 Hz gives 192000.
			transport.samplePosition =
			    static_cast<std::int64_t> (std::llround (ppq * 60.0 / transport.tempo * o.rate));
			log ("jump", ppq);
			++tally.jumps;
			tally.checkedJumps += checkedNow;
		}
		if (player.happens (1.0 / 15.0, n, o.rate))
		{
			// Each toggle also draws new bounds, even when it turns the cycle off. A cycle is 4 to
			// 16 quarter notes in steps of 4, or an arbitrary length under 16 that can be close to
			// zero.
			transport.cycleActive = !transport.cycleActive;
			const double start =
			    player.uniform () < 0.75 ? 4.0 * player.between (0, 16) : 64.0 * player.uniform ();
			transport.cycleStart = start;
			transport.cycleEnd = start + (player.uniform () < 0.75 ? 4.0 * player.between (1, 4)
			                                                       : 16.0 * player.uniform ());
			log (transport.cycleActive ? "cycle on" : "cycle off", transport.cycleStart,
			     transport.cycleEnd);
			++tally.cycleToggles;
			tally.checkedCycleToggles += checkedNow;
		}
		if (player.happens (1.0 / 20.0, n, o.rate))
		{
			// Tempo is uniform in [60, 200) BPM. Later jumps convert ppq to samples with this
			// value.
			transport.tempo = 60.0 + 140.0 * player.uniform ();
			log ("tempo", transport.tempo);
			++tally.tempoChanges;
		}
		// While stopped, the extra 1-per-second chance keeps stops short relative to play time.
		if (player.happens (1.0 / 30.0, n, o.rate) ||
		    (!transport.playing && player.happens (1.0, n, o.rate)))
		{
			transport.playing = !transport.playing;
			tally.transportStops += !transport.playing;
			log (transport.playing ? "play" : "stop", transport.ppqPosition);
		}
		// Any non-plain state turns checking off. The first plain block after that schedules it to
		// resume a settle time later, and later plain blocks leave that start unchanged.
		if (!plain ())
			checkedFrom = std::numeric_limits<std::int64_t>::max ();
		else if (checkedFrom == std::numeric_limits<std::int64_t>::max ())
			checkedFrom = pos + settle; // the change back is served on the next beat, then faded

		for (int c = 0; c < inChannels; ++c)
		{
			const auto& src = beat[static_cast<std::size_t> (c)];
			float* dst = plugin->input32 (0, c);
			for (int i = 0; i < n; ++i)
				dst[i] = src[static_cast<std::size_t> ((pos + i) % beatFrames)];
		}
		if (!plugin->processBlock (n))
		{
			std::fprintf (stderr, "vamplet-soak: process failed at %.3f s\n",
			              static_cast<double> (pos) / o.rate);
			// Returns at once with status 1, so the summary is not printed.
			return 1;
		}
		allocations += watch.last.allocations;
		faults += watch.last.pageFaults;
		faultBlocks += watch.last.pageFaults > 0;
		if (pos >= firstMinute)
			faultsAfterFirstMinute += watch.last.pageFaults;

		for (int i = 0; i < n; ++i)
		{
			// Decided per sample, so a block that straddles checkedFrom is checked only from that
			// sample on.
			const bool checked = pos + i >= checkedFrom;
			checkedSamples += checked;
			for (int c = 0; c < outChannels; ++c)
			{
				const double v = plugin->output32 (0, c)[i];
				if (!std::isfinite (v))
				{
					++nonFinite;
					// A non-finite sample leaves prev unchanged, so the next step is measured from
					// the last finite value.
					continue;
				}
				peak = std::max (peak, std::fabs (v));
				overLimit += std::fabs (v) > kSampleLimit;
				const double before = prev[c];
				const double step = std::fabs (v - before);
				prev[c] = v;
				largestStep = std::max (largestStep, step);
				// prev is updated even in unchecked spans. The first checked step is then measured
				// from the real previous sample.
				if (!checked)
					continue;
				if (step > largestCheckedStep)
				{
					largestCheckedStep = step;
					largestCheckedStepAt = static_cast<double> (pos + i) / o.rate;
				}
				if (step > inputStep)
				{
					if (o.log)
						std::fprintf (stderr, "%.4f s: step %.4f on channel %d (%g after %g)\n",
						              static_cast<double> (pos + i) / o.rate, step, c, v, before);
					++stepViolations;
					// Only the first five violation times are kept for the report. stepViolations
					// counts all of them.
					if (violationTimes.size () < 5)
						violationTimes.push_back (static_cast<double> (pos + i) / o.rate);
				}
			}
		}
		pos += n;
		if (pos >= nextRssSample)
		{
			const std::uint64_t rss = residentBytes ();
			// 0 marks the baseline as not yet taken, so the first reading becomes the baseline and
			// also counts toward the highest.
			if (rssAtFirstMinute == 0)
				rssAtFirstMinute = rss;
			rssHighestAfter = std::max (rssHighestAfter, rss);
			rssEnd = rss;
			nextRssSample += static_cast<std::int64_t> (o.rate);
		}
	}
	plugin->setProcessFunction (nullptr, nullptr);

	const bool rt = realtimeWatchAvailable ();
	// Resident memory may grow by up to 1 MiB over the baseline and still pass.
	const double flatTolerance = 1024.0 * 1024.0;
	const bool samplesOk = nonFinite == 0 && overLimit == 0;
	// When the realtime watch is unavailable, the allocation and fault checks pass without being
	// measured.
	const bool allocOk = !rt || allocations == 0;
	const bool faultsOk = !rt || faults == 0;
	const bool rssOk =
	    static_cast<double> (rssHighestAfter) <= static_cast<double> (rssAtFirstMinute) + flatTolerance;
	const bool stepsOk = stepViolations == 0;
	auto verdict = [] (bool ok) { return ok ? "PASS" : "FAIL"; };
	// An allowed check still prints FAIL but no longer affects the exit status.
	auto counts = [&] (bool ok, const char* check) { return ok || o.allowed (check); };

	std::printf (
	    "soak: seed %llu, %.1f s at %g Hz, %ld blocks of 1..%d samples (announced %d, %ld longer)\n",
	    static_cast<unsigned long long> (o.seed), static_cast<double> (total) / o.rate, o.rate,
	    tally.blocks, kLongestBlock, o.announced, tally.longBlocks);
	std::printf (
	    "played: %ld loop switches (%ld by note), %ld other notes, %ld parameter changes, %ld transport "
	    "jumps, %ld cycle toggles, %ld tempo changes, %ld transport stops\n",
	    tally.loopRequests, tally.loopNotes, tally.otherNotes, tally.parameterChanges, tally.jumps,
	    tally.cycleToggles, tally.tempoChanges, tally.transportStops);
	std::printf ("%s samples: max |sample| %.4f (limit %g), %ld not finite, %ld over the limit\n",
	             verdict (samplesOk), peak, kSampleLimit, nonFinite, overLimit);
	if (rt)
	{
		std::printf ("%s allocations in process: %llu\n", verdict (allocOk),
		             static_cast<unsigned long long> (allocations));
		std::printf ("%s page faults in process: %llu in %llu blocks, %llu after the first minute\n",
		             verdict (faultsOk), static_cast<unsigned long long> (faults),
		             static_cast<unsigned long long> (faultBlocks),
		             static_cast<unsigned long long> (faultsAfterFirstMinute));
	}
	else
	{
		std::printf ("---- allocations and page faults: not measured in a sanitizer build\n");
	}
	std::printf ("%s resident memory: %.1f MiB at %.0f s, at most %.1f MiB after, %.1f MiB at the end\n",
	             verdict (rssOk), mib (rssAtFirstMinute), static_cast<double> (firstMinute) / o.rate,
	             mib (rssHighestAfter), mib (rssEnd));
	std::printf (
	    "%s steps: input's largest %.4f; largest in plain spans %.4f at %.3f s (%.0f%% of the run "
	    "checked, "
	    "with %ld loop switches, %ld changes, %ld jumps, %ld cycle toggles); largest anywhere %.4f\n",
	    verdict (stepsOk), inputStep, largestCheckedStep, largestCheckedStepAt,
	    100.0 * static_cast<double> (checkedSamples) / static_cast<double> (total),
	    tally.checkedLoopRequests, tally.checkedChanges, tally.checkedJumps, tally.checkedCycleToggles,
	    largestStep);
	if (!stepsOk)
	{
		std::printf ("     %ld samples over the input's largest step, first at", stepViolations);
		for (double t : violationTimes)
			std::printf (" %.4f s", t);
		std::printf ("\n");
	}
	if (!o.allow.empty ())
		std::printf ("not failing on: %s\n", o.allow.c_str ());
	return counts (samplesOk, "samples") && counts (allocOk, "allocations") &&
	               counts (faultsOk, "page-faults") && counts (rssOk, "memory") &&
	               counts (stepsOk, "steps")
	           ? 0
	           : 1;
}

} // namespace

int main (int argc, char** argv)
{
	Options o;
	// A bad command line, and -h as well, exit with 2 before the plug-in is loaded.
	if (!parseArgs (argc, argv, o))
		return 2;
	return run (o);
}
