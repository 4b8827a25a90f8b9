// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/module.h"

#include "host/utf16.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <climits>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

using namespace Steinberg;

namespace vamplet::host {
namespace {

using ModuleEntryFunc = bool (*) (void*);
using ModuleExitFunc = bool (*) ();
using GetFactoryFunc = IPluginFactory* (*)();

bool isDirectory (const std::string& path)
{
	// A zero-initialised stat buffer; the test is false when the path does not exist, and stat
	// follows symbolic links, so a link to a bundle directory counts as a directory.
	struct stat st
	{
	};
	return ::stat (path.c_str (), &st) == 0 && S_ISDIR (st.st_mode);
}

// True only for a regular file after following links; a missing path or a directory gives false.
bool isFile (const std::string& path)
{
	struct stat st
	{
	};
	return ::stat (path.c_str (), &st) == 0 && S_ISREG (st.st_mode);
}

// Renders the 16 TUID bytes in array order as two upper-case hex digits each, 32 characters in
// all.
std::string cidToHex (const TUID cid)
{
	std::string out;
	// Room for two digits plus the terminating NUL that snprintf writes.
	char digits[3];
	for (int i = 0; i < 16; ++i)
	{
		// The cast to unsigned char keeps a byte above 0x7F at two digits, e.g. 0xAB prints "AB"
		// rather than a sign-extended value.
		std::snprintf (digits, sizeof digits, "%02X", static_cast<unsigned char> (cid[i]));
		out += digits;
	}
	return out;
}

// Copies up to capacity chars and stops at the first NUL, so a field that fills its whole array
// without a terminator is still read within bounds.
std::string fixedString (const char* text, std::size_t capacity)
{
	std::size_t n = 0;
	while (n < capacity && text[n] != 0)
		++n;
	return std::string (text, n);
}

void fail (std::string* error, const std::string& message)
{
	// A null error pointer lets callers ignore the reason.
	if (error)
		*error = message;
}

} // namespace

std::string expandHome (const std::string& path)
{
	// Only "~" and paths starting "~/" are expanded; "~user/x" and a tilde elsewhere pass through
	// unchanged.
	if (path == "~" || path.rfind ("~/", 0) == 0)
	{
		const char* home = std::getenv ("HOME");
		// With HOME unset or empty the path is returned as given. Example: HOME=/home/a turns
		// "~/p.vst3" into "/home/a/p.vst3".
		if (home && *home)
			return std::string (home) + path.substr (1);
	}
	return path;
}

std::string bundleLibraryPath (const std::string& bundlePath)
{
	std::string bundle = bundlePath;
	// Trailing slashes are stripped so the name below is the last real component; size > 1 keeps a
	// bare "/" intact.
	while (bundle.size () > 1 && bundle.back () == '/')
		bundle.pop_back ();
	std::string name = bundle.substr (bundle.find_last_of ('/') + 1);
	const std::string suffix = ".vst3";
	// The suffix is removed only when something precedes it, so a name that is just ".vst3" stays
	// as is. Example: "/x/Foo.vst3/" gives "/x/Foo.vst3/Contents/x86_64-linux/Foo.so".
	if (name.size () > suffix.size () &&
	    name.compare (name.size () - suffix.size (), suffix.size (), suffix) == 0)
		name.resize (name.size () - suffix.size ());
	return bundle + "/Contents/x86_64-linux/" + name + ".so";
}

std::shared_ptr<Module> Module::load (const std::string& bundlePathIn, std::string* error)
{
	const std::string bundlePath = expandHome (bundlePathIn);
	const std::string prefix = "cannot load '" + bundlePath + "': ";
	std::string library;
	if (isDirectory (bundlePath))
	{
		library = bundleLibraryPath (bundlePath);
		if (!isFile (library))
		{
			// Names the library relative to the bundle, e.g. "Contents/x86_64-linux/Foo.so".
			fail (error, prefix + "bundle has no library " + library.substr (bundlePath.size () + 1));
			return nullptr;
		}
	}
	else if (isFile (bundlePath))
	{
		library = bundlePath; // a bare .so is accepted too
	}
	else
	{
		fail (error, prefix + "no such bundle");
		return nullptr;
	}

	// One Module per library, as hosts keep it: a second load while the first is alive shares
	// it, so ModuleEntry and ModuleExit run once per dlopen/dlclose pair.
	static std::mutex cacheMutex;
	// Weak pointers, so the cache never keeps a module alive; an entry expires when its last
	// shared owner drops it.
	static std::map<std::string, std::weak_ptr<Module>> cache;
	// The lock is held through dlopen and ModuleEntry, so two threads loading the same library
	// cannot both open and enter it.
	std::lock_guard<std::mutex> lock (cacheMutex);
	char resolved[PATH_MAX];
	// Keyed by the resolved path so different spellings of one file share a Module; if realpath
	// fails the path as given is the key.
	const std::string key = ::realpath (library.c_str (), resolved) ? std::string (resolved) : library;
	if (std::shared_ptr<Module> existing = cache[key].lock ())
		return existing;

	// Built with new because the constructor is private, which make_shared could not reach.
	std::shared_ptr<Module> module (new Module ());
	module->bundlePath_ = bundlePath;
	module->handle_ = ::dlopen (library.c_str (), RTLD_LAZY | RTLD_LOCAL);
	if (!module->handle_)
	{
		const char* reason = ::dlerror ();
		fail (error, prefix + (reason ? reason : "dlopen failed"));
		// Each early return from here on destroys module, whose destructor dlcloses the handle and
		// calls ModuleExit only if entered_ is set.
		return nullptr;
	}
	auto entry = reinterpret_cast<ModuleEntryFunc> (::dlsym (module->handle_, "ModuleEntry"));
	auto getFactory = reinterpret_cast<GetFactoryFunc> (::dlsym (module->handle_, "GetPluginFactory"));
	if (!getFactory)
	{
		fail (error, prefix + "library exports no GetPluginFactory");
		return nullptr;
	}
	if (!entry)
	{
		fail (error, prefix + "library exports no ModuleEntry");
		return nullptr;
	}
	if (!entry (module->handle_))
	{
		fail (error, prefix + "ModuleEntry failed");
		return nullptr;
	}
	// Set right after a successful ModuleEntry so a later failure still pairs it with ModuleExit
	// in the destructor.
	module->entered_ = true;
	module->factory_ = getFactory ();
	if (!module->factory_)
	{
		fail (error, prefix + "GetPluginFactory returned no factory");
		return nullptr;
	}
	// Stored only after every step succeeded, so a failed load leaves nothing for the next caller
	// to share.
	cache[key] = module;
	return module;
}

Module::~Module ()
{
	// The factory is released before ModuleExit and dlclose because its code lives in the library
	// being unloaded.
	if (factory_)
		factory_->release ();
	factory_ = nullptr;
	if (handle_)
	{
		if (entered_)
		{
			if (auto exitFunc = reinterpret_cast<ModuleExitFunc> (::dlsym (handle_, "ModuleExit")))
				exitFunc ();
		}
		::dlclose (handle_);
	}
}

FactoryInfo Module::factoryInfo () const
{
	FactoryInfo info;
	PFactoryInfo raw {};
	// Without a factory, or when the call fails, every string stays empty and flags stay 0.
	if (factory_ && factory_->getFactoryInfo (&raw) == kResultOk)
	{
		info.vendor = fixedString (raw.vendor, PFactoryInfo::kNameSize);
		info.url = fixedString (raw.url, PFactoryInfo::kURLSize);
		info.email = fixedString (raw.email, PFactoryInfo::kEmailSize);
		info.flags = raw.flags;
	}
	return info;
}

std::vector<ClassInfo> Module::classes () const
{
	std::vector<ClassInfo> out;
	if (!factory_)
		return out;
	IPluginFactory2* factory2 = nullptr;
	IPluginFactory3* factory3 = nullptr;
	// Each successful query adds a reference, released after the loop; a failed query leaves the
	// pointer null and disables that richer path.
	factory_->queryInterface (IPluginFactory2::iid, reinterpret_cast<void**> (&factory2));
	factory_->queryInterface (IPluginFactory3::iid, reinterpret_cast<void**> (&factory3));

	const int32 count = factory_->countClasses ();
	for (int32 i = 0; i < count; ++i)
	{
		PClassInfo raw {};
		// A class whose basic info cannot be read is skipped, so output indices need not match
		// factory indices.
		if (factory_->getClassInfo (i, &raw) != kResultOk)
			continue;
		ClassInfo info;
		std::memcpy (info.cid, raw.cid, sizeof (TUID));
		info.cidHex = cidToHex (raw.cid);
		info.category = fixedString (raw.category, PClassInfo::kCategorySize);
		info.name = fixedString (raw.name, PClassInfo::kNameSize);
		info.cardinality = raw.cardinality;

		PClassInfoW wide {};
		PClassInfo2 info2 {};
		// The Unicode info is preferred and also replaces the name from PClassInfo with its UTF-8
		// conversion; PClassInfo2 is used only if that fails, and with neither the extra fields
		// keep their defaults.
		if (factory3 && factory3->getClassInfoUnicode (i, &wide) == kResultOk)
		{
			info.name = utf16ToUtf8 (wide.name, PClassInfo::kNameSize);
			info.subCategories = fixedString (wide.subCategories, PClassInfoW::kSubCategoriesSize);
			info.vendor = utf16ToUtf8 (wide.vendor, PClassInfoW::kVendorSize);
			info.version = utf16ToUtf8 (wide.version, PClassInfoW::kVersionSize);
			info.sdkVersion = utf16ToUtf8 (wide.sdkVersion, PClassInfoW::kVersionSize);
			info.classFlags = wide.classFlags;
		}
		else if (factory2 && factory2->getClassInfo2 (i, &info2) == kResultOk)
		{
			info.subCategories = fixedString (info2.subCategories, PClassInfo2::kSubCategoriesSize);
			info.vendor = fixedString (info2.vendor, PClassInfo2::kVendorSize);
			info.version = fixedString (info2.version, PClassInfo2::kVersionSize);
			info.sdkVersion = fixedString (info2.sdkVersion, PClassInfo2::kVersionSize);
			info.classFlags = info2.classFlags;
		}
		out.push_back (std::move (info));
	}
	if (factory2)
		factory2->release ();
	if (factory3)
		factory3->release ();
	return out;
}

} // namespace vamplet::host
