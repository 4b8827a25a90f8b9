// SPDX-License-Identifier: GPL-3.0-or-later
// The module's exported entry points, in place of the SDK's Linux entry file (linuxmain.cpp).
// They do what that file does: count entries, keep the library handle that
// getPlatformModuleHandle hands out, run the SDK's module initialisers on the first entry and its
// terminators on the last exit (InitModule/DeinitModule in moduleinit.cpp). One difference: an
// exit without a matching entry is refused and leaves the count at 0. The SDK's count would go
// negative there, and the next ModuleEntry would skip the initialisers.
#include "pluginterfaces/base/fplatform.h"

// Read by the SDK's module initialisers as the platform module handle.
void* moduleHandle = nullptr;

bool InitModule ();
bool DeinitModule ();

extern "C"
{
	SMTG_EXPORT_SYMBOL bool ModuleEntry (void* sharedLibraryHandle);
	SMTG_EXPORT_SYMBOL bool ModuleExit ();
}

namespace {
int useCount = 0;
}

bool ModuleEntry (void* sharedLibraryHandle)
{
	if (++useCount == 1)
	{
		moduleHandle = sharedLibraryHandle;
		return InitModule ();
	}
	return true;
}

bool ModuleExit ()
{
	if (useCount <= 0)
		return false;
	if (--useCount == 0)
	{
		moduleHandle = nullptr;
		return DeinitModule ();
	}
	return true;
}
