// SPDX-License-Identifier: GPL-3.0-or-later
// MIDI note triggering: the assign table (defaults, the shared table file and its write-back)
// and the note list handed to the editor.
#include "engine/vampletfx.h"
#include "../plugin/testhome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <vector>

using vamplet::VampletFX;

namespace {

const char* kTable = ".tonegrove/Flurrix3/midiassign.tab";

std::string tableBytes (const std::vector<std::pair<int, int32_t>>& entries, int32_t fill = -1)
{
	std::vector<int32_t> table (128, fill);
	for (auto [note, slot] : entries)
		table[note] = slot;
	return std::string (reinterpret_cast<const char*> (table.data ()), 512);
}

int32_t entryOf (const std::string& bytes, int note)
{
	int32_t v = 0;
	std::memcpy (&v, bytes.data () + 4 * note, 4);
	return v;
}

std::vector<vamplet::NoteRecord> drain (VampletFX& engine)
{
	engine.pendingNotes.takePendingFlag ();
	unsigned char bytes[vamplet::NoteList::kBytes];
	const int n = engine.pendingNotes.take (bytes, sizeof (bytes));
	std::vector<vamplet::NoteRecord> records (n / 16);
	std::memcpy (records.data (), bytes, n);
	return records;
}

} // namespace

TEST (MidiTriggering, DefaultTableDrivesTheLoopSwitchWithNote36)
{
	TestHome home;
	VampletFX engine;
	engine.startProcessMIDI ();
	engine.noteOn (38, 100, 0);
	EXPECT_EQ (engine.getParameter (0), 0.0) << "note 38 names slot 1, which does not exist";
	engine.noteOn (36, 0, 5);
	EXPECT_EQ (engine.getParameter (0), 1.0) << "velocity 0 switches like any other";
	engine.noteOff (36, 64, 9);
	EXPECT_EQ (engine.getParameter (0), 0.0);
	engine.noteOn (200, 100, 11); // outside the MIDI range: queued, switches nothing
	EXPECT_EQ (engine.getParameter (0), 0.0);
	engine.endProcessMIDI ();

	EXPECT_TRUE (engine.pendingNotes.isPending ());
	auto notes = drain (engine);
	EXPECT_FALSE (engine.pendingNotes.isPending ());
	ASSERT_EQ (notes.size (), 4u);
	const int expected[4][4] = {{1, 38, 0, 100}, {1, 36, 5, 0}, {2, 36, 9, 64}, {1, 200, 11, 100}};
	for (int i = 0; i < 4; ++i)
	{
		EXPECT_EQ (notes[i].kind, expected[i][0]);
		EXPECT_EQ (notes[i].pitch, expected[i][1]);
		EXPECT_EQ (notes[i].sampleOffset, expected[i][2]);
		EXPECT_EQ (notes[i].velocity, expected[i][3]);
	}
}

TEST (MidiTriggering, TableFileAddsNotesAndBadContentKeepsDefaults)
{
	struct Case
	{
		const char* what;
		std::string bytes;
		int note;
		bool drivesLoop;
	} cases[] = {
	    {"entry 60 = 0 adds note 60", tableBytes ({{60, 0}}), 60, true},
	    {"and note 36 keeps its default", tableBytes ({{60, 0}}), 36, true},
	    {"-1 does not clear a default", tableBytes ({{36, -1}}), 36, true},
	    {"an entry of 200 is ignored", tableBytes ({{60, 200}}), 60, false},
	    {"another slot leaves the note off", tableBytes ({{36, 5}}), 36, false},
	    {"a 100-byte file is ignored", tableBytes ({{60, 0}}).substr (0, 100), 60, false},
	};
	for (const auto& c : cases)
	{
		TestHome home;
		home.write (kTable, c.bytes);
		VampletFX engine;
		engine.noteOn (c.note, 100, 0);
		EXPECT_EQ (engine.getParameter (0) == 1.0, c.drivesLoop) << c.what;
	}
}

