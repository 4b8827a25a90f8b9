// SPDX-License-Identifier: GPL-3.0-or-later
// The MIDI-assign table file with arbitrary content: after the plug-in reads it every table
// entry is a slot number 0..127 or -1, each note switches the loop exactly when its entry names
// slot 0, and whatever saving leaves in the file reads back as the same table.
#include "fuzz/fuzzrig.h"

#include "engine/vampletfx.h"
#include "params/paramids.h"
#include "plugin/midiassignfile.h"
#include "plugin/userfolders.h"

#include <array>
#include <filesystem>
#include <fstream>

namespace {

using Table = std::array<int32_t, vamplet::kMidiNotes>;

Table tableOf (const vamplet::VampletFX& fx)
{
	Table t;
	std::copy (std::begin (fx.assignTable ().slot), std::end (fx.assignTable ().slot), t.begin ());
	return t;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
	// One engine for the whole run (building one is slow); it gets the table as the processor
	// hands it over.
	static vamplet::VampletFX* fx = [] {
		vamplet::fuzz::scratchHome ();
		auto* engine = new vamplet::VampletFX;
		// The table's folder belongs to a sibling product: the engine never creates it.
		const std::string path = vamplet::midiAssignFilePath ();
		std::filesystem::create_directories (std::filesystem::path (path).parent_path ());
		return engine;
	}();
	static const std::string file = vamplet::midiAssignFilePath ();
	std::ofstream (file, std::ios::binary | std::ios::trunc)
	    .write (reinterpret_cast<const char*> (data), static_cast<std::streamsize> (size));

	vamplet::MidiAssignFile::load (fx->assignTable ());
	const Table loaded = tableOf (*fx);
	for (int32_t entry : loaded)
		FUZZ_CHECK (entry >= -1 && entry <= 127);
	for (int pitch = 0; pitch < vamplet::kMidiNotes; ++pitch)
	{
		fx->setParameter (vamplet::kParamLoop, 0.0);
		fx->noteOn (pitch, 100, 0);
		FUZZ_CHECK ((fx->getParameter (vamplet::kParamLoop) == 1.0) == (loaded[pitch] == 0));
		fx->noteOff (pitch, 0, 0);
		FUZZ_CHECK (fx->getParameter (vamplet::kParamLoop) == 0.0);
	}
	// Notes outside the MIDI range are queued but switch nothing.
	fx->noteOn (-1, 100, 0);
	fx->noteOn (128, 100, 0);
	FUZZ_CHECK (fx->getParameter (vamplet::kParamLoop) == 0.0);

	// Whatever saving leaves in the file reads back as the same table.
	vamplet::MidiAssignFile::save (fx->assignTable ());
	vamplet::MidiAssignFile::load (fx->assignTable ());
	FUZZ_CHECK (tableOf (*fx) == loaded);
	return 0;
}
