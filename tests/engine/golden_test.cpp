// SPDX-License-Identifier: GPL-3.0-or-later
// Golden output: a fixed script of loop, effect and transport moves is rendered through the built
// bundle and, for the automation tracks the bundle never enables, through the engine itself; every
// segment's output is hashed and compared with the stored reference, so work on the audio path's speed
// shows at once if it changed a single sample.
//
// The reference holds one line per segment: its label, its length in frames, an exact hash of
// its samples and, to judge a mismatch, its RMS and peak. Regenerate it (only when the audio
// behaviour changes on purpose, in a commit that says why) with
//
//   VAMPLET_GOLDEN_WRITE=1 build/tests/engine/engine_golden_tests
//
// which rewrites tests/engine/golden_reference.txt in the source tree.
#include "engine/vampletfx.h"
#include "host/plugininstance.h"
#include "tests/support/bundlerig.h"
#include "tests/support/testhome.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using vamplet::host::PluginInstance;

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 128;

// ---------------------------------------------------------------------------------------------
// The script

enum class Act
{
	kParam,
	kTempo,
	kJump,
	kTransport,
	kCycle,
	kSilence
};

struct Action
{
	Act act;
	double a = 0.0; // parameter ID, tempo, jump target (quarter notes), on/off, cycle start
	double b = 0.0; // parameter value, cycle end
};

Action param (int id, double v)
{
	return {Act::kParam, static_cast<double> (id), v};
}
Action tempo (double bpm)
{
	return {Act::kTempo, bpm};
}
Action jumpTo (double ppq)
{
	return {Act::kJump, ppq};
}
Action transport (bool on)
{
	return {Act::kTransport, on ? 1.0 : 0.0};
}
Action cycle (double start, double end)
{
	return {Act::kCycle, start, end};
}
Action burst (bool on)
{
	return {Act::kSilence, on ? 1.0 : 0.0};
}

// A segment: its actions at its start, then `beats` beats at the tempo in force.
struct Segment
{
	std::string label;
	double beats;
	std::vector<Action> actions;
};

// Loop-size values k = int(v * 5): a bar, 1/2, 1/4, 1/8, 1/16, 1/32.
constexpr double kSizes[] = {0.0, 0.25, 0.45, 0.65, 0.85, 1.0};
const char* const kEffects[] = {"gate",   "bit reducer", "autopan", "hipass",
                                "phaser", "time expand", "reverb",  "delay"};