TEST (MidiTriggering, TheTableFileIsWrittenOnlyWhenThisEngineChangedIt)
{
	// The file belongs to a sibling program too, and hosts create and destroy engines on
	// every scan: an engine that changed nothing leaves it alone, whatever it holds.
	const std::string understood = tableBytes ({{60, 0}, {36, -1}});
	struct Case
	{
		const char* what;
		std::string bytes;
	} cases[] = {
	    {"a table with -1 for a default note", understood},
	    {"an entry of 200", tableBytes ({{60, 200}})},
	    {"a 300-byte file", understood.substr (0, 300)},
	    {"a 600-byte file", understood + std::string (88, '\x7f')},
	};
	for (const auto& c : cases)
	{
		TestHome home;
		home.write (kTable, c.bytes);
		struct stat before {};
		ASSERT_EQ (stat (home.file (kTable).c_str (), &before), 0);
		{
			VampletFX engine;
			engine.noteOn (36, 100, 0);
			engine.noteOff (36, 100, 0);
		}
		struct stat after {};
		ASSERT_EQ (stat (home.file (kTable).c_str (), &after), 0);
		EXPECT_TRUE (home.read (kTable) == c.bytes) << c.what << ": content changed";
		EXPECT_EQ (after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << c.what;
		EXPECT_EQ (after.st_ino, before.st_ino) << c.what;

		// A learned note goes only into a file this engine understood.
		{
			VampletFX engine;
			engine.setSampleIdToAssign (0);
			engine.noteOn (72, 100, 0);
		}
		if (c.bytes == understood)
		{
			const std::string written = home.read (kTable);
			ASSERT_EQ (written.size (), 512u);
			EXPECT_EQ (entryOf (written, 72), 0);
			// Everything else as the file held it, not as this engine reads it.
			std::string expected = understood;
			const int32_t zero = 0;
			std::memcpy (&expected[4 * 72], &zero, 4);
			EXPECT_TRUE (written == expected) << "entries other than 72 changed";
		}
		else
			EXPECT_TRUE (home.read (kTable) == c.bytes) << c.what << ": content changed";
		// Written whole through a temporary file and a rename: nothing else in the folder.
		size_t files = 0;
		for (const auto& e : std::filesystem::directory_iterator (home.file (".tonegrove/Flurrix3")))
			files += e.is_regular_file ();
		EXPECT_EQ (files, 1u) << c.what;
	}
}

TEST (MidiTriggering, ALearnedNoteKeepsWhatOthersWroteMeanwhileAndNeverMakesTheFolder)
{
	{
		TestHome home;
		{
			VampletFX engine;
			engine.setSampleIdToAssign (0);
			engine.noteOn (72, 100, 0);
		}
		struct stat st {};
		EXPECT_NE (stat (home.file (".tonegrove/Flurrix3").c_str (), &st), 0);
	}
	TestHome home;
	home.write (kTable, tableBytes ({{60, 0}}));
	{
		VampletFX learner;
		VampletFX bystander;
		learner.setSampleIdToAssign (0);
		learner.noteOn (72, 100, 0);
		// The sibling program assigns note 80 while both engines live.
		home.write (kTable, tableBytes ({{60, 0}, {80, 0}}));
	}
	const std::string written = home.read (kTable);
	ASSERT_EQ (written.size (), 512u);
	EXPECT_EQ (entryOf (written, 60), 0);
	EXPECT_EQ (entryOf (written, 72), 0);
	EXPECT_EQ (entryOf (written, 80), 0);
	EXPECT_EQ (entryOf (written, 36), -1);

	// With the folder there but no file, a learned note makes the whole table.
	std::filesystem::remove (home.file (kTable));
	{
		VampletFX engine;
		engine.setSampleIdToAssign (0);
		engine.noteOn (72, 100, 0);
	}
	const std::string made = home.read (kTable);
	ASSERT_EQ (made.size (), 512u);
	EXPECT_EQ (entryOf (made, 72), 0);
	EXPECT_EQ (entryOf (made, 36), 0);
	EXPECT_EQ (entryOf (made, 38), 1);
}

TEST (MidiTriggering, ClearAndResetTheTable)
{
	TestHome home;
	home.write (kTable, tableBytes ({{60, 0}}));
	VampletFX engine;
	engine.clearMidiAssign (0);
	engine.noteOn (36, 100, 0);
	engine.noteOn (60, 100, 0);
	EXPECT_EQ (engine.getParameter (0), 0.0);
	engine.resetMidiAssign (0);
	EXPECT_EQ (entryOf (home.read (kTable), 60), -1);
	EXPECT_EQ (entryOf (home.read (kTable), 36), 0);
	engine.noteOn (36, 100, 0);
	EXPECT_EQ (engine.getParameter (0), 1.0);
}

TEST (MidiTriggering, AFullNoteListKeepsTheOldestAndCountsTheDropped)
{
	VampletFX engine;
	engine.startProcessMIDI ();
	for (int i = 0; i < 130; ++i)
		engine.noteOn (i % 128, 1, i);
	engine.endProcessMIDI ();
	EXPECT_EQ (engine.pendingNotes.droppedCount (), 2u);
	auto notes = drain (engine);
	ASSERT_EQ (notes.size (), 128u);
	for (int i = 0; i < 128; ++i)
		EXPECT_EQ (notes[i].sampleOffset, i);

	// Exactly 128 notes fill the list: all of them are pending, none dropped.
	engine.startProcessMIDI ();
	for (int i = 0; i < 128; ++i)
		engine.noteOn (50, 1, i);
	engine.endProcessMIDI ();
	EXPECT_TRUE (engine.pendingNotes.isPending ());
	EXPECT_EQ (drain (engine).size (), 128u);
	EXPECT_EQ (engine.pendingNotes.droppedCount (), 2u);
}
