// SPDX-License-Identifier: GPL-3.0-or-later
// The MIDI-assign table file, shared with a sibling program: read when a processor is made, its
// engine's changes written back when the processor is released, atomically and only the
// entries this engine changed.
#include "host/processbuffers.h"
#include "processorrig.h"

#include "pluginterfaces/vst/ivstevents.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <vector>

using rig::ProcessorRig;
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

} // namespace

TEST (MidiAssignFile, TableFileAddsNotesAndBadContentKeepsDefaults)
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
		ProcessorRig processor;
		processor.engine->noteOn (c.note, 100, 0);
		EXPECT_EQ (processor.engine->getParameter (vamplet::kParamLoop) == 1.0, c.drivesLoop) << c.what;
	}
}

TEST (MidiAssignFile, TheTableFileIsWrittenOnlyWhenThisEngineChangedIt)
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
		struct stat before
		{
		};
		ASSERT_EQ (stat (home.file (kTable).c_str (), &before), 0);
		{
			ProcessorRig processor;
			processor.engine->noteOn (36, 100, 0);
			processor.engine->noteOff (36, 100, 0);
		}
		struct stat after
		{
		};
		ASSERT_EQ (stat (home.file (kTable).c_str (), &after), 0);
		EXPECT_TRUE (home.read (kTable) == c.bytes) << c.what << ": content changed";
		EXPECT_EQ (after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << c.what;
		EXPECT_EQ (after.st_ino, before.st_ino) << c.what;

		// A learned note goes only into a file this engine understood.
		{
			ProcessorRig processor;
			processor.engine->setSampleIdToAssign (0);
			processor.engine->noteOn (72, 100, 0);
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

TEST (MidiAssignFile, ALearnedNoteKeepsWhatOthersWroteMeanwhileAndNeverMakesTheFolder)
{
	{
		TestHome home;
		{
			ProcessorRig processor;
			processor.engine->setSampleIdToAssign (0);
			processor.engine->noteOn (72, 100, 0);
		}
		struct stat st
		{
		};
		EXPECT_NE (stat (home.file (".tonegrove/Flurrix3").c_str (), &st), 0);
	}
	TestHome home;
	home.write (kTable, tableBytes ({{60, 0}}));
	{
		ProcessorRig learner;
		ProcessorRig bystander;
		learner.engine->setSampleIdToAssign (0);
		learner.engine->noteOn (72, 100, 0);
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
		ProcessorRig processor;
		processor.engine->setSampleIdToAssign (0);
		processor.engine->noteOn (72, 100, 0);
	}
	const std::string made = home.read (kTable);
	ASSERT_EQ (made.size (), 512u);
	EXPECT_EQ (entryOf (made, 72), 0);
	EXPECT_EQ (entryOf (made, 36), 0);
	EXPECT_EQ (entryOf (made, 38), 1);
}

TEST (MidiAssignFile, ClearAndResetTheTable)
{
	TestHome home;
	home.write (kTable, tableBytes ({{60, 0}}));
	{
		ProcessorRig processor;
		VampletFX& engine = *processor.engine;
		engine.clearMidiAssign (0);
		engine.noteOn (36, 100, 0);
		engine.noteOn (60, 100, 0);
		EXPECT_EQ (engine.getParameter (vamplet::kParamLoop), 0.0);
		engine.resetMidiAssign (0);
		engine.noteOn (36, 100, 0);
		EXPECT_EQ (engine.getParameter (vamplet::kParamLoop), 1.0);
	}
	// The reset table goes back whole when the processor is released.
	EXPECT_EQ (entryOf (home.read (kTable), 60), -1);
	EXPECT_EQ (entryOf (home.read (kTable), 36), 0);
}

// MIDI learn from the window: armed by a message, the next note-on (wherever it falls in its
// block) becomes a loop note. The timer writes it to the table file at once, only that entry,
// and tells the window; a second instance reads it. Disarmed, a note learns nothing.
TEST (MidiAssignFile, LearnFromTheWindowWritesTheNoteAndTellsTheWindow)
{
	TestHome home;
	home.write (kTable, tableBytes ({{36, 0}, {90, 2}}));
	const std::string before = home.read (kTable);
	auto noteBlock = [] (ProcessorRig& rig, int16_t pitch) {
		Steinberg::Vst::Event e {};
		e.type = Steinberg::Vst::Event::kNoteOnEvent;
		e.sampleOffset = 40;
		e.noteOn.pitch = pitch;
		e.noteOn.velocity = 1.0f;
		vamplet::host::EventList events (4);
		events.addEvent (e);
		rig::Block block (2, 2, 64);
		block.data.inputEvents = &events;
		ASSERT_EQ (rig.processor->process (block.data), Steinberg::kResultOk);
	};
	auto received = [] (ProcessorRig& rig, const std::string& key) {
		std::vector<rig::RecordingPeer::Received> found;
		for (const auto& r : rig.peer->received)
			if (r.key == key)
				found.push_back (r);
		return found;
	};
	{
		ProcessorRig processor;
		processor.activate ();
		// Disarmed again before any note: nothing is learned.
		processor.sendInt ("midilearn", 1);
		processor.sendInt ("midilearn", 0);
		noteBlock (processor, 62);
		processor.tick ();
		EXPECT_TRUE (received (processor, "LoopNotes").empty ());
		EXPECT_TRUE (home.read (kTable) == before);

		processor.peer->received.clear ();
		processor.sendInt ("midilearn", 1);
		ASSERT_EQ (received (processor, "learning").size (), 1u);
		EXPECT_EQ (received (processor, "learning")[0].value, 1);
		noteBlock (processor, 60);
		processor.tick ();
		// The file holds the note at once, everything else as it was.
		std::string expected = before;
		const int32_t zero = 0;
		std::memcpy (&expected[4 * 60], &zero, 4);
		EXPECT_TRUE (home.read (kTable) == expected);
		const auto learning = received (processor, "learning");
		ASSERT_EQ (learning.size (), 2u);
		EXPECT_EQ (learning[1].value, 0);
		const auto notes = received (processor, "LoopNotes");
		ASSERT_EQ (notes.size (), 1u);
		EXPECT_EQ (notes[0].bytes, (std::vector<unsigned char> {36, 60}));
		// The learned note drives the loop at once.
		EXPECT_EQ (processor.engine->getParameter (vamplet::kParamLoop), 1.0);
	}
	// Released, the processor writes nothing more; a second instance plays the loop from note 60.
	EXPECT_TRUE (home.read (kTable).substr (4 * 60, 4) == std::string (4, '\0'));
	ProcessorRig second;
	second.engine->noteOn (60, 100, 0);
	EXPECT_EQ (second.engine->getParameter (vamplet::kParamLoop), 1.0);
}