std::vector<Segment> script ()
{
	std::vector<Segment> s;
	// Every control set explicitly, so the reference does not follow changes of the defaults.
	s.push_back (
	    {"set-up, dry",
	     4.0,
	     {param (0, 0), param (1, 0), param (2, 0.5), param (3, 0), param (4, 0), param (5, 0),
	      param (6, 0.5), param (7, 1), param (8, 1), param (12, 0), param (13, 1), param (10, 0)}});
	// Every size switched on mid-beat and off again.
	for (int k = 0; k < 6; ++k)
	{
		s.push_back ({"size " + std::to_string (k) + " on", 0.5, {param (1, kSizes[k])}});
		s.push_back ({"", 4.5, {param (0, 1)}});
		s.push_back ({"off, to the dry input", 3.0, {param (0, 0)}});
	}
	// A half-bar loop: reverse, pitch with and without free pitch, size changes while playing.
	s.push_back ({"half bar playing", 6.3, {param (1, 0.25), param (0, 1)}});
	s.push_back ({"reverse", 6.0, {param (3, 1)}});
	s.push_back ({"forward, pitch up, free pitch on", 6.0, {param (3, 0), param (2, 0.8)}});
	s.push_back ({"pitch down", 6.0, {param (2, 0.2)}});
	s.push_back ({"free pitch off", 4.0, {param (8, 0)}});
	s.push_back (
	    {"free pitch on, reverse and pitch", 6.0, {param (8, 1), param (3, 1), param (2, 0.7)}});
	s.push_back ({"back to plain, quarter size", 6.0, {param (3, 0), param (2, 0.5), param (1, 0.45)}});
	s.push_back ({"triplet grid", 4.0, {param (12, 1)}});
	s.push_back ({"one bar", 8.0, {param (12, 0), param (1, 0)}});
	// Each effect with "param" and dry/wet moves; the delay also at several times.
	for (int fx = 0; fx < 8; ++fx)
	{
		s.push_back (
		    {kEffects[fx], 3.0, {param (4, 1), param (5, fx / 7.0), param (6, 0.5), param (7, 1)}});
		s.push_back ({"param low", 3.0, {param (6, 0.05)}});
		s.push_back ({"param high", 3.0, {param (6, 0.95)}});
		s.push_back ({"param mid, half wet", 3.0, {param (6, 0.62), param (7, 0.5)}});
		s.push_back ({"reversed, pitched", 3.0, {param (3, 1), param (2, 0.65), param (7, 0.8)}});
		s.push_back ({"forward", 2.0, {param (3, 0), param (2, 0.5), param (7, 1)}});
	}
	s.push_back ({"effect off", 4.0, {param (4, 0)}});
	// Tails: a loop of one bar holding one short burst, through the effects whose memories decay.
	s.push_back (
	    {"burst input, loop off",
	     4.0,
	     {burst (true), param (0, 0), param (1, 0), param (5, 4 / 7.0), param (6, 0.7), param (7, 1)}});
	s.push_back ({"phaser over a burst loop", 16.0, {param (4, 1), param (0, 1)}});
	s.push_back ({"reverb over a burst loop", 12.0, {param (5, 6 / 7.0)}});
	s.push_back ({"delay over a burst loop", 12.0, {param (5, 1.0)}});
	s.push_back ({"hipass over a burst loop", 8.0, {param (5, 3 / 7.0)}});
	s.push_back ({"music again, loop off",
	              4.0,
	              {burst (false), param (0, 0), param (1, 0.45), param (5, 6 / 7.0)}});
	s.push_back ({"delay loop", 6.0, {burst (false), param (5, 1.0), param (6, 0.35), param (0, 1)}});
	s.push_back ({"delay time moves", 4.0, {param (6, 0.8)}});
	// Tempo changes while the loop plays with the delay.
	s.push_back ({"tempo 97", 6.0, {tempo (97.0)}});
	s.push_back ({"tempo 140", 6.0, {tempo (140.0), param (1, 0.25)}});
	s.push_back ({"tempo 120, plain", 4.0, {tempo (120.0), param (4, 0)}});
	// A cycle that wraps, then a jump, then a transport stop and restart.
	s.push_back ({"cycle over two bars", 12.0, {cycle (120.0, 128.0), jumpTo (123.0)}});
	s.push_back ({"cycle off, jump back", 5.0, {cycle (0.0, 0.0), jumpTo (40.5)}});
	s.push_back ({"jump forward", 5.0, {jumpTo (300.25)}});
	s.push_back ({"transport stops", 3.0, {transport (false)}});
	s.push_back ({"transport restarts, loop on", 6.0, {transport (true)}});
	s.push_back ({"autopan on, loop off", 6.0, {param (4, 1), param (5, 2 / 7.0), param (0, 0)}});
	s.push_back ({"fast sync off, sixteenth on", 6.0, {param (13, 0), param (1, 0.85), param (0, 1)}});
	s.push_back ({"stop while playing, restart", 4.0, {transport (false)}});
	s.push_back ({"", 4.0, {transport (true)}});
	return s;
}

// A deterministic stereo signal with transients and held tones: kick on every beat of the first
// tempo's grid, a noise hat on every eighth, a chord a little wider on the right.
void signal (int64_t n, float& left, float& right)
{
	const int64_t beat = 24000;
	const double t = static_cast<double> (n) / kRate;
	const double beatT = static_cast<double> (n % beat) / kRate;
	const double eighthT = static_cast<double> (n % (beat / 2)) / kRate;
	const double kick = 0.6 * std::sin (2.0 * M_PI * 60.0 * beatT) * std::exp (-beatT * 18.0);
	uint32_t h = static_cast<uint32_t> (n) * 2654435761u;
	h ^= h >> 15;
	const double hat =
	    0.15 * (static_cast<double> (h & 0xffff) / 32768.0 - 1.0) * std::exp (-eighthT * 120.0);
	const double chord = 0.1 * (std::sin (2.0 * M_PI * 220.0 * t) + std::sin (2.0 * M_PI * 261.63 * t) +
	                            std::sin (2.0 * M_PI * 329.63 * t));
	left = static_cast<float> (kick + hat + chord);
	right = static_cast<float> (kick + hat + chord + 0.05 * std::sin (2.0 * M_PI * 440.0 * t));
}

// ---------------------------------------------------------------------------------------------
// Segment digests

// FNV-1a over the samples' bits. Results below 1e-30 (600 dB below full scale) count as zero,
// as does -0: where a decaying filter reaches them its output depends on the processor's
// denormal mode (flush-to-zero moves such values by up to about 4e-38), not on the algorithm.
constexpr float kNegligible = 1e-30f;

struct Digest
{
	uint64_t hash = 1469598103934665603ull;
	double sumSquares = 0.0;
	double peak = 0.0;
	int64_t frames = 0;

