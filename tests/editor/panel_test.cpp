// SPDX-License-Identifier: GPL-3.0-or-later
// The settings panel (storing the view size, the manual), drops on the window and the relays
// from the processor.
#include "editor_rig.h"

#include "editor/helpopener.h"
#include "params/paramids.h"
#include "plugin/hiddenparameters.h"
#include "tests/support/testhome.h"
#include "widgets/dropdown2.h"
#include "widgets/pushbutton.h"
#include "widgets/settingsview.h"

#include "vstgui/lib/cframe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace vamplet;
using namespace vamplet::test;
using namespace Steinberg;
using namespace VSTGUI;

namespace {

constexpr const char* kSettings = ".tonegrove/Vamplet/Vamplet.conf";

class Panel : public testing::Test
{
protected:
	TestHome home;
	EditorRig rig;

	// A click on the panel at a point of the 500 x 250 window.
	void click (VampletEditor& editor, CPoint at) { test::click (*editor.getSettingsView (), at); }
};

// Centres of the panel's buttons.
const CPoint kSetAsDefault (296, 176);
const CPoint kReset (296, 206);
const CPoint kClose (479, 21);

TEST_F (Panel, SettingsButtonOpensItAndTheCrossClosesIt)
{
	VampletEditor& editor = rig.open ();
	test::click (*editor.getMainView (), editor.getSettingsButton ()->getViewSize ().getCenter ());
	EXPECT_TRUE (editor.getSettingsView ()->isVisible ());
	click (editor, kClose);
	EXPECT_FALSE (editor.getSettingsView ()->isVisible ());
}

TEST_F (Panel, SetAsDefaultAndResetRewriteOnlyTheirKeys)
{
	home.write (kSettings, "; mine\n[Other]\nkey=value\n[Plugin]\nfoo=bar\nsize=0.250000\n");
	VampletEditor& editor = rig.open ();
	editor.showSettings ();
	chooseViewSize (editor, 2);
	click (editor, kSetAsDefault);
	EXPECT_EQ (home.read (kSettings),
	           "; mine\n[Other]\nkey=value\n[Plugin]\nfoo=bar\nsize=0.666667\nactive=1.000000\n");
	rig.tick ();
	EXPECT_EQ (rig.windowWidth (), 1000);

	click (editor, kReset);
	EXPECT_EQ (home.read (kSettings),
	           "; mine\n[Other]\nkey=value\n[Plugin]\nfoo=bar\nsize=0.666667\nactive=0.000000\n");
	EXPECT_EQ (
	    static_cast<DropDown2*> (editor.getHiddenControl (HiddenParameters::kViewSize))->getSelected (),
	    0);
	rig.tick ();
	EXPECT_EQ (rig.windowWidth (), 500);
	EXPECT_EQ (rig.windowHeight (), 250);
	EXPECT_TRUE (rig.handler->log.empty ());
}

TEST_F (Panel, WithoutAHomeDirectoryNothingIsStored)
{
	VampletEditor& editor = rig.open ();
	chooseViewSize (editor, 1);
	rig.tick ();
	setenv ("HOME", "", 1);
	editor.setSettingsAsDefaut ();
	editor.resetDefaultSettings ();
	rig.tick ();
	// Nothing written anywhere (not relative to the working folder either); the window still
	// returns to 100 %.
	EXPECT_FALSE (std::filesystem::exists (".tonegrove"));
	EXPECT_FALSE (std::filesystem::exists ("/.tonegrove"));
	EXPECT_FALSE (std::filesystem::exists (home.file (".tonegrove")));
	EXPECT_EQ (rig.windowWidth (), 500);
}

// A stand-in for the desktop's opener, first on PATH: it writes its argument next to itself.
class FakeOpener
{
public:
	FakeOpener ()
	{
		char pattern[] = "/tmp/vamplet-opener-XXXXXX";
		dir = mkdtemp (pattern);
		std::ofstream (dir + "/xdg-open")
		    << "#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/opened.tmp\"\n"
		       "mv \"$(dirname \"$0\")/opened.tmp\" \"$(dirname \"$0\")/opened\"\n";
		chmod ((dir + "/xdg-open").c_str (), 0755);
		savedPath = getenv ("PATH");
		setenv ("PATH", (dir + ":" + savedPath).c_str (), 1);
	}
	~FakeOpener ()
	{
		setenv ("PATH", savedPath.c_str (), 1);
		std::filesystem::remove_all (dir);
	}
	// What the opener was given, once it has run (empty after 20 s).
	std::string opened () const
	{
		for (int i = 0; i < 2000 && !std::filesystem::exists (dir + "/opened"); ++i)
			std::this_thread::sleep_for (std::chrono::milliseconds (10));
		std::ifstream in (dir + "/opened");
		return std::string (std::istreambuf_iterator<char> (in), {});
	}
	std::string dir;

private:
	std::string savedPath;
};

// Children of this process that have ended but were not reaped.
int zombieChildren ()
{
	int zombies = 0;
	for (const auto& entry : std::filesystem::directory_iterator ("/proc"))
	{
		std::ifstream stat (entry.path () / "stat");
		std::string line;
		if (!std::getline (stat, line))
			continue;
		// pid (comm) state ppid ...
		const size_t close = line.rfind (')');
		if (close == std::string::npos)
			continue;
		char state = 0;
		int ppid = 0;
		if (sscanf (line.c_str () + close + 1, " %c %d", &state, &ppid) == 2 && ppid == getpid () &&
		    state == 'Z')
			zombies++;
	}
	return zombies;
}

TEST_F (Panel, HelpOpensTheBundledManualDetached)
{
	FakeOpener opener;
	VampletEditor& editor = rig.open ();
	editor.showSettings ();
	click (editor, CPoint (27, 21));
	const std::string manual = resourcesDir () + "/manual.html";
	EXPECT_EQ (opener.opened (), fileUrl (manual));
	EXPECT_TRUE (std::filesystem::exists (manual));
	EXPECT_TRUE (std::filesystem::exists (resourcesDir () + "/manual.css"));
	EXPECT_EQ (zombieChildren (), 0);
}

TEST (HelpOpener, RefusesWhatItCannotOpen)
{
	EXPECT_EQ (fileUrl ("/a b/ü%.html"), "file:///a%20b/%C3%BC%25.html");
	EXPECT_FALSE (openDocument ("relative/manual.html"));
	EXPECT_FALSE (openDocument (""));
	const std::string savedPath = getenv ("PATH");
	setenv ("PATH", "/nonexistent", 1);
	EXPECT_FALSE (openDocument ("/tmp/manual.html"));
	setenv ("PATH", savedPath.c_str (), 1);
}

// A drag package of files and text, each item exactly as long as its bytes.
class Package : public IDataPackage
{
public:
	void add (Type type, const std::string& bytes) { items.push_back ({type, bytes}); }
	uint32_t getCount () const override { return static_cast<uint32_t> (items.size ()); }
	uint32_t getDataSize (uint32_t i) const override
	{
		return static_cast<uint32_t> (items[i].second.size ());
	}
	Type getDataType (uint32_t i) const override { return items[i].first; }
	uint32_t getData (uint32_t i, const void*& buffer, Type& type) const override
	{
		// A buffer of its own, without a terminator, so reading past the item is caught.
		buffers.push_back (std::make_unique<char[]> (items[i].second.size ()));
		std::copy (items[i].second.begin (), items[i].second.end (), buffers.back ().get ());
		buffer = buffers.back ().get ();
		type = items[i].first;
		return getDataSize (i);
	}

private:
	std::vector<std::pair<Type, std::string>> items;
	mutable std::vector<std::unique_ptr<char[]>> buffers;
};

TEST_F (Panel, DropsAreAcceptedAndChangeNothing)
{
	VampletEditor& editor = rig.open ();
	Package files;
	files.add (IDataPackage::kFilePath, "/tmp/one.wav");
	files.add (IDataPackage::kText, "some text");
	files.add (IDataPackage::kFilePath, "/tmp/two.wav");
	files.add (IDataPackage::kBinary, "\x01\x02");
	Package empty;
	std::vector<float> before;
	for (int id = 0; id < VampletEditor::kNumControls; ++id)
		if (CControl* control = editor.getControl (id))
			before.push_back (control->getValue ());
	EXPECT_EQ (editor.onDragEnter ({&files, {}, {}}), DragOperation::Copy);
	EXPECT_EQ (editor.onDragMove ({&files, {}, {}}), DragOperation::Move);
	editor.onDragLeave ({&files, {}, {}});
	EXPECT_TRUE (editor.onDrop ({&files, {}, {}}));
	EXPECT_TRUE (editor.onDrop ({&empty, {}, {}}));
	EXPECT_TRUE (editor.onDrop ({nullptr, {}, {}}));
	EXPECT_EQ (editor.getMainView ()->getDropTarget (), &editor);
	std::vector<float> after;
	for (int id = 0; id < VampletEditor::kNumControls; ++id)
		if (CControl* control = editor.getControl (id))
			after.push_back (control->getValue ());
	EXPECT_EQ (after, before);
	EXPECT_TRUE (rig.handler->log.empty ());
}

TEST_F (Panel, RelayedNotesAreReadWholeAndOnlyWhileOpen)
{
	// Two and a half records, in a buffer of exactly that size.
	const int32_t records[10] = {1, 36, 0, 100, 2, 36, 64, 0, 1, 38};
	auto bytes = std::make_unique<char[]> (40);
	std::memcpy (bytes.get (), records, 40);
	IPlugView* closed = rig.controller->createView ("editor");
	auto* unopened = static_cast<VampletEditor*> (closed);
	unopened->processMidiNoteFromhost (bytes.get (), 40);
	unopened->processMidiNoteFromhost (nullptr, 40);
	closed->release ();

	VampletEditor& editor = rig.open ();
	editor.processMidiNoteFromhost (bytes.get (), 40);
	editor.processMidiNoteFromhost (bytes.get (), -16);
	editor.processOscilloscope (reinterpret_cast<const int8_t*> (bytes.get ()), 40, 0);
	EXPECT_TRUE (rig.handler->log.empty ());
}

} // namespace

