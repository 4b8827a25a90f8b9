// SPDX-License-Identifier: GPL-3.0-or-later
// The built Vamplet bundle in our host, as the tests that meet the plug-in where users do load
// it. Run them inside a TestHome: the plug-in reads and writes per-user files.
#pragma once

#include "host/plugininstance.h"

#include <memory>

namespace vamplet::test {

// The bundle loaded; null, with a test failure naming the reason, when it cannot be.
std::unique_ptr<host::PluginInstance> loadVamplet ();

// The bundle loaded and set up for processing at `rate` in blocks of up to `maxBlock` samples
// (single or double precision; `capacity` sizes the host's buffers when larger than maxBlock).
// Null, with a test failure naming the reason, when either step fails.
std::unique_ptr<host::PluginInstance> startVamplet (double rate, int maxBlock, bool doublePrecision = false,
                                                    int capacity = 0);

} // namespace vamplet::test
