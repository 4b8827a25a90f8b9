// SPDX-License-Identifier: GPL-3.0-or-later
// Part of the module itself: gives the controller its window when the module is entered, and
// keeps the window's text libraries loaded when the host unloads the module.
#include "editor/editormaker.h"
#include "plugin/controller.h"

#include "public.sdk/source/main/moduleinit.h"

#include <dlfcn.h>

namespace {

const Steinberg::ModuleInitializer installEditor ([] {
	Steinberg::Vst::VampletController::setEditorMaker (&vamplet::makeEditor);
});

// The toolkit draws text with pango on GLib. GLib's type system cannot take back the types pango
// registers, and harfbuzz and pango keep process-wide caches: unloading them with the module
// while the host keeps GLib (as GTK hosts do) leaves stale type registrations for the next load,
// and their caches become unreachable memory. Each one the module brought in stays loaded; a
// library the process does not have is not loaded here.
const Steinberg::ModuleInitializer pinTextLibraries ([] {
	for (const char* library : {"libharfbuzz.so.0", "libpango-1.0.so.0", "libpangoft2-1.0.so.0",
	                            "libpangocairo-1.0.so.0", "libgobject-2.0.so.0", "libglib-2.0.so.0"})
		if (void* handle = dlopen (library, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE))
			dlclose (handle);
});

} // namespace
