// SPDX-License-Identifier: GPL-3.0-or-later
// The loop in a real Ardour session, and what must be heard there:
//
//   loop_check input DIR    writes DIR/ramp-L.wav and DIR/ramp-R.wav, the two channels of the
//                           region the session plays, and DIR/plan.txt: the tempo, the length and
//                           the automation points the session script gives the session;
//   loop_check check FILE   reads Ardour's export of that session and checks that every sample
//                           is the input sample the loop, or the dry input, plays there;
//   loop_check recording FILE
//                           reads a host's live recording of the same input played through the
//                           loop switched on as a quarter before the transport starts, and
//                           checks that the loop repeats a beat on the host's grid.
//
// Every input sample names its origin: left sample n is (n + 1) / 2^21 (exact in single
// precision for these lengths), the right one its negative. So an exported sample says which
// input sample it is, and each loop is checked sample by sample against the stretch it must
// repeat on Ardour's beat grid. Zero is no input sample: silence fails as well.
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kTempo = 100;                    // not the 120 BPM a new Ardour session starts with
constexpr int64_t kBeat = kRate * 60 / kTempo; // 26 460 samples
constexpr int64_t kLength = 24 * kBeat;        // the session range: six bars of 4/4
constexpr double kScale = 2097152.0;           // 2^21
// Samples after a jump in the output (a start, a wrap, a stop) that the plug-in's 10 ms
// crossfades cover, with a little room.
constexpr int64_t kFade = 480;

float origin (int64_t n)
{
	return static_cast<float> (static_cast<double> (n + 1) / kScale);
}

// The input sample an output frame is, or -1 when it is none (silence, a crossfade's blend).
int64_t decode (float left, float right)
{
	const double n = std::round (static_cast<double> (left) * kScale) - 1.0;
	if (n < 0.0 || origin (static_cast<int64_t> (n)) != left || right != -left)
		return -1;
	return static_cast<int64_t> (n);
}

int64_t samples (double beats)
{
	return std::llround (beats * static_cast<double> (kBeat));
}

// An automation point on one of Vamplet's parameters, by the title Ardour shows, with the value
// Ardour shows: "Loop1" is the loop switch, "Loop1 value" the loop size (0 a bar, 1 half a bar,
// 2 a quarter), "Loop1 reverse" the reverse switch.
struct Point
{
	double beat;
	const char* param;
	double value;
};

const Point kPlan[] = {
    // A reversed quarter, switched on before the transport starts.
    {0.0, "Loop1 value", 2},
    {0.0, "Loop1 reverse", 1},
    {0.0, "Loop1", 1},
    {3.5, "Loop1", 0},
    {5.5, "Loop1 reverse", 0},
    // A quarter switched on in the middle of beat 7.
    {7.5, "Loop1", 1},
    {11.5, "Loop1", 0},
    // Half a bar switched on in the middle of its second beat.
    {12.5, "Loop1 value", 1},
    {14.5, "Loop1", 1},
    {20.5, "Loop1", 0},
};

// What the export holds from beat `from` to beat `to`: the dry input, or a loop of `length`
// beats whose passes start on beat `anchor` and every `length` beats from there.
enum class Plays
{
	Dry,
	Forwards,  // sample k of a pass is input sample anchor + k
	Backwards, // sample k of a pass is input sample anchor + length - k: from the grid line that
	           // ends the stretch back to the sample after the one that starts it
};

struct Stretch
{
	const char* what;
	double from, to;
	Plays plays;
	double anchor = 0, length = 0;
};

const Stretch kExpected[] = {
    // Switched on before the transport starts, the loop starts with it. Played backwards while
    // it records, a take would reach audio not yet recorded, so its first pass is the live
    // input; from beat 1 the beat recorded plays backwards. The stop waits for the beat.
    {"reversed quarter, first pass", 0, 1, Plays::Dry},
    {"reversed quarter", 1, 4, Plays::Backwards, 0, 1},
    {"dry after the reversed quarter stops on beat 4", 4, 8, Plays::Dry},
    // Switched on in the middle of beat 7: from beat 8, the beat before it over and over.
    {"quarter from beat 8", 8, 12, Plays::Forwards, 7, 1},
    {"dry after the quarter stops on beat 12", 12, 15, Plays::Dry},
    // Half a bar keeps to the half-bar grid: started on beat 15 it plays live up to beat 16,
    // then the half bar from beat 14 over and over.
    {"half bar from beat 15", 15, 21, Plays::Forwards, 14, 2},
    {"dry after the half bar stops on beat 21", 21, 24, Plays::Dry},
};

