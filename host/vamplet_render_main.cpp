// SPDX-License-Identifier: GPL-3.0-or-later
// vamplet-render: renders a WAV file or a generated beat through a plug-in bundle with a running
// transport and a timeline of parameter changes and notes, and writes the result as a WAV file.
// Usage and the timeline format: host/README.md.

#include "host/render/renderplugin.h"
#include "host/render/testsignal.h"
#include "host/render/timeline.h"

#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace vamplet;
using namespace vamplet::render;

namespace {

struct Options
{
	// The path is passed to loadRenderPlugin exactly as given, and its suffix (.vst3, .clap or
	// .lv2) picks the plug-in format.
	std::string bundle = "~/.vst3/Vamplet.vst3";
	std::string className;
	std::string input;
	std::string output;
	std::string timeline;
	double tempo = 120.0;
	// parseArgs accepts only a numerator from 1 to 64 and a denominator of 1, 2, 4, 8, 16 or 32.
	// The timeline parser and the generated beat both rely on these values.
	int num = 4;
	int den = 4;
	double rate = 0.0; // 0: 48000, or the input file's rate
	// Kept as a long so that block arithmetic against the long frame counts in run needs no casts.
	// It is limited to 1..65536 by parseArgs.
	long block = 512;
	// This may be fractional, and 0 is allowed, which generates an empty beat and renders only the
	// tail.
	double bars = 8.0;
	double tail = 0.0;
	bool doublePrecision = false;
};

const char* kUsage =
    "usage: vamplet-render -o OUT.wav [options]\n"
    "  -o, --output FILE        WAV file to write (32-bit float)\n"
    "  -i, --input FILE         WAV file to process (default: a generated drum beat)\n"
    "  -b, --bundle PATH        plug-in bundle, by its suffix: .vst3, .clap or .lv2\n"
    "                           (default ~/.vst3/Vamplet.vst3)\n"
    "      --class NAME         class to instantiate (default: the first audio module class)\n"
    "  -t, --timeline FILE      parameter changes and notes at bar/beat positions\n"
    "      --tempo BPM          transport tempo (default 120)\n"
    "      --time-sig N/D       time signature (default 4/4)\n"
    "      --rate HZ            sample rate (default 48000, or the input file's rate)\n"
    "      --block N            block size in samples (default 512)\n"
    "      --bars N             length of the generated beat in bars (default 8)\n"
    "      --tail SECONDS       silence appended after the input (default 0)\n"
    "      --double             process 64-bit samples\n"
    "  -h, --help               show this help\n";

// Thrown for a one-line error message; main prints it and exits non-zero.
struct Failure
{
	// Argument errors use 2 and everything else uses the default 1, so scripts can tell a bad
	// command line from a failed render.
	std::string message;
	int exitCode = 1;
};

// Throwing rather than exiting lets main print the message once and return its code. It also means
// the plug-in's destructor still runs, because the unique_ptr in run unwinds.
[[noreturn]] void fail (const std::string& message, int exitCode = 1)
{
	throw Failure {message, exitCode};
}

// Both bounds are inclusive. Text that does not parse, and any value outside [min, max], ends the
// program with exit code 2.
double numberArg (const std::string& name, const std::string& text, double min, double max)
{
	double v = 0.0;
	if (!parseDouble (text, v) || v < min || v > max)
		fail ("invalid " + name + " '" + text + "'", 2);
	return v;
}

Options parseArgs (int argc, char** argv)
{
	Options o;
	for (int i = 1; i < argc; ++i)
	{
		const std::string a = argv[i];
		// Each call consumes the next argument by advancing the loop counter, so that value is
		// never read as an option. A flag given last with no value fails instead of reading past
		// argv.
		auto value = [&] () -> std::string {
			if (i + 1 >= argc)
				fail ("missing value after " + a, 2);
			return argv[++i];
		};
		if (a == "-h" || a == "--help")
		{
			std::fputs (kUsage, stdout);
			// Exits at once, so options after -h are never checked and a missing -o is not
			// reported.
			std::exit (0);
		}
		else if (a == "-o" || a == "--output")
		{
			o.output = value ();
		}
		else if (a == "-i" || a == "--input")
		{
			o.input = value ();
		}
		else if (a == "-b" || a == "--bundle")
		{
			o.bundle = value ();
		}
		else if (a == "--class")
		{
			o.className = value ();
		}
		else if (a == "-t" || a == "--timeline")
		{
			o.timeline = value ();
		}
		else if (a == "--tempo")
		{
			o.tempo = numberArg (a, value (), 1.0, 999.0);
		}
		else if (a == "--time-sig")
		{
			const std::string v = value ();
			// The text is split at its first slash. For example, "6/8" gives num 6 and den 8,
			// while "4/3" is rejected by the denominator list.
			const std::size_t slash = v.find ('/');
			long num = 0, den = 0;
			if (slash == std::string::npos || !parseInt (v.substr (0, slash), num) ||
			    !parseInt (v.substr (slash + 1), den) || num < 1 || num > 64 ||
			    (den != 1 && den != 2 && den != 4 && den != 8 && den != 16 && den != 32))
				fail ("invalid --time-sig '" + v + "' (expected e.g. 4/4, 3/4, 6/8)", 2);
			o.num = static_cast<int> (num);
			o.den = static_cast<int> (den);
		}
		else if (a == "--rate")
		{
			o.rate = numberArg (a, value (), 8000.0, 768000.0);
		}
		else if (a == "--block")
		{
			// The cast truncates, so "512.9" becomes 512. The lower bound of 1 keeps the render
			// loop advancing.
			o.block = static_cast<long> (numberArg (a, value (), 1.0, 65536.0));
		}
		else if (a == "--bars")
		{
			o.bars = numberArg (a, value (), 0.0, 10000.0);
		}
		else if (a == "--tail")
		{
			o.tail = numberArg (a, value (), 0.0, 3600.0);
		}
		else if (a == "--double")
		{
			o.doublePrecision = true;
		}
		else
		{
			fail ("unknown option '" + a + "' (see --help)", 2);
		}
	}
	// Checked after the loop, so -o may appear anywhere on the command line.
	if (o.output.empty ())
		fail ("no output file given (-o OUT.wav; see --help)", 2);
	return o;
}

std::string readTextFile (const std::string& path, const std::string& what)
{
	// On failure the message uses errno, as the failed open left it.
	std::ifstream file (path);
	if (!file)
		fail ("cannot read " + what + " '" + path + "': " + std::strerror (errno));
	std::stringstream text;
	text << file.rdbuf ();
	return text.str ();
}

struct Audio
{
	double rate = 0.0;
	std::vector<std::vector<float>> channels;
	// Uses channel 0's length as the frame count for all channels. Every place that fills an Audio
	// gives all its channels the same length.
	long frames () const { return channels.empty () ? 0 : static_cast<long> (channels[0].size ()); }
};

Audio readWav (const std::string& path)
{
	SF_INFO info {};
	// A zeroed SF_INFO is required for reading. libsndfile fills in the rate, channel count and
	// frame count.
	SNDFILE* file = sf_open (path.c_str (), SFM_READ, &info);
	if (!file)
		fail ("cannot read input '" + path + "': " + sf_strerror (nullptr));
	Audio audio;
	audio.rate = info.samplerate;
	std::vector<float> interleaved (static_cast<std::size_t> (info.frames) *
	                                static_cast<std::size_t> (info.channels));
	// The frame count actually read (got) is used from here on, rather than info.frames. A short
	// read therefore gives shorter channels instead of trailing zeros.
	const sf_count_t got = sf_readf_float (file, interleaved.data (), info.frames);
	sf_close (file);
	audio.channels.assign (static_cast<std::size_t> (info.channels),
	                       std::vector<float> (static_cast<std::size_t> (got)));
	// Deinterleaves the samples. Sample i of channel c sits at i * channels + c, so for a stereo
	// file, frame 3 of the right channel is element 7.
	for (sf_count_t i = 0; i < got; ++i)
		for (int c = 0; c < info.channels; ++c)
			audio.channels[static_cast<std::size_t> (c)][static_cast<std::size_t> (i)] =
			    interleaved[static_cast<std::size_t> (i) * static_cast<std::size_t> (info.channels) +
			                static_cast<std::size_t> (c)];
	return audio;
}

void writeWav (const std::string& path, const Audio& audio)
{
	SF_INFO info {};
	// The rate is rounded to an integer for the WAV header. For example, 44100.4 becomes 44100.
	info.samplerate = static_cast<int> (std::lround (audio.rate));
	info.channels = static_cast<int> (audio.channels.size ());
	info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
	SNDFILE* file = sf_open (path.c_str (), SFM_WRITE, &info);
	if (!file)
		fail ("cannot write output '" + path + "': " + sf_strerror (nullptr));
	const long frames = audio.frames ();
	std::vector<float> interleaved (static_cast<std::size_t> (frames) * audio.channels.size ());
	for (long i = 0; i < frames; ++i)
		for (std::size_t c = 0; c < audio.channels.size (); ++c)
			interleaved[static_cast<std::size_t> (i) * audio.channels.size () + c] =
			    audio.channels[c][static_cast<std::size_t> (i)];
	const sf_count_t written = sf_writef_float (file, interleaved.data (), frames);
	const int closed = sf_close (file);
	// A short write and a failed close both count as failure. The close is where buffered data
	// gets flushed.
	if (written != frames || closed != 0)
		fail ("cannot write output '" + path + "': write failed");
}

// Resolves every parameter reference of the timeline against the plug-in's parameter list.
void resolveParameters (const RenderPlugin& plugin, std::vector<TimelineEvent>& events,
                        const std::string& source)
{
	// After this loop, every Parameter event is marked byId with an id the plug-in reported, so
	// the render loop can pass e.id directly. Errors name the timeline file and its line.
	const std::vector<RenderParameter> params = plugin.parameters ();
	for (TimelineEvent& e : events)
	{
		if (e.kind != TimelineEvent::Kind::Parameter)
			continue;
		const std::string where = source + ":" + std::to_string (e.line) + ": ";
		if (e.byId)
		{
			const bool known = std::any_of (params.begin (), params.end (),
			                                [&] (const RenderParameter& p) { return p.id == e.id; });
			if (!known)
				fail (where + "unknown parameter id " + std::to_string (e.id));
		}
		else
		{
			// If several parameters share a title, the first one in the plug-in's list is used.
			auto it = std::find_if (params.begin (), params.end (),
			                        [&] (const RenderParameter& p) { return p.title == e.title; });
			if (it == params.end ())
				fail (where + "unknown parameter '" + e.title + "'");
			e.id = it->id;
			e.byId = true;
		}
	}
}

double toDb (double v)
{
	// Silence maps to minus infinity, which printf shows as -inf. A peak of 0.5 gives about -6.02
	// dBFS.
	return v > 0.0 ? 20.0 * std::log10 (v) : -INFINITY;
}

int run (int argc, char** argv)
{
	const Options o = parseArgs (argc, argv);

	// Timeline first: its syntax errors need no plug-in.
	std::vector<TimelineEvent> events;
	// The time signature is passed along so the parser can turn bar/beat positions into
	// quarter-note (ppq) positions. The render loop then converts those to samples with
	// ppqToSample.
	if (!o.timeline.empty ())
	{
		std::string error;
		if (!parseTimeline (readTextFile (o.timeline, "timeline"), o.num, o.den, events, &error,
		                    o.timeline))
			fail (error);
	}

	Audio input;
	if (!o.input.empty ())
	{
		input = readWav (o.input);
		// A mismatch of more than half a hertz is an error, because the input is never resampled.
		if (o.rate > 0.0 && std::fabs (o.rate - input.rate) > 0.5)
			fail ("input '" + o.input + "' is " + std::to_string (static_cast<long> (input.rate)) +
			      " Hz but --rate is " + std::to_string (static_cast<long> (o.rate)) +
			      " Hz (no resampling)");
	}
	// The rate is taken from the input file first, then from --rate, and 48000 otherwise.
	const double rate = !o.input.empty () ? input.rate : (o.rate > 0.0 ? o.rate : 48000.0);

	std::string error;
	std::unique_ptr<RenderPlugin> plugin = loadRenderPlugin (o.bundle, o.className, &error);
	if (!plugin)
		fail (error);
	// Names are resolved before setup, so a misspelt parameter fails before any processing state
	// is built.
	resolveParameters (*plugin, events, o.timeline);
	if (!plugin->setup (rate, static_cast<int> (o.block), o.doublePrecision, &error))
		fail ("cannot set up '" + plugin->name () + "': " + error);
	const int inChannels = plugin->inputChannels ();
	const int outChannels = plugin->outputChannels ();
	if (outChannels <= 0)
		fail ("'" + plugin->name () + "' has no audio output");

	if (o.input.empty ())
	{
		// Converts bars into quarter notes. For example, 8 bars of 6/8 is 8*6*4/8 = 24 quarter
		// notes. At 120 BPM and 48000 Hz that is 24 * 0.5 s * 48000 = 576000 frames.
		const double quarterNotes = o.bars * o.num * 4.0 / o.den;
		const long frames = static_cast<long> (std::llround (quarterNotes * 60.0 / o.tempo * rate));
		input.rate = rate;
		input.channels =
		    generateBeat (rate, o.tempo, o.num, o.den, frames, std::max (1, std::min (2, inChannels)));
	}
	// The tail adds silent frames after the input. For example, --tail 2 at 48000 Hz adds 96000
	// frames.
	const long total = input.frames () + static_cast<long> (std::llround (o.tail * rate));

	RenderTransport transport;
	transport.tempo = o.tempo;
	transport.timeSigNumerator = o.num;
	transport.timeSigDenominator = o.den;
	transport.playing = true;
	// The transport is set once, before the first block. The loop itself never changes it.
	plugin->setTransport (transport);

	Audio output;
	output.rate = rate;
	// The output buffer is zero-filled at its full length, so each block can write straight into
	// it at offset pos.
	output.channels.assign (static_cast<std::size_t> (outChannels),
	                        std::vector<float> (static_cast<std::size_t> (total), 0.0f));

	// next walks the events in vector order. The while loop stops at the first event that belongs
	// to a later block, so the events must be ordered by position.
	std::size_t next = 0;
	// Counts events the plug-in refused to queue in their block. These are reported after the
	// render rather than being fatal.
	long dropped = 0;
	const auto started = std::chrono::steady_clock::now ();
	for (long pos = 0; pos < total; pos += o.block)
	{
		// The last block is shorter. For example, with 1000 frames and --block 512, the blocks
		// hold 512 and then 488 frames.
		const int n = static_cast<int> (std::min (o.block, total - pos));
		// Timeline events inside this block, at their sample offsets.
		while (next < events.size () && ppqToSample (events[next].ppq, o.tempo, rate) < pos + n)
		{
			const TimelineEvent& e = events[next++];
			// An event whose sample falls before this block's start is delivered at offset 0
			// instead of being skipped.
			const int offset =
			    static_cast<int> (std::max<std::int64_t> (0, ppqToSample (e.ppq, o.tempo, rate) - pos));
			bool queued = false;
			switch (e.kind)
			{
				case TimelineEvent::Kind::Parameter:
					queued = plugin->setParameter (e.id, e.value, offset);
					break;
				case TimelineEvent::Kind::NoteOn:
					queued = plugin->noteOn (e.pitch, e.velocity, offset);
					break;
				case TimelineEvent::Kind::NoteOff:
					queued = plugin->noteOff (e.pitch, e.velocity, offset);
					break;
			}
			if (!queued)
				++dropped;
		}
		// Input channel c takes file channel c (a mono file feeds every channel); past the end, silence.
		for (int c = 0; c < inChannels; ++c)
		{
			// Clamping the channel index reuses the last file channel. A mono file feeds both
			// inputs, and a 3-channel file into a stereo plug-in has its third channel ignored.
			const std::vector<float>* src =
			    input.channels.empty () ? nullptr
			                            : &input.channels[static_cast<std::size_t> (std::min<int> (
			                                  c, static_cast<int> (input.channels.size ()) - 1))];
			for (int i = 0; i < n; ++i)
			{
				const long k = pos + i;
				const float v = src && k < static_cast<long> (src->size ())
				                    ? (*src)[static_cast<std::size_t> (k)]
				                    : 0.0f;
				// The buffer type written here must match the precision chosen in setup.
				if (o.doublePrecision)
					plugin->input64 (c)[i] = v;
				else
					plugin->input32 (c)[i] = v;
			}
		}
		// A failed block aborts the run, and no output file is written.
		if (!plugin->processBlock (n))
			fail ("'" + plugin->name () + "' failed to process the block at sample " +
			      std::to_string (pos));
		for (int c = 0; c < outChannels; ++c)
		{
			float* dst = output.channels[static_cast<std::size_t> (c)].data () + pos;
			for (int i = 0; i < n; ++i)
				dst[i] = o.doublePrecision ? static_cast<float> (plugin->output64 (c)[i])
				                           : plugin->output32 (c)[i];
		}
	}
	// Covers only the block loop, so the realtime factor leaves out loading, setup and file
	// writing.
	const double seconds =
	    std::chrono::duration<double> (std::chrono::steady_clock::now () - started).count ();
	// Events left over are those whose sample position is at or after the end of the render.
	const std::size_t late = events.size () - next;
	// The name is copied first because the plug-in is destroyed before the file is written and the
	// report is printed.
	const std::string name = plugin->name ();
	plugin.reset ();

	writeWav (o.output, output);

	// Peak and RMS are taken over all channels together, not per channel.
	double peak = 0.0, sumSquares = 0.0;
	for (const auto& channel : output.channels)
	{
		for (float v : channel)
		{
			peak = std::max (peak, static_cast<double> (std::fabs (v)));
			sumSquares += static_cast<double> (v) * v;
		}
	}
	const double count = static_cast<double> (total) * outChannels;
	// An empty render (total 0) reports an RMS of 0 instead of dividing by zero.
	const double rms = count > 0 ? std::sqrt (sumSquares / count) : 0.0;
	const double duration = static_cast<double> (total) / rate;
	std::printf ("rendered %.3f s (%ld frames, %d channel%s) through '%s' at %g BPM %d/%d, %g Hz, block "
	             "%ld -> %s\n",
	             duration, total, outChannels, outChannels == 1 ? "" : "s", name.c_str (), o.tempo,
	             o.num, o.den, rate, o.block, o.output.c_str ());
	std::printf ("peak %.6f (%.2f dBFS), RMS %.6f (%.2f dBFS)\n", peak, toDb (peak), rms, toDb (rms));
	// A render too quick for the clock to measure prints no realtime factor, which avoids dividing
	// by zero.
	if (seconds > 0.0)
		std::printf ("realtime factor %.1fx (%.3f s of processing)\n", duration / seconds, seconds);
	if (late > 0)
		std::fprintf (
		    stderr,
		    "vamplet-render: warning: %zu timeline event%s after the end of the render ignored\n", late,
		    late == 1 ? "" : "s");
	if (dropped > 0)
		std::fprintf (
		    stderr,
		    "vamplet-render: warning: %ld timeline events did not fit their block and were dropped\n",
		    dropped);
	return 0;
}

} // namespace

int main (int argc, char** argv)
{
	try
	{
		// Only Failure is caught. Any other exception escapes main.
		return run (argc, argv);
	}
	catch (const Failure& f)
	{
		std::fprintf (stderr, "vamplet-render: %s\n", f.message.c_str ());
		return f.exitCode;
	}
}