	void addBytes (const void* p, size_t n)
	{
		const auto* b = static_cast<const unsigned char*> (p);
		for (size_t i = 0; i < n; ++i)
			hash = (hash ^ b[i]) * 1099511628211ull;
	}
	template <typename T>
	void add (T v, T smallest)
	{
		if (std::fabs (v) < smallest)
			v = 0;
		addBytes (&v, sizeof v);
		sumSquares += static_cast<double> (v) * static_cast<double> (v);
		peak = std::max (peak, std::fabs (static_cast<double> (v)));
	}
	template <typename T>
	void addFrame (T l, T r, T smallest)
	{
		add (l, smallest);
		add (r, smallest);
		++frames;
	}
	std::string line (const std::string& label) const
	{
		char text[160];
		std::snprintf (text, sizeof text, "%" PRId64 " %016" PRIx64 " %.6e %.6e", frames, hash,
		               frames ? std::sqrt (sumSquares / (2.0 * frames)) : 0.0, peak);
		return label + " | " + text;
	}
};

// Renders the script through the bundle; one digest line per segment.
std::vector<std::string> renderBundle ()
{
	std::vector<std::string> lines;
	auto p = vamplet::test::startVamplet (kRate, kBlock);
	if (!p)
		return lines;
	vamplet::host::Transport& t = p->transport ();
	t.tempo = 120.0;
	int64_t input = 0;      // input sample counter, independent of the song position
	bool burstOnly = false; // only the first 50 ms of every second sound
	int index = 0;
	for (const Segment& seg : script ())
	{
		for (const Action& a : seg.actions)
		{
			switch (a.act)
			{
				case Act::kParam:
					p->setParameter (static_cast<Steinberg::Vst::ParamID> (a.a), a.b);
					break;
				case Act::kTempo:
					t.tempo = a.a;
					break;
				case Act::kJump:
					t.ppqPosition = a.a;
					t.samplePosition =
					    static_cast<int64_t> (std::llround (a.a * 60.0 / t.tempo * kRate));
					break;
				case Act::kTransport:
					t.playing = a.a != 0.0;
					break;
				case Act::kCycle:
					t.cycleActive = a.b > a.a;
					t.cycleStart = a.a;
					t.cycleEnd = a.b;
					break;
				case Act::kSilence:
					burstOnly = a.a != 0.0;
					break;
			}
		}
		Digest d;
		const int64_t frames = static_cast<int64_t> (seg.beats * 60.0 / t.tempo * kRate);
		for (int64_t done = 0; done < frames;)
		{
			const int n = static_cast<int> (std::min<int64_t> (kBlock, frames - done));
			for (int i = 0; i < n; ++i)
			{
				float l = 0.0f, r = 0.0f;
				if (!burstOnly || (input + i) % 48000 < 2400)
					signal (input + i, l, r);
				p->input32 (0, 0)[i] = l;
				p->input32 (0, 1)[i] = r;
			}
			EXPECT_TRUE (p->processBlock (n));
			for (int i = 0; i < n; ++i)
			{
				d.addFrame (p->output32 (0, 0)[i], p->output32 (0, 1)[i], kNegligible);
			}
			input += n;
			done += n;
		}
		char label[200];
		std::snprintf (label, sizeof label, "bundle %03d %s", index++,
		               seg.label.empty () ? "-" : seg.label.c_str ());
		lines.push_back (d.line (label));
	}
	return lines;
}

