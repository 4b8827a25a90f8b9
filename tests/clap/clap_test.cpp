// SPDX-License-Identifier: GPL-3.0-or-later
// The CLAP build as a CLAP host sees it, through the built Vamplet.clap: what it publishes, the
// parameter texts beside the VST 3 controller's, a flush outside processing, which thread it
// calls the host from, no allocation while processing, and refused or clamped bad input.
#include "host/plugininstance.h"
#include "clap/clapplugin.h"
#include "host/render/claprenderplugin.h"
#include "host/utf16.h"
#include "params/parameters.h"
#include "params/statechunk.h"
#include "tests/support/alloc_counter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>

using namespace vamplet;
using render::ClapRenderPlugin;

namespace {

std::unique_ptr<ClapRenderPlugin> loadClap ()
{
	std::string error;
	auto plugin = ClapRenderPlugin::load (VAMPLET_CLAP_BUNDLE, &error);
	EXPECT_TRUE (plugin) << error;
	return plugin;
}

// The parameter values the plug-in's saved state holds.
std::vector<double> savedValues (render::RenderPlugin& plugin)
{
	std::vector<char> bytes;
	EXPECT_TRUE (plugin.saveState (bytes));
	double values[kNumEngineParams] {};
	int count = 0;
	EXPECT_TRUE (parseChunk (bytes.data (), static_cast<int> (bytes.size ()), values, &count));
	return {values, values + count};
}

const clap_plugin_params_t* paramsOf (const ClapRenderPlugin& p)
{
	return static_cast<const clap_plugin_params_t*> (p.plugin ()->get_extension (p.plugin (), CLAP_EXT_PARAMS));
}

} // namespace

TEST (Clap, PublishesTheVst3ParametersWithTheirSteps)
{
	auto clap = loadClap ();
	ASSERT_TRUE (clap);
	EXPECT_EQ (clap->name (), "Vamplet");
	const auto& infos = clap->parameterInfos ();
	ASSERT_EQ (infos.size (), std::size (kHostParamOrder));
	for (size_t i = 0; i < infos.size (); ++i)
	{
		const clap_param_info_t& info = infos[i];
		const ParamDesc& d = kParams[kHostParamOrder[i]];
		SCOPED_TRACE (info.name);
		EXPECT_EQ (info.id, static_cast<clap_id> (d.id));
		const bool list = d.kind == ParamKind::List || d.kind == ParamKind::ProgramList;
		EXPECT_EQ ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, d.steps > 0 || list);
		EXPECT_EQ ((info.flags & CLAP_PARAM_IS_ENUM) != 0, list);
		EXPECT_EQ ((info.flags & CLAP_PARAM_IS_BYPASS) != 0, d.isBypass);
		EXPECT_EQ ((info.flags & CLAP_PARAM_IS_AUTOMATABLE) != 0, d.automatable);
		EXPECT_EQ (info.min_value, 0.0);
		EXPECT_EQ (info.max_value, (info.flags & CLAP_PARAM_IS_STEPPED) ? d.steps : 1.0);
		EXPECT_DOUBLE_EQ (info.default_value, d.startValue * info.max_value);
	}
}

TEST (Clap, ParameterTextsMatchTheVst3Controller)
{
	auto clap = loadClap ();
	ASSERT_TRUE (clap);
	std::string error;
	auto vst3 = host::PluginInstance::load (VAMPLET_VST3_BUNDLE, &error);
	ASSERT_TRUE (vst3) << error;
	const clap_plugin_params_t* params = paramsOf (*clap);
	ASSERT_TRUE (params);

	const double values[] = {0.0, 0.1, 0.199, 0.2, 0.25, 1.0 / 3.0, 0.5, 0.5001, 0.7, 0.9, 0.99, 1.0};
	const char* texts[] = {"OFF", "ON", "1 bar", "1/16 ", "1/16 BAR", "Default", "-100", "37", "250",
	                       "0.25", "1e3", "-2", "nan", "abc", "On", ""};
	for (const clap_param_info_t& info : clap->parameterInfos ())
	{
		SCOPED_TRACE (info.name);
		for (double v : values)
		{
			char text[256] {};
			ASSERT_TRUE (params->value_to_text (clap->plugin (), info.id, v * info.max_value, text, sizeof (text)));
			EXPECT_EQ (text, vst3->parameterString (info.id, v)) << "value " << v;
		}
		for (const char* t : texts)
		{
			Steinberg::Vst::String128 wide {};
			const std::u16string u = host::utf8ToUtf16 (t);
			std::copy (u.begin (), u.end (), wide);
			double normalised = -1.0;
			const bool vst3Took =
			    vst3->controller ()->getParamValueByString (info.id, wide, normalised) == Steinberg::kResultOk;
			double clapValue = -1.0;
			const bool clapTook = params->text_to_value (clap->plugin (), info.id, t, &clapValue);
			ASSERT_EQ (clapTook, vst3Took) << "text '" << t << "'";
			if (clapTook)
			{
				EXPECT_DOUBLE_EQ (clapValue, normalised * info.max_value) << "text '" << t << "'";
			}
		}
	}
	// A text that does not fit is cut, never overrun.
	char small[4];
	std::memset (small, 'x', sizeof (small));
	ASSERT_TRUE (params->value_to_text (clap->plugin (), kParamFxId, 1.0, small, sizeof (small)));
	EXPECT_STREQ (small, "Del");
}