// Where sample t falls in a pass of the stretch's loop.
int64_t inPass (const Stretch& s, int64_t t)
{
	const int64_t length = samples (s.length);
	return ((t - samples (s.anchor)) % length + length) % length;
}

// The input sample stretch `s` plays at sample t.
int64_t expected (const Stretch& s, int64_t t)
{
	if (s.plays == Plays::Dry)
		return t;
	const int64_t k = inPass (s, t);
	return samples (s.anchor) + (s.plays == Plays::Forwards ? k : samples (s.length) - k);
}

// True for the samples a crossfade may cover: right after the stretch's start, and right after
// each wrap of its loop.
bool inFade (const Stretch& s, int64_t t)
{
	if (t - samples (s.from) < kFade)
		return true;
	return s.plays != Plays::Dry && inPass (s, t) < kFade;
}

bool writeRamp (const std::string& path, float sign)
{
	SF_INFO info {};
	info.samplerate = kRate;
	info.channels = 1;
	info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
	SNDFILE* f = sf_open (path.c_str (), SFM_WRITE, &info);
	if (!f)
	{
		std::fprintf (stderr, "loop_check: cannot write %s: %s\n", path.c_str (), sf_strerror (nullptr));
		return false;
	}
	std::vector<float> ramp (static_cast<size_t> (kLength));
	for (int64_t n = 0; n < kLength; ++n)
		ramp[static_cast<size_t> (n)] = sign * origin (n);
	const bool ok = sf_writef_float (f, ramp.data (), kLength) == kLength;
	sf_close (f);
	return ok;
}

int writeInput (const std::string& dir)
{
	if (!writeRamp (dir + "/ramp-L.wav", 1.0f) || !writeRamp (dir + "/ramp-R.wav", -1.0f))
		return 1;
	std::ofstream plan (dir + "/plan.txt");
	plan << "rate " << kRate << "\ntempo " << kTempo << "\nlength " << kLength << "\n";
	for (const Point& p : kPlan)
		plan << "point " << samples (p.beat) << " " << p.value << " " << p.param << "\n";
	return plan.good () ? 0 : 1;
}

// Reads the whole file as interleaved frames; false (and says why) when it cannot.
bool readFrames (const std::string& path, SF_INFO& info, std::vector<float>& frames)
{
	SNDFILE* f = sf_open (path.c_str (), SFM_READ, &info);
	if (!f)
	{
		std::fprintf (stderr, "loop_check: cannot read %s: %s\n", path.c_str (), sf_strerror (nullptr));
		return false;
	}
	frames.assign (static_cast<size_t> (info.frames) * static_cast<size_t> (info.channels), 0.0f);
	sf_readf_float (f, frames.data (), info.frames);
	sf_close (f);
	return true;
}

int check (const std::string& path)
{
	SF_INFO info {};
	std::vector<float> frames;
	if (!readFrames (path, info, frames))
		return 1;
	if (info.channels != 2 || info.samplerate != kRate || info.frames != kLength)
	{
		std::printf (
		    "FAIL: %s has %lld frames of %d channels at %d Hz, not %lld stereo frames at %d Hz\n",
		    path.c_str (), static_cast<long long> (info.frames), info.channels, info.samplerate,
		    static_cast<long long> (kLength), kRate);
		return 1;
	}

	int failed = 0;
	for (const Stretch& s : kExpected)
	{
		int64_t checked = 0, wrong = 0;
		for (int64_t t = samples (s.from); t < samples (s.to); ++t)
		{
			if (inFade (s, t))
				continue;
			++checked;
			const float left = frames[static_cast<size_t> (2 * t)];
			const int64_t got = decode (left, frames[static_cast<size_t> (2 * t + 1)]);
			const int64_t want = expected (s, t);
			if (got == want)
				continue;
			if (wrong++ < 5)
			{
				std::printf ("  sample %lld (beat %.4f): ", static_cast<long long> (t),
				             static_cast<double> (t) / kBeat);
				if (left == 0.0f)
					std::printf ("silence");
				else if (got < 0)
					std::printf ("%g, no input sample", static_cast<double> (left));
				else
					std::printf ("input sample %lld", static_cast<long long> (got));
				std::printf (", expected input sample %lld\n", static_cast<long long> (want));
			}
		}
		std::printf ("%s %s: beats %g to %g, %lld samples checked, %lld wrong\n",
		             wrong ? "FAIL" : "ok  ", s.what, s.from, s.to, static_cast<long long> (checked),
		             static_cast<long long> (wrong));
		if (wrong)
			++failed;
	}
	std::printf (failed ? "loop_check: FAILED\n" : "loop_check: passed\n");
	return failed ? 1 : 0;
}