// MIDI learn in the panel: LEARN and CANCEL ask the processor, the row shows the loop's notes as
// the processor reports them (number and name, 60 being C4), and that a learn waits for its note.
TEST_F (Panel, MidiLearnRowAsksTheProcessorAndShowsTheLoopNotes)
{
	VampletEditor& editor = rig.open ();
	EXPECT_EQ (editor.getLoopNoteText (), "36 (C2)"); // the default table
	click (editor, CPoint (296, 236));                // LEARN
	click (editor, CPoint (402, 236));                // CANCEL
	EXPECT_EQ (rig.processor->learnRequests, (std::vector<int64> {1, 0}));

	auto send = [&] (auto fill) {
		IPtr<Vst::IMessage> msg = Steinberg::owned (static_cast<Vst::IMessage*> (new Vst::HostMessage));
		fill (*msg);
		EXPECT_EQ (rig.controller->notify (msg), kResultOk);
		rig.tick ();
	};
	send ([] (Vst::IMessage& m) {
		m.setMessageID ("IntMessage");
		m.getAttributes ()->setInt ("learning", 1);
	});
	EXPECT_EQ (editor.getLoopNoteText (), "PRESS A KEY...");
	send ([] (Vst::IMessage& m) {
		m.setMessageID ("IntMessage");
		m.getAttributes ()->setInt ("learning", 0);
	});
	const unsigned char notes[] = {36, 61, 127};
	send ([&] (Vst::IMessage& m) {
		m.setMessageID ("BinaryMessage");
		m.getAttributes ()->setBinary ("LoopNotes", notes, sizeof (notes));
	});
	EXPECT_EQ (editor.getLoopNoteText (), "36 (C2)  61 (C#4)  127 (G9)");
}