// A flush outside processing changes what plays and what is saved, before activation and while
// activated but stopped.
TEST (Clap, FlushOutsideProcessingChangesTheState)
{
	for (bool activated : {false, true})
	{
		SCOPED_TRACE (activated ? "activated, stopped" : "not activated");
		auto clap = loadClap ();
		ASSERT_TRUE (clap);
		std::string error;
		if (activated)
		{
			ASSERT_TRUE (clap->setup (48000.0, 256, false, &error)) << error;
			ASSERT_TRUE (clap->stopProcessing ());
		}
		EXPECT_EQ (savedValues (*clap)[kParamLoopSize], kParams[kParamLoopSize].startValue);
		ASSERT_TRUE (clap->setParameter (kParamLoopSize, 0.6, 0));
		ASSERT_TRUE (clap->setParameter (kParamDryWet, 0.25, 17));
		ASSERT_TRUE (clap->flushParameters ());
		const std::vector<double> values = savedValues (*clap);
		EXPECT_FLOAT_EQ (values[kParamLoopSize], 0.6f);
		EXPECT_FLOAT_EQ (values[kParamDryWet], 0.25f);
		double current = 0.0;
		ASSERT_TRUE (paramsOf (*clap)->get_value (clap->plugin (), kParamLoopSize, &current));
		EXPECT_FLOAT_EQ (static_cast<float> (current), 0.6f * 5.0f);
	}
}

// Values beyond a parameter's CLAP range are held to it; bad state streams are refused and
// change nothing.
TEST (Clap, BadInputIsClampedOrRefused)
{
	auto clap = loadClap ();
	ASSERT_TRUE (clap);
	std::string error;
	ASSERT_TRUE (clap->setup (44100.0, 128, false, &error)) << error;
	struct Case
	{
		int id;
		double normalised; // sent as this fraction of the CLAP range, beyond it
		double stored;
	};
	const Case cases[] = {{kParamLoopSize, 7.0, 1.0}, {kParamPitch, -3.0, 0.0}, {kParamDryWet, 1e9, 1.0},
	                      {kParamFxParam, -0.5, 0.0}, {kParamReverse, 2.0, 1.0}};
	for (const Case& c : cases)
		ASSERT_TRUE (clap->setParameter (static_cast<uint32_t> (c.id), c.normalised, 3));
	ASSERT_TRUE (clap->processBlock (64));
	const std::vector<double> values = savedValues (*clap);
	for (const Case& c : cases)
		EXPECT_EQ (values[static_cast<size_t> (c.id)], c.stored) << "parameter " << c.id;

	std::vector<char> good;
	ASSERT_TRUE (clap->saveState (good));
	ASSERT_EQ (good.size (), static_cast<size_t> (kChunkBytes));
	std::vector<char> wrongVersion = good;
	wrongVersion[0] = 7;
	std::vector<char> notANumber = good;
	const double nan = std::numeric_limits<double>::quiet_NaN ();
	std::memcpy (notANumber.data () + kChunkHeaderBytes, &nan, sizeof (nan));
	const std::vector<char> bad[] = {{}, {good.begin (), good.begin () + 7}, {good.begin (), good.end () - 1},
	                                 wrongVersion, notANumber};
	for (const std::vector<char>& b : bad)
	{
		EXPECT_FALSE (clap->restoreState (b)) << b.size () << " bytes";
		std::vector<char> after;
		ASSERT_TRUE (clap->saveState (after));
		EXPECT_EQ (after, good);
	}
}

