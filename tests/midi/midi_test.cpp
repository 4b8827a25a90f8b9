// SPDX-License-Identifier: GPL-3.0-or-later
// MIDI note triggering: the assign table's defaults, learn, clear and reset, and the note list
// handed to the editor. The table file is the plug-in's (tests/plugin/midiassignfile_test.cpp).
#include "engine/vampletfx.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using vamplet::VampletFX;

namespace {

// Clears the pending flag before taking, so a test can check isPending afterwards to see that
// draining left it false. The byte count is divided by 16 to size the record vector, so a 64-byte
// take yields 4 records.
std::vector<vamplet::NoteRecord> drain (VampletFX& engine)
{
	engine.notes ().takePendingFlag ();
	unsigned char bytes[vamplet::NoteList::kBytes];
	const int n = engine.notes ().take (bytes, sizeof (bytes));
	std::vector<vamplet::NoteRecord> records (n / 16);
	std::memcpy (records.data (), bytes, n);
	return records;
}

} // namespace

TEST (MidiTriggering, DefaultTableDrivesTheLoopSwitchWithNote36)
{
	VampletFX engine;
	engine.startProcessMIDI ();
	engine.noteOn (38, 100, 0);
	EXPECT_EQ (engine.getParameter (vamplet::kParamLoop), 0.0) << "note 38 names slot 1, which does not exist";
	engine.noteOn (36, 0, 5);
	EXPECT_EQ (engine.getParameter (vamplet::kParamLoop), 1.0) << "velocity 0 switches like any other";
	// The noteOff for 36 puts the loop back to 0, so the default table holds the switch on only
	// while the note is down.
	engine.noteOff (36, 64, 9);
	EXPECT_EQ (engine.getParameter (vamplet::kParamLoop), 0.0);
	engine.noteOn (200, 100, 11); // outside the MIDI range: queued, switches nothing
	EXPECT_EQ (engine.getParameter (vamplet::kParamLoop), 0.0);
	engine.endProcessMIDI ();

	// The list reports pending once the block ends, and stays so until drained.
	EXPECT_TRUE (engine.notes ().isPending ());
	auto notes = drain (engine);
	EXPECT_FALSE (engine.notes ().isPending ());
	ASSERT_EQ (notes.size (), 4u);
	// Each row is {kind, pitch, sampleOffset, velocity}: kind 1 for each noteOn and 2 for the
	// noteOff. All four notes keep their arrival order, the out-of-range 200 included.
	const int expected[4][4] = {{1, 38, 0, 100}, {1, 36, 5, 0}, {2, 36, 9, 64}, {1, 200, 11, 100}};
	for (int i = 0; i < 4; ++i)
	{
		EXPECT_EQ (notes[i].kind, expected[i][0]);
		EXPECT_EQ (notes[i].pitch, expected[i][1]);
		EXPECT_EQ (notes[i].sampleOffset, expected[i][2]);
		EXPECT_EQ (notes[i].velocity, expected[i][3]);
	}
}

TEST (MidiTriggering, LearnClearAndResetMarkWhatTheyChangeForTheFile)
{
	VampletFX engine;
	EXPECT_FALSE (engine.assignTable ().anyChanged ());
	// Arms learn for slot 0, so the next noteOn binds its pitch (72) to that slot and marks just
	// that entry changed.
	engine.setSampleIdToAssign (0);
	engine.noteOn (72, 100, 0);
	EXPECT_EQ (engine.assignTable ().slot[72], 0);
	EXPECT_TRUE (engine.assignTable ().changed[72]);
	// Clearing slot 0 unassigns every note that names it, the default 36 and the learned 72 alike.
	engine.clearMidiAssign (0);
	for (int note : {36, 72})
	{
		EXPECT_EQ (engine.assignTable ().slot[note], -1) << note;
		EXPECT_TRUE (engine.assignTable ().changed[note]) << note;
	}
	EXPECT_FALSE (engine.assignTable ().changed[38]) << "slot 1 was not cleared";
	// Reset returns 36 to slot 0 and 72 to -1, and leaves every entry marked changed, even those
	// whose slot did not move.
	engine.resetMidiAssign (0);
	EXPECT_EQ (engine.assignTable ().slot[36], 0);
	EXPECT_EQ (engine.assignTable ().slot[72], -1);
	for (bool c : engine.assignTable ().changed)
		EXPECT_TRUE (c);
}

TEST (MidiTriggering, AFullNoteListKeepsTheOldestAndCountsTheDropped)
{
	VampletFX engine;
	engine.startProcessMIDI ();
	// 130 notes into a 128-entry list: offsets 0 to 127 are kept, while 128 and 129 only add to
	// the dropped count.
	for (int i = 0; i < 130; ++i)
		engine.noteOn (i % 128, 1, i);
	engine.endProcessMIDI ();
	EXPECT_EQ (engine.notes ().droppedCount (), 2u);
	auto notes = drain (engine);
	ASSERT_EQ (notes.size (), 128u);
	for (int i = 0; i < 128; ++i)
		EXPECT_EQ (notes[i].sampleOffset, i);

	// Exactly 128 notes fill the list: all of them are pending, none dropped.
	engine.startProcessMIDI ();
	for (int i = 0; i < 128; ++i)
		engine.noteOn (50, 1, i);
	engine.endProcessMIDI ();
	EXPECT_TRUE (engine.notes ().isPending ());
	EXPECT_EQ (drain (engine).size (), 128u);
	// Still 2 after a second full block, so neither draining nor a new block resets the dropped
	// count.
	EXPECT_EQ (engine.notes ().droppedCount (), 2u);
}
