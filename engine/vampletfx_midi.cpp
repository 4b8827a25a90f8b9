// SPDX-License-Identifier: GPL-3.0-or-later
// MIDI note triggering: assigned notes hold the loop switch on while they sound, through the
// same parameter path as the loop button, so starts and stops stay on the beat grid. Every
// note is queued for the editor. The assign table arrives from the plug-in, which reads and
// writes its file; learn, clear and reset mark the entries they change for it.
#include "engine/vampletfx.h"

namespace vamplet {

namespace {

bool isMidiNote (int pitch)
{
	return pitch >= 0 && pitch < kMidiNotes;
}

} // namespace

void VampletFX::setSampleIdToAssign (int slotIndex)
{
	learnSlot = slotIndex;
	learnMode = true;
}

void VampletFX::clearMidiAssign (int slotIndex)
{
	for (int n = 0; n < kMidiNotes; ++n)
		if (midiAssign.slot[n] == slotIndex)
		{
			midiAssign.slot[n] = -1;
			midiAssign.changed[n] = true;
		}
}

void VampletFX::resetMidiAssign (int)
{
	midiAssign.setDefaults ();
	midiAssign.markAll (true);
}

void VampletFX::startProcessMIDI ()
{
}

void VampletFX::endProcessMIDI ()
{
	pendingNotes.markPendingIfAny ();
}

void VampletFX::addNoteOn (int pitch, int velocity, int sampleOffset)
{
	pendingNotes.add (1, pitch, sampleOffset, velocity);
}

void VampletFX::addNoteOff (int pitch, int velocity, int sampleOffset)
{
	pendingNotes.add (2, pitch, sampleOffset, velocity);
}

void VampletFX::noteOn (int pitch, int velocity, int sampleOffset)
{
	addNoteOn (pitch, velocity, sampleOffset);
	if (!isMidiNote (pitch))
		return;
	if (learnMode && learnSlot == 0)
	{
		midiAssign.slot[pitch] = 0;
		midiAssign.changed[pitch] = true;
		learnMode = false;
	}
	else if (midiAssign.slot[pitch] != 0)
		return;
	setParameter (kParamLoop, 1.0);
}

void VampletFX::noteOff (int pitch, int velocity, int sampleOffset)
{
	addNoteOff (pitch, velocity, sampleOffset);
	if (isMidiNote (pitch) && midiAssign.slot[pitch] == 0)
		setParameter (kParamLoop, 0.0);
}

} // namespace vamplet