// Renders through the engine with all four automation tracks enabled and moving: the loop size,
// dry/wet, "param" and pitch follow their steps, across a tempo change, a cycle wrap and a jump.
std::vector<std::string> renderAutomation ()
{
	std::vector<std::string> lines;
	vamplet::VampletFX fx;
	fx.resume (kRate, kBlock);
	fx.setParameter (vamplet::kParamLoopSize, 0.25);
	fx.setParameter (vamplet::kParamFxOn, 1.0);
	fx.setParameter (vamplet::kParamFxId, 3 / 7.0);
	fx.setParameter (vamplet::kParamFreePitch, 1.0);
	vamplet::LoopSequencerData data;
	for (int j = 0; j < vamplet::VampletFX::kAutomationTracks; ++j)
	{
		data.tracks[j].enabled = true;
		data.tracks[j].empty = false;
		data.tracks[j].speed = j == 2 ? 2.0 : 1.0;
		for (int k = 0; k < vamplet::StepTrack::kStepCount; ++k)
			data.tracks[j].stepValues[k] = std::fmod (0.13 * (k + 1) * (j + 2), 1.0);
	}
	fx.copyStepSequencerFromData (data);

	struct Part
	{
		const char* label;
		double beats;
		double tempo;
		double jump; // < 0: none
		bool cycle;
		float loop;
	};
	const Part parts[] = {{"capture", 4.0, 120.0, -1.0, false, 0.0f},
	                      {"automated loop", 16.0, 120.0, -1.0, false, 1.0f},
	                      {"tempo 100", 12.0, 100.0, -1.0, false, 1.0f},
	                      {"cycle", 12.0, 100.0, 60.0, true, 1.0f},
	                      {"jump", 8.0, 100.0, 13.5, false, 1.0f},
	                      {"loop off", 6.0, 100.0, -1.0, false, 0.0f}};
	std::vector<float> inL (kBlock), inR (kBlock), outL (kBlock), outR (kBlock);
	double ppq = 0.0;
	int64_t input = 0;
	int index = 0;
	for (const Part& part : parts)
	{
		fx.setParameter (vamplet::kParamLoop, part.loop);
		if (part.jump >= 0.0)
			ppq = part.jump;
		const double cycleStart = 60.0, cycleEnd = 66.0;
		Digest d;
		const double spb = 60.0 * kRate / part.tempo;
		const int64_t frames = static_cast<int64_t> (part.beats * spb);
		for (int64_t done = 0; done < frames;)
		{
			const int n = static_cast<int> (std::min<int64_t> (kBlock, frames - done));
			vamplet::HostTimeInfo h;
			h.timeInfoValid = true;
			h.playing = true;
			h.tempoValid = true;
			h.tempo = part.tempo;
			h.sampleRate = kRate;
			h.samplesPerBeat = spb;
			h.ppqPosValid = true;
			h.ppqPos = ppq;
			h.samplePos = static_cast<int64_t> (std::llround (ppq * spb));
			h.cycleActive = part.cycle;
			h.cycleStartPos = cycleStart;
			h.cycleEndPos = cycleEnd;
			fx.setHostTime (h);
			for (int i = 0; i < n; ++i)
				signal (input + i, inL[i], inR[i]);
			float* in[2] = {inL.data (), inR.data ()};
			float* out[2] = {outL.data (), outR.data ()};
			fx.process (in, out, n);
			for (int i = 0; i < n; ++i)
				d.addFrame (outL[i], outR[i], kNegligible);
			input += n;
			done += n;
			ppq += n / spb;
			if (part.cycle && ppq >= cycleEnd)
				ppq -= cycleEnd - cycleStart;
		}
		char label[120];
		std::snprintf (label, sizeof label, "engine %03d %s", index++, part.label);
		lines.push_back (d.line (label));
	}
	return lines;
}

std::vector<std::string> renderAll ()
{
	std::vector<std::string> lines = renderBundle ();
	for (const std::string& l : renderAutomation ())
		lines.push_back (l);
	return lines;
}

std::map<std::string, std::string> byLabel (const std::vector<std::string>& lines)
{
	std::map<std::string, std::string> m;
	for (const std::string& l : lines)
	{
		const size_t bar = l.find (" | ");
		if (bar != std::string::npos)
			m[l.substr (0, bar)] = l.substr (bar + 3);
	}
	return m;
}

} // namespace

TEST (GoldenOutput, FixedScriptRendersAsTheStoredReference)
{
	TestHome home;
	const std::vector<std::string> lines = renderAll ();
	ASSERT_FALSE (lines.empty ());

	if (std::getenv ("VAMPLET_GOLDEN_WRITE"))
	{
		std::ofstream out (VAMPLET_GOLDEN_REFERENCE);
		out << "# segment | frames hash rms peak  (tests/engine/golden_test.cpp; regenerate with\n"
		       "# VAMPLET_GOLDEN_WRITE=1 build/tests/engine/engine_golden_tests)\n";
		for (const std::string& l : lines)
			out << l << "\n";
		ASSERT_TRUE (out.good ()) << "cannot write " << VAMPLET_GOLDEN_REFERENCE;
		GTEST_SKIP () << "reference written to " << VAMPLET_GOLDEN_REFERENCE;
	}

	std::ifstream in (VAMPLET_GOLDEN_REFERENCE);
	ASSERT_TRUE (in) << "no reference at " << VAMPLET_GOLDEN_REFERENCE;
	std::vector<std::string> stored;
	for (std::string l; std::getline (in, l);)
		if (!l.empty () && l[0] != '#')
			stored.push_back (l);
	const auto expected = byLabel (stored);
	const auto actual = byLabel (lines);
	EXPECT_EQ (expected.size (), actual.size ());
	int differing = 0;
	for (const auto& [label, got] : actual)
	{
		const auto it = expected.find (label);
		if (it == expected.end ())
		{
			ADD_FAILURE () << "segment not in the reference: " << label;
		}
		else if (it->second != got)
		{
			++differing;
			ADD_FAILURE () << label << "\n  reference: " << it->second << "\n  rendered:  " << got;
		}
	}
	EXPECT_EQ (differing, 0);
}
