// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/bundlerig.h"

#include <gtest/gtest.h>

#include <string>

namespace vamplet::test {

// The failure is raised with EXPECT, so it is recorded without leaving the calling test; callers
// still receive null and must check it before use.
std::unique_ptr<host::PluginInstance> loadVamplet ()
{
	std::string error;
	auto instance = host::PluginInstance::load (VAMPLET_BUNDLE_PATH, &error);
	EXPECT_TRUE (instance) << error;
	return instance;
}

std::unique_ptr<host::PluginInstance> startVamplet (double rate, int maxBlock, bool doublePrecision,
                                                    int capacity)
{
	auto instance = loadVamplet ();
	std::string error;
	// Setup runs only on a loaded instance, and a failed setup drops it, so either failure reaches
	// the caller as one null result.
	if (instance && !instance->setup (rate, maxBlock, doublePrecision, &error, capacity))
	{
		ADD_FAILURE () << "setup failed: " << error;
		instance.reset ();
	}
	return instance;
}

} // namespace vamplet::test
