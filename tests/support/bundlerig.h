// SPDX-License-Identifier: GPL-3.0-or-later
// The built Vamplet bundle in our host, as the tests that meet the plug-in where users do load
// it. Run them inside a TestHome: the plug-in reads and writes per-user files.
#pragma once

#include "host/plugininstance.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace vamplet::test {

// The bundle loaded; null, with a test failure naming the reason, when it cannot be.
std::unique_ptr<host::PluginInstance> loadVamplet ();

// The bundle loaded and set up for processing at `rate` in blocks of up to `maxBlock` samples
// (single or double precision; `capacity` sizes the host's buffers when larger than maxBlock).
// Null, with a test failure naming the reason, when either step fails.
std::unique_ptr<host::PluginInstance> startVamplet (double rate, int maxBlock,
                                                    bool doublePrecision = false, int capacity = 0);

// Renders `total` samples in single-precision blocks of `block`: the left input carries
// signal(n), the right -signal(n), for song sample n; returns the left output. `before(position)`
// may queue changes or notes for the block starting there.
template <typename Signal, typename Before>
std::vector<float> renderStereo (host::PluginInstance& p, int64_t total, int block, Signal signal,
                                 Before before)
{
	std::vector<float> out;
	for (int64_t pos = 0; pos < total; pos += block)
	{
		before (pos);
		for (int i = 0; i < block; ++i)
		{
			p.input32 (0, 0)[i] = signal (pos + i);
			p.input32 (0, 1)[i] = -signal (pos + i);
		}
		EXPECT_TRUE (p.processBlock (block));
		out.insert (out.end (), p.output32 (0, 0), p.output32 (0, 0) + block);
	}
	return out;
}

} // namespace vamplet::test
