// SPDX-License-Identifier: GPL-3.0-or-later
// Writes into a built bundle what a host can learn from it without loading its module:
//   Contents/Resources/Snapshots/<ID>_snapshot.png, <ID>_snapshot_2.0x.png, ...
//       the given pictures of the module's audio effect class, named by its class ID (32 hex
//       digits, as the SDK prints a UID) and scale, where hosts showing plug-in pictures look;
//   Contents/Resources/moduleinfo.json
//       the factory and its classes, written by the SDK's module-info writer from the loaded
//       module's own factory, with the snapshots it finds beside each class.
//
//   vamplet-moduleinfo BUNDLE VERSION [--snapshot SCALE PICTURE.png]...
//
// Run by the build after the module links. The Snapshots folder is made afresh each time, so a
// picture dropped from the command line or named by an old class ID does not stay behind.
#include "public.sdk/source/vst/hosting/module.h"
#include "public.sdk/source/vst/moduleinfo/moduleinfocreator.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using VST3::Hosting::Module;

struct Picture
{
	double scale = 1.0;
	fs::path file;
};

int fail (const std::string& what)
{
	std::fprintf (stderr, "vamplet-moduleinfo: %s\n", what.c_str ());
	return 1;
}

// The name hosts look for: no suffix at 100 %, "_<scale>x" with one decimal otherwise.
std::string snapshotName (const std::string& cid, double scale)
{
	if (scale == 1.0)
		return cid + "_snapshot.png";
	char suffix[32];
	std::snprintf (suffix, sizeof (suffix), "_snapshot_%.1fx.png", scale);
	return cid + suffix;
}

// The module's one audio effect class, by ID; empty when there is none or more than one.
std::string effectClassId (const Module& module)
{
	std::string found;
	int count = 0;
	for (const auto& info : module.getFactory ().classInfos ())
		if (info.category () == kVstAudioEffectClass)
		{
			found = info.ID ().toString ();
			++count;
		}
	return count == 1 ? found : std::string ();
}

// Puts the pictures into a fresh Snapshots folder; false with a reason in *error.
bool placeSnapshots (const std::string& bundle, const std::string& cid,
                     const std::vector<Picture>& pictures, std::string* error)
{
	const fs::path folder = fs::path (bundle) / "Contents" / "Resources" / "Snapshots";
	std::error_code ec;
	fs::remove_all (folder, ec);
	if (pictures.empty ())
		return true;
	if (!fs::create_directories (folder, ec) && ec)
	{
		*error = "cannot make " + folder.string () + ": " + ec.message ();
		return false;
	}
	for (const Picture& p : pictures)
	{
		const std::string name = snapshotName (cid, p.scale);
		// The name must read back as the class and scale it was made for.
		auto uid = Module::Snapshot::decodeUID (name);
		auto scale = Module::Snapshot::decodeScaleFactor (name);
		if (!uid || uid->toString () != cid || (p.scale != 1.0 && (!scale || *scale != p.scale)))
		{
			*error = "no snapshot name carries scale " + std::to_string (p.scale);
			return false;
		}
		if (!fs::copy_file (p.file, folder / name, fs::copy_options::overwrite_existing, ec))
		{
			*error = "cannot copy " + p.file.string () + ": " + ec.message ();
			return false;
		}
	}
	return true;
}

} // namespace

int main (int argc, char** argv)
{
	if (argc < 3)
		return fail ("usage: vamplet-moduleinfo BUNDLE VERSION [--snapshot SCALE PICTURE.png]...");
	std::string bundle = argv[1];
	while (bundle.size () > 1 && bundle.back () == '/')
		bundle.pop_back ();
	const std::string version = argv[2];
	std::vector<Picture> pictures;
	for (int i = 3; i < argc; ++i)
	{
		const std::string arg = argv[i];
		if (arg != "--snapshot" || i + 2 >= argc)
			return fail ("unexpected argument '" + arg + "'");
		Picture p;
		char* end = nullptr;
		p.scale = std::strtod (argv[i + 1], &end);
		if (*end || !(p.scale > 0.0))
			return fail (std::string ("not a scale: '") + argv[i + 1] + "'");
		p.file = argv[i + 2];
		if (!fs::is_regular_file (p.file))
			return fail ("no picture " + p.file.string ());
		pictures.push_back (p);
		i += 2;
	}

	std::string error;
	Module::Ptr module = Module::create (bundle, error);
	if (!module)
		return fail (bundle + ": " + error);

	const std::string cid = effectClassId (*module);
	if (!pictures.empty () && cid.empty ())
		return fail (bundle + " has not exactly one audio effect class to give the snapshots to");
	if (!placeSnapshots (bundle, cid, pictures, &error))
		return fail (error);

	Steinberg::ModuleInfo info = Steinberg::ModuleInfoLib::createModuleInfo (*module, false);
	info.version = version;
	// The writer lists snapshots in the order the folder gives them; by scale, the file is the
	// same on every machine.
	for (auto& c : info.classes)
		std::sort (c.snapshots.begin (), c.snapshots.end (),
		           [] (const auto& a, const auto& b) { return a.scaleFactor < b.scaleFactor; });
	std::ostringstream json;
	Steinberg::ModuleInfoLib::outputJson (info, json);
	json << '\n';

	// Written beside the final name and renamed over it, so a host never reads half a file.
	const fs::path out = fs::path (bundle) / "Contents" / "Resources" / "moduleinfo.json";
	const fs::path part = fs::path (out).concat (".part");
	std::error_code ec;
	fs::create_directories (out.parent_path (), ec);
	{
		std::ofstream file (part, std::ios::binary | std::ios::trunc);
		file << json.str ();
		if (!file.flush ())
			return fail ("cannot write " + part.string ());
	}
	fs::rename (part, out, ec);
	if (ec)
		return fail ("cannot write " + out.string () + ": " + ec.message ());
	return 0;
}
