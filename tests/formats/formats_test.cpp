// SPDX-License-Identifier: GPL-3.0-or-later
// The plug-in's formats, side by side: the same session played into each built bundle gives the
// same output, sample for sample, and a state saved by one format restores in another.
#include "host/render/renderplugin.h"
#include "tests/formats/formatscript.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace vamplet;

namespace {

struct Format
{
	const char* name;
	const char* bundle;
};

// Every format this build makes; the VST 3 bundle is the reference the others are held to.
const Format kFormats[] = {
    {"VST 3", VAMPLET_VST3_BUNDLE},
    {"CLAP", VAMPLET_CLAP_BUNDLE},
    {"LV2", VAMPLET_LV2_BUNDLE},
};

std::unique_ptr<render::RenderPlugin> load (const Format& f)
{
	std::string error;
	auto plugin = render::loadRenderPlugin (f.bundle, {}, &error);
	EXPECT_TRUE (plugin) << f.name << ": " << error;
	return plugin;
}

} // namespace

TEST (Formats, TheSameSessionSoundsTheSameInEveryFormat)
{
	auto reference = load (kFormats[0]);
	ASSERT_TRUE (reference);
	const formats::ScriptOutput expected = formats::playScript (*reference);
	ASSERT_EQ (expected.error, "");
	// The session is not a silent or trivial one: the loop plays, so the output leaves the input.
	double peak = 0.0;
	for (float v : expected.left)
		peak = std::max (peak, double (std::fabs (v)));
	ASSERT_GT (peak, 0.1);

	for (const Format& f : kFormats)
	{
		auto plugin = load (f);
		ASSERT_TRUE (plugin);
		const formats::ScriptOutput got = formats::playScript (*plugin);
		ASSERT_EQ (got.error, "") << f.name;
		size_t differing = 0, first = got.left.size ();
		for (size_t i = 0; i < got.left.size (); ++i)
			if (got.left[i] != expected.left[i] || got.right[i] != expected.right[i])
			{
				first = std::min (first, i);
				++differing;
			}
		EXPECT_EQ (differing, 0u) << f.name << ": first difference at sample " << first;
	}
}

TEST (Formats, StateSavedInOneFormatRestoresInEvery)
{
	auto source = load (kFormats[0]);
	ASSERT_TRUE (source);
	std::string error;
	ASSERT_TRUE (source->setup (44100.0, 512, false, &error)) << error;
	ASSERT_TRUE (source->setParameter (1, 0.9, 0)); // a sixteenth loop
	ASSERT_TRUE (source->setParameter (7, 0.25, 0)); // dry/wet
	ASSERT_TRUE (source->processBlock (64));
	std::vector<char> saved;
	ASSERT_TRUE (source->saveState (saved));

	for (const Format& f : kFormats)
	{
		auto plugin = load (f);
		ASSERT_TRUE (plugin);
		ASSERT_TRUE (plugin->restoreState (saved)) << f.name;
		std::vector<char> again;
		ASSERT_TRUE (plugin->saveState (again)) << f.name;
		EXPECT_EQ (again, saved) << f.name << ": the restored state saves otherwise";
		// A truncated state is refused and changes nothing.
		std::vector<char> cut (saved.begin (), saved.begin () + saved.size () / 2);
		EXPECT_FALSE (plugin->restoreState (cut)) << f.name;
		ASSERT_TRUE (plugin->saveState (again));
		EXPECT_EQ (again, saved) << f.name << ": a refused state changed what is saved";
	}
}
