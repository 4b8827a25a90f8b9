// SPDX-License-Identifier: GPL-3.0-or-later
// Our bundle in our host under the treatment careless hosts give a plug-in: activation churn
// with a different set-up each time, empty blocks and missing channel buffers, arrangement
// changes while inactive, many instances processing at once on their own threads, and module
// reloads. Nothing may crash; CI runs these under AddressSanitizer (leaks) and UBSan too.
#include "host/module.h"
#include "host/plugininstance.h"
#include "params/paramids.h"
#include "tests/support/bundlerig.h"
#include "tests/support/testhome.h"

#include "pluginterfaces/vst/vstspeaker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace vamplet::host;
using namespace Steinberg;
using namespace Steinberg::Vst;
using vamplet::test::loadVamplet;

namespace {

constexpr ParamID kLoop = vamplet::kParamLoop, kLoopSize = vamplet::kParamLoopSize,
                  kFxOn = vamplet::kParamFxOn, kFxId = vamplet::kParamFxId;

// Fills the main input with a sine, processes one block and checks that every output sample of
// the main bus is finite and bounded.
void processChecked (PluginInstance& p, int n, double& phase)
{
	for (int c = 0; c < p.inputChannels (0); ++c)
		for (int i = 0; i < n; ++i)
			p.input32 (0, c)[i] = static_cast<float> (0.5 * std::sin (phase + 0.05 * i));
	phase += 0.05 * n;
	ASSERT_TRUE (p.processBlock (n));
	for (int c = 0; c < p.outputChannels (0); ++c)
		for (int i = 0; i < n; ++i)
		{
			const float v = p.output32 (0, c)[i];
			ASSERT_TRUE (std::isfinite (v) && std::fabs (v) <= 4.0f)
			    << "channel " << c << " sample " << i << ": " << v;
		}
}

class Abuse : public ::testing::Test
{
protected:
	TestHome home;
};

} // namespace

// 1000 activations, each with another sample rate and maximum block size, a playing loop with
// its effects, and blocks of the full, a partial and an empty length.
TEST_F (Abuse, ThousandActivationsWithChangingSetups)
{
	const double rates[] = {22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0};
	const int blocks[] = {1, 2, 3, 64, 441, 1024, 4096, 8192};
	auto p = loadVamplet ();
	ASSERT_TRUE (p);
	double phase = 0.0;
	for (int cycle = 0; cycle < 1000; ++cycle)
	{
		const double rate = rates[cycle % 7];
		const int block = blocks[(cycle / 7 + cycle) % 8];
		std::string error;
		ASSERT_TRUE (p->setup (rate, block, false, &error)) << error << " at cycle " << cycle;
		p->setParameter (kLoop, cycle % 3 == 0 ? 0.0 : 1.0);
		p->setParameter (kLoopSize, (cycle % 6) / 5.0);
		p->setParameter (kFxOn, cycle % 2);
		p->setParameter (kFxId, (cycle % 8) / 7.0);
		processChecked (*p, block, phase);
		processChecked (*p, (block + 1) / 2, phase);
		processChecked (*p, 0, phase);
		p->shutdown ();
	}
}

// Empty blocks and blocks whose channel buffers are missing (a null array or null channels, on
// either side) are survived; the next whole block renders normally.
TEST_F (Abuse, EmptyBlocksAndMissingChannelBuffers)
{
	auto p = loadVamplet ();
	ASSERT_TRUE (p);
	ASSERT_TRUE (p->setup (48000.0, 256));
	p->setParameter (kLoop, 1.0);
	double phase = 0.0;
	processChecked (*p, 256, phase);

	enum Damage
	{
		NullOutputArray,
		NullOutputChannels,
		NullInputArray,
		NullInputChannels,
		NoBuses
	};
	struct Hook
	{
		Damage damage;
	} hook {};
	p->setProcessFunction (
	    [] (IAudioProcessor& processor, ProcessData& data, void* user) -> tresult {
		    const Damage damage = static_cast<Hook*> (user)->damage;
		    ProcessData copy = data;
		    AudioBusBuffers in = data.inputs[0], out = data.outputs[0];
		    float* nulls[2] = {nullptr, nullptr};
		    copy.inputs = &in;
		    copy.outputs = &out;
		    switch (damage)
		    {
			    case NullOutputArray:
				    out.channelBuffers32 = nullptr;
				    break;
			    case NullOutputChannels:
				    out.channelBuffers32 = nulls;
				    break;
			    case NullInputArray:
				    in.channelBuffers32 = nullptr;
				    break;
			    case NullInputChannels:
				    in.channelBuffers32 = nulls;
				    break;
			    case NoBuses:
				    copy.inputs = copy.outputs = nullptr;
				    copy.numInputs = copy.numOutputs = 0;
				    break;
		    }
		    processor.process (copy);
		    return kResultOk;
	    },
	    &hook);
	for (Damage d : {NullOutputArray, NullOutputChannels, NullInputArray, NullInputChannels, NoBuses})
		for (int bypass : {0, 1})
			for (int n : {0, 1, 256})
			{
				hook.damage = d;
				p->setParameter (vamplet::kParamBypass, bypass);
				EXPECT_TRUE (p->processBlock (n))
				    << "damage " << d << ", bypass " << bypass << ", " << n << " samples";
			}
	p->setProcessFunction (nullptr, nullptr);
	p->setParameter (vamplet::kParamBypass, 0.0);
	processChecked (*p, 256, phase);
}

