// SPDX-License-Identifier: GPL-3.0-or-later
// The module's one exported symbol: the CLAP entry with a plug-in factory of one plug-in.
#include "clap/clapgui.h"
#include "clap/clapplugin.h"

#include <cstring>
#include <new>

namespace {

using vamplet::clapshell::ClapPlugin;
using vamplet::clapshell::kDescriptor;

const clap_plugin_factory_t kFactory = {
    [] (const clap_plugin_factory_t*) -> uint32_t { return 1; },
    [] (const clap_plugin_factory_t*, uint32_t index) -> const clap_plugin_descriptor_t* {
	    return index == 0 ? &kDescriptor : nullptr;
    },
    [] (const clap_plugin_factory_t*, const clap_host_t* host, const char* id) -> const clap_plugin_t* {
	    if (!host || !id || !clap_version_is_compatible (host->clap_version) || std::strcmp (id, kDescriptor.id) != 0)
		    return nullptr;
	    auto* plugin = new (std::nothrow) ClapPlugin (host);
	    return plugin ? plugin->clapPlugin () : nullptr;
    },
};

} // namespace

// extern: a const object would otherwise have internal linkage in C++.
extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry = {
    CLAP_VERSION_INIT,
    [] (const char*) { return true; },
    // The window toolkit, set up by the first window, goes with the module.
    [] () { vamplet::clapshell::tearDownToolkit (); },
    [] (const char* factoryId) -> const void* {
	    return factoryId && std::strcmp (factoryId, CLAP_PLUGIN_FACTORY_ID) == 0 ? &kFactory : nullptr;
    },
};