// The plug-in calls the host's audio-thread functions only from the audio thread and its
// main-thread functions only from the main thread, and refuses main-thread work asked of it on
// the audio thread.
TEST (Clap, CallsTheHostFromTheRightThreads)
{
	auto clap = loadClap ();
	ASSERT_TRUE (clap);
	std::string error;
	ASSERT_TRUE (clap->setup (44100.0, 256, false, &error)) << error;
	std::vector<char> state;
	ASSERT_TRUE (clap->saveState (state));

	bool stateTakenOnAudioThread = true;
	std::thread audio ([&] {
		clap->setAudioThread (std::this_thread::get_id ());
		// The loop switched on and off again: the output's tail changes twice.
		for (int block = 0; block < 40; ++block)
		{
			if (block == 10)
				clap->setParameter (kParamLoop, 1.0, 5);
			if (block == 30)
				clap->setParameter (kParamLoop, 0.0, 100);
			clap->processBlock (256);
		}
		stateTakenOnAudioThread = clap->restoreState (state);
	});
	audio.join ();
	clap->setAudioThread ({});
	EXPECT_FALSE (stateTakenOnAudioThread);
	ASSERT_TRUE (clap->restoreState (state)); // asks the host to rescan the values

	int tails = 0, rescans = 0;
	for (const ClapRenderPlugin::HostCallRecord& r : clap->hostCalls ())
	{
		switch (r.call)
		{
			case ClapRenderPlugin::HostCall::kTailChanged:
				++tails;
				EXPECT_TRUE (r.onAudioThread && !r.onMainThread);
				break;
			case ClapRenderPlugin::HostCall::kParamsRescan:
			case ClapRenderPlugin::HostCall::kParamsClear:
				++rescans;
				EXPECT_TRUE (r.onMainThread && !r.onAudioThread);
				break;
			case ClapRenderPlugin::HostCall::kParamsRequestFlush:
				EXPECT_FALSE (r.onAudioThread);
				break;
		}
	}
	EXPECT_EQ (tails, 2);
	EXPECT_EQ (rescans, 1);
}

// A session with parameter changes, notes, a tempo change and a stop: no block allocates, in the
// plug-in or in the host around it.
TEST (Clap, ProcessingAllocatesNothing)
{
	auto clap = loadClap ();
	ASSERT_TRUE (clap);
	std::string error;
	ASSERT_TRUE (clap->setup (44100.0, 512, false, &error)) << error;
	ASSERT_TRUE (clap->processBlock (512)); // first block outside the count

	render::RenderTransport transport;
	alloc_counter::Counting counting;
	for (int block = 0; block < 400; ++block)
	{
		if (block == 20)
			clap->setParameter (kParamLoop, 1.0, 11);
		if (block % 37 == 5)
			clap->setParameter (kParamLoopSize, (block % 6) / 5.0, block % 300);
		if (block == 90)
			clap->setParameter (kParamFxOn, 1.0, 0);
		if (block % 50 == 0)
		{
			clap->setParameter (kParamFxId, (block / 50 % 8) / 7.0, 7);
			clap->noteOn (60, 0.8f, 100);
			clap->noteOff (60, 0.0f, 400);
		}
		if (block == 200)
		{
			transport.tempo = 97.0;
			clap->setTransport (transport);
		}
		if (block == 300 || block == 320)
		{
			transport.playing = block == 320;
			clap->setTransport (transport);
		}
		for (int c = 0; c < clap->inputChannels (); ++c)
			for (int i = 0; i < 333; ++i)
				clap->input32 (c)[i] = static_cast<float> ((block * 333 + i) % 1000) / 1000.0f;
		ASSERT_TRUE (clap->processBlock (block % 3 == 0 ? 333 : 512));
	}
	EXPECT_EQ (counting.stop (), 0u);
}