// Arrangements asked for while inactive (accepted or refused) leave a working plug-in: each
// activation afterwards renders with the buses the plug-in then reports.
TEST_F (Abuse, ArrangementChangesWhileInactive)
{
	const SpeakerArrangement arrangements[] = {SpeakerArr::kMono, SpeakerArr::kStereo, SpeakerArr::k51,
	                                           SpeakerArr::kEmpty, SpeakerArr::k71CineFullFront};
	auto p = loadVamplet ();
	ASSERT_TRUE (p);
	double phase = 0.0;
	for (SpeakerArrangement in : arrangements)
		for (SpeakerArrangement out : arrangements)
		{
			p->requestArrangements ({in}, {out});
			ASSERT_TRUE (p->setup (44100.0, 128));
			ASSERT_GE (p->outputChannels (0), 1);
			p->setParameter (kLoop, 1.0);
			for (int k = 0; k < 4; ++k)
				processChecked (*p, 128, phase);
			p->shutdown ();
			// Straight calls too, with counts no host should send.
			SpeakerArrangement two[2] = {in, out};
			EXPECT_NE (p->processor ()->setBusArrangements (two, 2, &out, 1), kResultOk);
			EXPECT_NE (p->processor ()->setBusArrangements (nullptr, 0, nullptr, 0), kResultOk);
		}
}

// Sixteen instances of one module process at the same time, each on its own thread, each with
// its own loop switching and effects.
TEST_F (Abuse, SixteenInstancesProcessConcurrently)
{
	constexpr int kInstances = 16, kBlocks = 300, kBlock = 512;
	std::vector<std::unique_ptr<PluginInstance>> instances;
	for (int k = 0; k < kInstances; ++k)
	{
		instances.push_back (loadVamplet ());
		ASSERT_TRUE (instances.back ());
		ASSERT_TRUE (instances.back ()->setup (48000.0, kBlock));
	}
	std::atomic<int> failures {0};
	std::vector<std::thread> threads;
	for (int k = 0; k < kInstances; ++k)
		threads.emplace_back ([&, k] {
			PluginInstance& p = *instances[static_cast<std::size_t> (k)];
			double phase = k;
			for (int b = 0; b < kBlocks; ++b)
			{
				if (b % 40 == 0)
				{
					p.setParameter (kLoop, (b / 40 + k) % 2);
					p.setParameter (kFxOn, 1.0);
					p.setParameter (kFxId, ((b / 40 + k) % 8) / 7.0);
				}
				if (b % 25 == 0)
					p.noteOn (36 + k % 4, 1.0f);
				processChecked (p, kBlock, phase);
				if (::testing::Test::HasFatalFailure ())
				{
					++failures;
					return;
				}
			}
		});
	for (auto& t : threads)
		t.join ();
	EXPECT_EQ (failures.load (), 0);
	instances.clear ();
}

// 200 times: load the module, create and run an instance, release everything (the module is
// unloaded each time the last instance goes).
TEST_F (Abuse, TwoHundredModuleLoadCycles)
{
	for (int cycle = 0; cycle < 200; ++cycle)
	{
		std::string error;
		std::weak_ptr<Module> module;
		{
			auto p = PluginInstance::load (VAMPLET_BUNDLE_PATH, &error);
			ASSERT_TRUE (p) << error << " at cycle " << cycle;
			module = p->module ();
			if (cycle % 10 == 0)
			{
				ASSERT_TRUE (p->setup (44100.0, 64));
				double phase = 0.0;
				processChecked (*p, 64, phase);
			}
		}
		EXPECT_TRUE (module.expired ()) << "cycle " << cycle;
	}
}