// A live recording starts and ends anywhere around the transport's run. Its first run of input
// samples says where the song was: until the loop starts the input plays live. The loop must
// start on a beat within the first three and from there repeat the beat before it, each pass
// on the host's beat grid, to the last sample heard. (A host whose first playing block says
// nothing of the transport has the loop see the transport start a block late; its first, live
// pass then lasts a beat longer.)
int checkRecording (const std::string& path)
{
	SF_INFO info {};
	std::vector<float> frames;
	if (!readFrames (path, info, frames))
		return 1;
	if (info.channels != 2 || info.samplerate != kRate)
	{
		std::printf ("FAIL: %s has %d channels at %d Hz, not 2 at %d Hz\n", path.c_str (), info.channels,
		             info.samplerate, kRate);
		return 1;
	}
	auto at = [&] (int64_t r) {
		return decode (frames[static_cast<size_t> (2 * r)], frames[static_cast<size_t> (2 * r + 1)]);
	};
	// The host may fade its output in as the transport starts: the song position comes from the
	// first run of input samples that follow one another.
	constexpr int64_t kRun = 64;
	auto runStarts = [&] (int64_t r) {
		const int64_t o = at (r);
		if (o < 0 || r + kRun > info.frames)
			return false;
		for (int64_t k = 1; k < kRun; ++k)
			if (at (r + k) != o + k)
				return false;
		return true;
	};
	int64_t first = 0, last = info.frames - 1;
	while (first < info.frames && !runStarts (first))
		++first;
	while (last > first && at (last) < 0)
		--last;
	if (first >= info.frames)
	{
		std::printf ("FAIL: %s holds no input sample\n", path.c_str ());
		return 1;
	}
	const int64_t songStart = at (first) - first; // the song position of recording sample 0
	// The loop's first beat: the first beat line after which the output is no longer the input.
	int64_t startBeat = 1;
	while (startBeat <= 3)
	{
		const int64_t t = startBeat * kBeat + kFade;
		if (t - songStart > last || at (t - songStart) != t)
			break;
		++startBeat;
	}
	const Stretch loop {"quarter", 0, 0, Plays::Forwards, static_cast<double> (startBeat - 1), 1};
	int64_t checked = 0, wrong = 0;
	for (int64_t r = first; r <= last; ++r)
	{
		const int64_t t = r + songStart;
		const bool looping = t >= startBeat * kBeat;
		if (looping && inPass (loop, t) < kFade)
			continue;
		++checked;
		const int64_t got = at (r), want = looping ? expected (loop, t) : t;
		if (got != want && wrong++ < 5)
			std::printf ("  song sample %lld (beat %.4f): input sample %lld, expected %lld\n",
			             static_cast<long long> (t), static_cast<double> (t) / kBeat,
			             static_cast<long long> (got), static_cast<long long> (want));
	}
	const double loopedBeats = static_cast<double> (last + 1 + songStart) / kBeat - static_cast<double> (startBeat);
	const bool passed = wrong == 0 && startBeat <= 3 && loopedBeats >= 8.0;
	std::printf ("%s quarter switched on before the transport starts: live to beat %lld, then beat %lld "
	             "over and over to beat %.3f; %lld samples checked, %lld wrong\n",
	             passed ? "ok  " : "FAIL", static_cast<long long> (startBeat),
	             static_cast<long long> (startBeat - 1), static_cast<double> (last + 1 + songStart) / kBeat,
	             static_cast<long long> (checked), static_cast<long long> (wrong));
	if (startBeat > 3)
		std::printf ("  the loop did not start on one of the first three beats\n");
	if (loopedBeats < 8.0)
		std::printf ("  the recording holds %.2f beats of the loop; at least 8 are needed\n", loopedBeats);
	std::printf (passed ? "loop_check: passed\n" : "loop_check: FAILED\n");
	return passed ? 0 : 1;
}

} // namespace

int main (int argc, char** argv)
{
	if (argc == 3 && std::strcmp (argv[1], "input") == 0)
		return writeInput (argv[2]);
	if (argc == 3 && std::strcmp (argv[1], "check") == 0)
		return check (argv[2]);
	if (argc == 3 && std::strcmp (argv[1], "recording") == 0)
		return checkRecording (argv[2]);
	std::fprintf (stderr, "usage: loop_check input DIR | loop_check check EXPORT.wav | "
	                      "loop_check recording RECORDING.wav\n");
	return 2;
}