// The mono configuration plays what the VST 3 bundle plays on a mono bus pair.
TEST (Clap, MonoConfigurationSoundsLikeTheVst3MonoBuses)
{
	constexpr int kBlock = 300, kBlocks = 200;
	std::string error;
	auto vst3 = host::PluginInstance::load (VAMPLET_VST3_BUNDLE, &error);
	ASSERT_TRUE (vst3) << error;
	vst3->requestArrangements ({Steinberg::Vst::SpeakerArr::kMono}, {Steinberg::Vst::SpeakerArr::kMono});
	ASSERT_TRUE (vst3->setup (44100.0, kBlock, false, &error)) << error;
	ASSERT_TRUE (vst3->busArrangementAccepted ());

	auto clap = loadClap ();
	ASSERT_TRUE (clap);
	const auto* configs = static_cast<const clap_plugin_audio_ports_config_t*> (
	    clap->plugin ()->get_extension (clap->plugin (), CLAP_EXT_AUDIO_PORTS_CONFIG));
	ASSERT_TRUE (configs);
	clap_audio_ports_config_t mono {};
	ASSERT_TRUE (configs->get (clap->plugin (), 1, &mono));
	EXPECT_EQ (mono.main_input_channel_count, 1u);
	ASSERT_TRUE (configs->select (clap->plugin (), mono.id));
	ASSERT_TRUE (clap->setup (44100.0, kBlock, false, &error)) << error;
	ASSERT_EQ (clap->inputChannels (), 1);
	ASSERT_EQ (clap->outputChannels (), 1);
	EXPECT_FALSE (configs->select (clap->plugin (), 0)) << "chosen while active";

	size_t differing = 0, looped = 0;
	for (int block = 0; block < kBlocks; ++block)
	{
		if (block == 50)
		{
			// A sixteenth loop, on from the next sixteenth.
			vst3->setParameter (kParamLoopSize, 0.9, 123);
			clap->setParameter (kParamLoopSize, 0.9, 123);
			vst3->setParameter (kParamLoop, 1.0, 123);
			clap->setParameter (kParamLoop, 1.0, 123);
		}
		for (int i = 0; i < kBlock; ++i)
			vst3->input32 (0, 0)[i] = clap->input32 (0)[i] = static_cast<float> ((block * kBlock + i) % 5000) / 5000.0f;
		ASSERT_TRUE (vst3->processBlock (kBlock));
		ASSERT_TRUE (clap->processBlock (kBlock));
		for (int i = 0; i < kBlock; ++i)
		{
			differing += vst3->output32 (0, 0)[i] != clap->output32 (0)[i];
			looped += clap->output32 (0)[i] != clap->input32 (0)[i];
		}
	}
	EXPECT_EQ (differing, 0u);
	EXPECT_GT (looped, 10000u) << "the loop never played";
}

// The CLAP transport gives the song position in fixed point (2^-31 beat and second); a tempo
// change or a restart lands wherever the host was, and the engine must see the same sample as
// under the VST 3 bundle's double-precision position, at every phase of the new beat.
TEST (Clap, TempoChangesAndRestartsMatchTheVst3AtEveryPhase)
{
	struct Case
	{
		double tempo;
		long at; // the tempo change, and the restart 6001 samples after it
	};
	// Seven successive samples cover every phase of a 140 BPM beat against the 120 BPM one (six
	// beats of one are seven of the other); at 20013 and 20020 the fixed-point position lies a few
	// millionths of a sample before the whole sample the double-precision one names.
	std::vector<Case> cases = {{140.0, 20013}, {140.0, 20020}};
	for (double tempo : {140.0, 97.0})
		for (long k = 0; k < 7; ++k)
			cases.push_back ({tempo, 30000 + k});

	auto play = [] (render::RenderPlugin& plugin, const Case& c, std::vector<float>& out) {
		std::string error;
		ASSERT_TRUE (plugin.setup (44100.0, 512, false, &error)) << error;
		render::RenderTransport transport;
		plugin.setTransport (transport);
		const long stop = c.at + 4000, start = c.at + 6001, length = c.at + 30000;
		out.clear ();
		for (long pos = 0; pos < length;)
		{
			// Blocks of 256, cut so that a block starts at each transport move.
			long n = std::min<long> (256, length - pos);
			for (long move : {c.at, stop, start})
				if (pos < move && pos + n > move)
					n = move - pos;
			if (pos == c.at || pos == stop || pos == start)
			{
				transport.tempo = pos == c.at ? c.tempo : transport.tempo;
				transport.playing = pos != stop;
				plugin.setTransport (transport);
			}
			if (pos <= 10007 && pos + n > 10007)
			{
				ASSERT_TRUE (plugin.setParameter (kParamLoopSize, 0.5, static_cast<int> (10007 - pos)));
				ASSERT_TRUE (plugin.setParameter (kParamLoop, 1.0, static_cast<int> (10007 - pos)));
			}
			for (int ch = 0; ch < plugin.inputChannels (); ++ch)
				for (long i = 0; i < n; ++i)
					plugin.input32 (ch)[i] = static_cast<float> ((pos + i) % 7919) / 7919.0f;
			ASSERT_TRUE (plugin.processBlock (static_cast<int> (n)));
			out.insert (out.end (), plugin.output32 (0), plugin.output32 (0) + n);
			pos += n;
		}
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (testing::Message () << c.tempo << " BPM from sample " << c.at);
		std::string error;
		auto vst3 = render::loadRenderPlugin (VAMPLET_VST3_BUNDLE, {}, &error);
		auto clap = render::loadRenderPlugin (VAMPLET_CLAP_BUNDLE, {}, &error);
		ASSERT_TRUE (vst3 && clap) << error;
		std::vector<float> expected, got;
		play (*vst3, c, expected);
		play (*clap, c, got);
		ASSERT_EQ (got.size (), expected.size ());
		size_t first = got.size ();
		for (size_t i = 0; i < got.size () && first == got.size (); ++i)
			if (got[i] != expected[i])
				first = i;
		EXPECT_EQ (first, got.size ()) << "first difference at sample " << first;
	}
}

