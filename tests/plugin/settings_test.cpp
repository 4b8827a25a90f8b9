// SPDX-License-Identifier: GPL-3.0-or-later
// The per-user settings file: folder preparation when a processor is made, reading the saved
// view size, and writing it back without disturbing the rest of the file.
#include "plugin/hiddenparameters.h"
#include "plugin/processor.h"
#include "plugin/settingsfile.h"
#include "tests/support/testhome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sys/stat.h>

using namespace vamplet;

namespace {

// The path is relative to the test HOME that TestHome provides.
const char* kConf = ".tonegrove/Vamplet/Vamplet.conf";

// Only constructs and releases a processor: construction alone does the folder and file work whose
// printed lines these tests check. The flushes push buffered stdio output into the capture before
// it is read.
std::string makeProcessorAndCaptureOutput ()
{
	testing::internal::CaptureStdout ();
	{
		auto* processor = new Steinberg::Vst::Vamplet;
		processor->release ();
		std::fflush (stdout);
	}
	std::fflush (stdout);
	return testing::internal::GetCapturedStdout ();
}

mode_t modeOf (const std::string& path)
{
	struct stat st
	{
	};
	stat (path.c_str (), &st);
	// Keeps the permission bits only; a failed stat leaves the zeroed struct, which gives 0.
	return st.st_mode & 0777;
}

} // namespace

TEST (SettingsFolder, FreshAccountGetsFoldersAndEmptyFileSilently)
{
	TestHome home;
	// The expected 0775 modes depend on this umask, and it stays set for the rest of the test
	// process.
	umask (0002);
	EXPECT_EQ (makeProcessorAndCaptureOutput (), "");
	EXPECT_EQ (modeOf (home.file (".tonegrove")), 0775u);
	EXPECT_EQ (modeOf (home.file (".tonegrove/Vamplet")), 0775u);
	EXPECT_EQ (home.read (kConf), "");
	struct stat st
	{
	};
	// The stat call proves the file exists, which an empty read alone does not show.
	EXPECT_EQ (stat (home.file (kConf).c_str (), &st), 0);
}

TEST (SettingsFolder, ExistingMakerFolderPrintsTheFolderLineOnly)
{
	TestHome home;
	mkdir (home.file (".tonegrove").c_str (), 0775);
	EXPECT_EQ (makeProcessorAndCaptureOutput (),
	           "VampletFX > Error Can't Create settings configuration folder\n");
	struct stat st
	{
	};
	EXPECT_EQ (stat (home.file (kConf).c_str (), &st), 0);
}

TEST (SettingsFolder, ExistingFileIsLeftAlone)
{
	TestHome home;
	home.write (kConf, "[Plugin]\nactive=1.000000\n");
	EXPECT_EQ (makeProcessorAndCaptureOutput (), "");
	EXPECT_EQ (home.read (kConf), "[Plugin]\nactive=1.000000\n");
}

TEST (SettingsFolder, NoHomeAnywhereSkipsTheFileWork)
{
	// HOME set to an unwritable place: the lines are printed and nothing crashes.
	TestHome home;
	// Creating folders under /proc fails, so both error lines are printed.
	setenv ("HOME", "/proc/vamplet-no-home", 1);
	const std::string out = makeProcessorAndCaptureOutput ();
	EXPECT_NE (out.find ("configuration folder"), std::string::npos);
	EXPECT_NE (out.find ("configuration file"), std::string::npos);
}

TEST (SettingsFile, ReadingAppliesTheViewSizeOnlyWhenActive)
{
	struct Case
	{
		const char* content;
		double expected;
	} cases[] = {
	    {"[Plugin]\nactive=1.000000\nsize=0.500000\n", 0.5},
	    {"[Plugin]\nactive=0.000000\nsize=0.500000\n", 0.0},
	    {"[Plugin]\nActive=1\nsize=0.500000\n", 0.0},
	    {"[Plugin]\nactive=1.000000\nsize=1.5\n", 0.0},
	    {"[Plugin]\nactive=1.000000\nsize=abc\n", 0.0},
	    {"[plugin]\nactive=1.000000\nsize=0.500000\n", 0.0},
	    {"[Plugin]\n  active = 2 \n size = 0.25 \n", 0.25},
	    {"", 0.0},
	};
	for (const auto& c : cases)
	{
		// A HOME per case, so one case's file cannot affect the next.
		TestHome home;
		home.write (kConf, c.content);
		HiddenParameters hidden;
		SettingsFile::read (hidden);
		EXPECT_DOUBLE_EQ (hidden.getParamValue (0), c.expected) << c.content;
	}
}

