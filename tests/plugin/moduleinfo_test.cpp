// SPDX-License-Identifier: GPL-3.0-or-later
// The bundle's Contents/Resources/moduleinfo.json, read with the SDK's parser, against the
// factory of the module it sits beside: a host that scans from the file must see what it would
// see by loading the module, and the effect's snapshots where the file says they are.
#include "host/module.h"
#include "tests/support/testhome.h"

#include "public.sdk/source/vst/moduleinfo/moduleinfoparser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace Steinberg;
using vamplet::host::Module;

namespace {

const std::string kBundle = VAMPLET_BUNDLE_PATH;

class ModuleInfoFile : public ::testing::Test
{
protected:
	void SetUp () override
	{
		const std::string path = kBundle + "/Contents/Resources/moduleinfo.json";
		std::ifstream in (path, std::ios::binary);
		ASSERT_TRUE (in) << "no " << path;
		const std::string text {std::istreambuf_iterator<char> (in), {}};
		std::ostringstream errors;
		info = ModuleInfoLib::parseJson (text, &errors);
		ASSERT_TRUE (info) << path << ": " << errors.str ();

		std::string error;
		module = Module::load (kBundle, &error);
		ASSERT_TRUE (module) << error;
	}

	TestHome home;
	std::optional<ModuleInfo> info;
	std::shared_ptr<Module> module;
};

// The class ID as the SDK prints a FUID: 32 upper-case hex digits.
std::string printed (const TUID cid)
{
	char8 text[33] = {};
	FUID::fromTUID (cid).toString (text);
	return text;
}

std::string joined (const std::vector<std::string>& parts)
{
	std::string out;
	for (const auto& p : parts)
		out += (out.empty () ? "" : "|") + p;
	return out;
}

// Width and height from a PNG file's header; {0, 0} when it is not a PNG.
std::pair<uint32_t, uint32_t> pngSize (const std::string& path)
{
	std::ifstream in (path, std::ios::binary);
	unsigned char head[24] = {};
	in.read (reinterpret_cast<char*> (head), sizeof (head));
	const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
	if (!in || !std::equal (signature, signature + 8, head))
		return {0, 0};
	auto word = [&] (int at) {
		return uint32_t (head[at]) << 24 | uint32_t (head[at + 1]) << 16 | uint32_t (head[at + 2]) << 8 |
		       uint32_t (head[at + 3]);
	};
	return {word (16), word (20)};
}

} // namespace

TEST_F (ModuleInfoFile, DescribesTheFactoryOfTheModuleBesideIt)
{
	EXPECT_EQ (info->name, "Vamplet");
	EXPECT_EQ (info->version, VAMPLET_VERSION);
	EXPECT_TRUE (info->compatibility.empty ());

	const auto factory = module->factoryInfo ();
	EXPECT_EQ (info->factoryInfo.vendor, factory.vendor);
	EXPECT_EQ (info->factoryInfo.url, factory.url);
	EXPECT_EQ (info->factoryInfo.email, factory.email);
	EXPECT_EQ (info->factoryInfo.flags, factory.flags);

	const auto classes = module->classes ();
	ASSERT_EQ (info->classes.size (), classes.size ());
	for (std::size_t i = 0; i < classes.size (); ++i)
	{
		const auto& written = info->classes[i];
		const auto& loaded = classes[i];
		SCOPED_TRACE (loaded.name);
		EXPECT_EQ (written.cid, printed (loaded.cid));
		EXPECT_EQ (written.category, loaded.category);
		EXPECT_EQ (written.name, loaded.name);
		// A class naming no vendor of its own is the factory's, as the SDK's hosting reads it.
		EXPECT_EQ (written.vendor, loaded.vendor.empty () ? factory.vendor : loaded.vendor);
		EXPECT_EQ (written.version, loaded.version);
		EXPECT_EQ (written.sdkVersion, loaded.sdkVersion);
		EXPECT_EQ (joined (written.subCategories), loaded.subCategories);
		EXPECT_EQ (written.cardinality, loaded.cardinality);
		EXPECT_EQ (written.flags, loaded.classFlags);
	}
}

// The effect carries the window's picture at 100 % and 200 %, named by its class ID, where the
// file says; the controller carries none.
TEST_F (ModuleInfoFile, ListsTheEffectsSnapshotsWhereTheyAre)
{
	const auto classes = module->classes ();
	ASSERT_EQ (info->classes.size (), 2u);
	ASSERT_EQ (classes[0].category, "Audio Module Class");
	const auto& effect = info->classes[0];
	EXPECT_TRUE (info->classes[1].snapshots.empty ());

	const std::string folder = "Contents/Resources/Snapshots/" + printed (classes[0].cid);
	struct Expected
	{
		double scale;
		std::string path;
	} expected[] = {{1.0, folder + "_snapshot.png"}, {2.0, folder + "_snapshot_2.0x.png"}};
	ASSERT_EQ (effect.snapshots.size (), 2u);
	for (int i = 0; i < 2; ++i)
	{
		EXPECT_EQ (effect.snapshots[i].scaleFactor, expected[i].scale);
		EXPECT_EQ (effect.snapshots[i].path, expected[i].path);
	}
	const auto one = pngSize (kBundle + "/" + expected[0].path);
	const auto two = pngSize (kBundle + "/" + expected[1].path);
	EXPECT_GT (one.first, 0u) << expected[0].path << " is not a picture";
	EXPECT_EQ (two.first, 2 * one.first);
	EXPECT_EQ (two.second, 2 * one.second);
	// Nothing else lies in the folder.
	int files = 0;
	for ([[maybe_unused]] const auto& entry :
	     std::filesystem::directory_iterator (kBundle + "/Contents/Resources/Snapshots"))
		++files;
	EXPECT_EQ (files, 2);
}