// The engine's view of a CLAP transport, for the fields a host may leave out.
TEST (Clap, TransportMapsToTheEnginesHostTime)
{
	auto fixedBeats = [] (double beats) { return static_cast<clap_beattime> (std::llround (beats * CLAP_BEATTIME_FACTOR)); };
	auto fixedSeconds = [] (double s) { return static_cast<clap_sectime> (std::llround (s * CLAP_SECTIME_FACTOR)); };
	constexpr uint32_t kAll = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE |
	                          CLAP_TRANSPORT_HAS_SECONDS_TIMELINE | CLAP_TRANSPORT_HAS_TIME_SIGNATURE |
	                          CLAP_TRANSPORT_IS_PLAYING;
	struct Case
	{
		const char* what;
		uint32_t flags;
		double beats, seconds;
		// expected
		double tempo, ppq;
		int64_t samplePos;
		double numerator;
	};
	// 48 kHz, 90 BPM in 7/8 (a beat is 32000 samples); the seconds timeline says 1.5 s, the beats 2.25.
	const Case cases[] = {
	    {"everything", kAll, 2.25, 1.5, 90.0, 2.25, 72000, 7.0},
	    {"no seconds: from the beats", kAll & ~CLAP_TRANSPORT_HAS_SECONDS_TIMELINE, 2.25, 0.0, 90.0, 2.25, 72000, 7.0},
	    {"no tempo", kAll & ~CLAP_TRANSPORT_HAS_TEMPO, 2.25, 1.5, kDefaultTempo, 2.25, 72000, 7.0},
	    {"no time signature", kAll & ~CLAP_TRANSPORT_HAS_TIME_SIGNATURE, 2.25, 1.5, 90.0, 2.25, 72000, 4.0},
	    {"no beats", kAll & ~CLAP_TRANSPORT_HAS_BEATS_TIMELINE, 2.25, 1.5, 90.0, 0.0, 72000, 7.0},
	    // A 2^-31 beat short of sample 72001: the host's sample.
	    {"beats a step short of a sample", kAll, 72001.0 / 32000.0 - 0.7 / CLAP_BEATTIME_FACTOR, 72001.0 / 48000.0,
	     90.0, 72001.0 / 32000.0, 72001, 7.0},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.what);
		clap_event_transport_t tr {};
		tr.flags = c.flags;
		tr.song_pos_beats = fixedBeats (c.beats);
		tr.song_pos_seconds = fixedSeconds (c.seconds);
		tr.tempo = 90.0;
		tr.tsig_num = 7;
		tr.tsig_denom = 8;
		HostTimeInfo t;
		ASSERT_TRUE (clapshell::clapTimeInfo (&tr, 48000.0, t));
		EXPECT_TRUE (t.playing);
		EXPECT_EQ (t.tempo, c.tempo);
		EXPECT_DOUBLE_EQ (t.ppqPos, c.ppq);
		EXPECT_EQ (t.samplePos, c.samplePos);
		EXPECT_EQ (t.timeSigNumerator, c.numerator);
		EXPECT_EQ (t.sampleRate, 48000.0);
	}
	HostTimeInfo none;
	EXPECT_FALSE (clapshell::clapTimeInfo (nullptr, 48000.0, none));
}