TEST (SettingsFile, SaveAndResetKeepTheRestOfTheFile)
{
	TestHome home;
	home.write (kConf, "; my notes\n[Other]\nkey=value\n\n[Plugin]\nsize=0.100000\nextra=7\n");
	ASSERT_TRUE (SettingsFile::saveAsDefault (0.25));
	std::string saved = home.read (kConf);
	EXPECT_NE (saved.find ("; my notes"), std::string::npos);
	EXPECT_NE (saved.find ("[Other]\nkey=value"), std::string::npos);
	EXPECT_NE (saved.find ("active=1.000000"), std::string::npos);
	EXPECT_NE (saved.find ("size=0.250000"), std::string::npos);
	EXPECT_NE (saved.find ("extra=7"), std::string::npos);
	HiddenParameters hidden;
	SettingsFile::read (hidden);
	EXPECT_DOUBLE_EQ (hidden.getParamValue (0), 0.25);

	// A reset turns active off but leaves the size line alone, so reading afterwards gives 0
	// because the entry is inactive.
	ASSERT_TRUE (SettingsFile::resetDefault ());
	std::string reset = home.read (kConf);
	EXPECT_NE (reset.find ("active=0.000000"), std::string::npos);
	EXPECT_NE (reset.find ("size=0.250000"), std::string::npos) << "size keeps its value";
	HiddenParameters after;
	SettingsFile::read (after);
	EXPECT_DOUBLE_EQ (after.getParamValue (0), 0.0);
}

TEST (SettingsFile, SavingChangesOurKeyLinesAndNothingElse)
{
	// Comments anywhere, lines without "=", a repeated section, spacing and line endings are
	// other programs' business: only the lines of our two keys change.
	struct Case
	{
		const char* what;
		const char* before;
		const char* saved; // after saving the view size 0.25
		const char* reset; // after resetting that
	} cases[] = {
	    {"foreign lines and a repeated section",
	     "; head\n[Plugin]\nsize = 0.1\nbare line\n# note\n[Other]\nk=v\n[Plugin]\nknobspeed=0.5\n"
	     "active=0\n; comment after the last key\n",
	     "; head\n[Plugin]\nsize=0.250000\nbare line\n# note\n[Other]\nk=v\n[Plugin]\nknobspeed=0.5\n"
	     "active=1.000000\n; comment after the last key\n",
	     "; head\n[Plugin]\nsize=0.250000\nbare line\n# note\n[Other]\nk=v\n[Plugin]\nknobspeed=0.5\n"
	     "active=0.000000\n; comment after the last key\n"},
	    {"a missing key joins the first section's keys",
	     "[Plugin]\r\nsize=0.1\r\n; end of ours\r\n[Other]\r\nk=v",
	     "[Plugin]\r\nsize=0.250000\r\nactive=1.000000\r\n; end of ours\r\n[Other]\r\nk=v",
	     "[Plugin]\r\nsize=0.250000\r\nactive=0.000000\r\n; end of ours\r\n[Other]\r\nk=v"},
	    {"no section of ours", "[Other]\nk=v",
	     "[Other]\nk=v\n[Plugin]\nactive=1.000000\nsize=0.250000\n",
	     "[Other]\nk=v\n[Plugin]\nactive=0.000000\nsize=0.250000\n"},
	};
	for (const auto& c : cases)
	{
		TestHome home;
		home.write (kConf, c.before);
		ASSERT_TRUE (SettingsFile::saveAsDefault (0.25)) << c.what;
		EXPECT_EQ (home.read (kConf), c.saved) << c.what;
		HiddenParameters hidden;
		SettingsFile::read (hidden);
		EXPECT_DOUBLE_EQ (hidden.getParamValue (0), 0.25) << c.what;
		ASSERT_TRUE (SettingsFile::resetDefault ()) << c.what;
		EXPECT_EQ (home.read (kConf), c.reset) << c.what;
	}
}

TEST (SettingsFile, SavedSizeReadsBackWhateverTheFileHeld)
{
	// The reader joins a section line without "]" to the next line: a save must not end up
	// behind such a line.
	for (const char* before : {"[", "[\n", "k=v\n[ Other\n"})
	{
		TestHome home;
		home.write (kConf, before);
		ASSERT_TRUE (SettingsFile::saveAsDefault (0.25)) << before;
		HiddenParameters hidden;
		SettingsFile::read (hidden);
		EXPECT_DOUBLE_EQ (hidden.getParamValue (0), 0.25) << before;
	}
}

TEST (SettingsFile, SaveCreatesAMissingFile)
{
	TestHome home;
	// Both folders exist but the file does not, so the save has to create it.
	mkdir (home.file (".tonegrove").c_str (), 0775);
	mkdir (home.file (".tonegrove/Vamplet").c_str (), 0775);
	ASSERT_TRUE (SettingsFile::saveAsDefault (0.75));
	EXPECT_NE (home.read (kConf).find ("[Plugin]"), std::string::npos);
}

TEST (HiddenParameters, RefusesOutsideTheTable)
{
	// The table holds indexes 0 and 1 only, with values from 0 to 1 inclusive. Refused sets leave
	// the old value, and reads outside the table give 0.0.
	HiddenParameters h;
	EXPECT_TRUE (h.setParamValue (0, 0.5));
	EXPECT_TRUE (h.setParamValue (1, 1.0));
	EXPECT_FALSE (h.setParamValue (2, 0.5));
	EXPECT_FALSE (h.setParamValue (-1, 0.5));
	EXPECT_FALSE (h.setParamValue (0, 1.01));
	EXPECT_FALSE (h.setParamValue (0, -0.01));
	// NaN fails every range comparison, so it is refused as well.
	EXPECT_FALSE (h.setParamValue (0, std::nan ("")));
	EXPECT_DOUBLE_EQ (h.getParamValue (0), 0.5);
	EXPECT_DOUBLE_EQ (h.getParamValue (11), 0.0);
}
