// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugin/controller.h"

#include "engine/midiassign.h"
#include "params/notenames.h"
#include "plugin/midiassignfile.h"

#include "plugin/editorconnection.h"
#include "params/parameters.h"
#include "params/paramtext.h"
#include "params/statechunk.h"
#include "plugin/settingsfile.h"
#include "vst3/streamread.h"
#include "public.sdk/source/vst/utility/stringconvert.h"

#include "base/source/fstreamer.h"
#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/vst/ivstmessage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace Steinberg {
namespace Vst {

using namespace vamplet;

namespace {

// Written first by getState and checked by setState; a state with any other version is refused as
// a whole.
constexpr uint64 kControllerStateVersion = 5;
// The 8-byte version followed by two 8-byte doubles (bypass, then view size), which is exactly
// what getState writes.
constexpr int kControllerStateBytes = 24;

// Translates a description into the SDK's flag set: list kinds get kIsList, the program list also
// kIsProgramChange, and kCanAutomate only when the table marks the parameter automatable, which
// the program list does not.
int32 hostFlags (const ParamDesc& d)
{
	const bool list = d.kind == ParamKind::List || d.kind == ParamKind::ProgramList;
	return (d.automatable ? ParameterInfo::kCanAutomate : 0) | (list ? ParameterInfo::kIsList : 0) |
	       (d.kind == ParamKind::ProgramList ? ParameterInfo::kIsProgramChange : 0) |
	       (d.isBypass ? ParameterInfo::kIsBypass : 0);
}

std::u16string utf16 (const char* text)
{
	return StringConvert::convert (std::string (text));
}

// Fills the title's "%d" with the loop number, so "Loop%d pitch" becomes "Loop1 pitch"; a title
// without "%d" comes through unchanged.
std::u16string title (const ParamDesc& desc)
{
	char text[128];
	std::snprintf (text, sizeof (text), desc.title, kLoopNumber);
	return StringConvert::convert (std::string (text));
}

// The pointer lives only as long as the string, so callers keep the string in a variable or pass a
// temporary within one full expression.
const TChar* tchar (const std::u16string& s)
{
	return reinterpret_cast<const TChar*> (s.c_str ());
}

} // namespace

VampletController::VampletController () = default;
VampletController::~VampletController () = default;

// IPluginBase is reached through ComponentBase because the class inherits it along more than one
// path, and a direct cast would be ambiguous.
tresult PLUGIN_API VampletController::queryInterface (const TUID iid, void** obj)
{
	QUERY_INTERFACE (iid, obj, IMidiMapping::iid, IMidiMapping)
	QUERY_INTERFACE (iid, obj, IUnitInfo::iid, IUnitInfo)
	QUERY_INTERFACE (iid, obj, IEditController::iid, IEditController)
	QUERY_INTERFACE (iid, obj, IEditController2::iid, IEditController2)
	if (FUnknownPrivate::iidEqual (iid, IPluginBase::iid))
	{
		// The reference is added before the pointer is handed out, as the other QUERY_INTERFACE
		// cases also do.
		addRef ();
		*obj = static_cast<IPluginBase*> (static_cast<ComponentBase*> (this));
		return kResultOk;
	}
	QUERY_INTERFACE (iid, obj, IConnectionPoint::iid, IConnectionPoint)
	return FObject::queryInterface (iid, obj);
}

// Only logs the text to stderr and always reports success.
tresult VampletController::receiveText (const char8* text)
{
	if (text)
		std::fprintf (stderr, "[AGainController] received: %s\n", text);
	return kResultOk;
}

// Walks kHostParamOrder rather than the IDs, so the host's parameter indices follow that array; a
// Hidden entry builds no Parameter and is skipped.
void VampletController::addParameters ()
{
	for (int id : kHostParamOrder)
	{
		const ParamDesc& d = kParams[id];
		const std::u16string name = title (d);
		const int32 flags = hostFlags (d);
		Parameter* p = nullptr;
		switch (d.kind)
		{
			case ParamKind::List:
			{
				auto* list = new StringListParameter (tchar (name), d.id, nullptr, flags, d.unit);
				for (int i = 0; i < d.numEntries; ++i)
					list->appendString (tchar (utf16 (d.entries[i])));
				p = list;
				break;
			}
			// The default plain value comes from the normalised default: for the pitch, -100 + 0.5
			// * 200 = 0.
			case ParamKind::Range:
				p = new RangeParameter (tchar (name), d.id, nullptr, d.minPlain, d.maxPlain,
				                        d.minPlain + d.defaultValue * (d.maxPlain - d.minPlain), d.steps,
				                        flags, d.unit);
				break;
			case ParamKind::Plain:
				p = new Parameter (tchar (name), d.id, nullptr, d.defaultValue, d.steps, flags, d.unit);
				break;
			// The parameter belongs to the program list, so its flags are overwritten afterwards
			// with hostFlags, which carry no kCanAutomate.
			case ParamKind::ProgramList:
			{
				// The SDK makes the program parameter from the list; it must not be automated.
				auto* list = new ProgramList (tchar (name), kProgramListId, kUnitRoot);
				for (int i = 0; i < d.numEntries; ++i)
					list->addProgram (tchar (utf16 (d.entries[i])));
				addProgramList (list);
				p = list->getParameter ();
				p->getInfo ().flags = flags;
				break;
			}
			case ParamKind::Hidden:
				break;
		}
		if (!p)
			continue;
		// Set after construction, so every kind, the program list parameter included, gets its
		// default and start value from the table.
		p->getInfo ().defaultNormalizedValue = d.defaultValue;
		p->setNormalized (d.startValue);
		parameters.addParameter (p);
	}
}

// The units are added before the parameters because the parameters name their unit IDs, and the
// root unit carries the program list ID.
tresult PLUGIN_API VampletController::initialize (FUnknown* context)
{
	tresult result = EditControllerEx1::initialize (context);
	if (result != kResultOk)
		return result;
	editor = nullptr;

	addUnit (new Unit (tchar (utf16 (kUnitRootName)), kUnitRoot, kNoParentUnitId, kProgramListId));
	addUnit (new Unit (tchar (utf16 (kUnitLoop1Name)), kUnitLoop1, kUnitRoot, kNoProgramListId));
	addParameters ();

	// Loads the stored hidden parameters, such as the view size that getState saves.
	SettingsFile::read (hiddenParameters);
	// The loop's notes as the table file holds them until the processor reports a learned one.
	vamplet::MidiAssignTable table;
	vamplet::MidiAssignFile::load (table);
	unsigned char notes[vamplet::kMidiNotes];
	// notesOf returns how many notes it wrote into the buffer, and only that many are shown.
	showLoopNotes (notes, table.notesOf (0, notes));
	return kResultOk;
}

// Joins the notes with two spaces: notes 36 and 38 give "36 (C2)  38 (D2)".
void VampletController::showLoopNotes (const unsigned char* notes, int count)
{
	loopNotes.clear ();
	for (int i = 0; i < count; ++i)
	{
		if (!loopNotes.empty ())
			loopNotes += "  ";
		loopNotes += vamplet::midiNoteText (notes[i]);
	}
}

tresult PLUGIN_API VampletController::terminate ()
{
	editor = nullptr;
	return EditControllerEx1::terminate ();
}

// Dispatches on the message ID and then on the first attribute present; each handled attribute
// returns kResultOk even when it is dropped, and every other message goes to the base class.
tresult PLUGIN_API VampletController::notify (IMessage* message)
{
	if (!message)
		return kInvalidArgument;
	if (FIDStringsEqual (message->getMessageID (), "BinaryMessage"))
	{
		IAttributeList* attrs = message->getAttributes ();
		const void* data = nullptr;
		uint32 size = 0;
		if (attrs && attrs->getBinary ("AudioData", data, size) == kResultOk)
		{
			// A null pointer with size zero still passes, so the oscilloscope is handed an empty
			// buffer.
			if (editor && editor->isWindowOpen () && (data || size == 0))
			{
				// The relay buffer holds one ring's worth; anything longer is cut there.
				const uint32 n = std::min<uint32> (size, kScopeBufferBytes);
				// The copy is skipped at zero length, so a null pointer is never read.
				if (n > 0)
					std::memcpy (scopeBuffer, data, n);
				editor->processOscilloscope (scopeBuffer, static_cast<int> (n), 0);
			}
			return kResultOk;
		}
		if (attrs && attrs->getBinary ("LoopNotes", data, size) == kResultOk)
		{
			// A list longer than kMidiNotes is dropped and the shown notes stay as they were.
			if (data && size <= static_cast<uint32> (vamplet::kMidiNotes))
				showLoopNotes (static_cast<const unsigned char*> (data), static_cast<int> (size));
			return kResultOk;
		}
		if (attrs && attrs->getBinary ("MidiNote", data, size) == kResultOk)
		{
			// Only whole 16-byte records are handed on.
			const uint32 whole = size - size % 16;
			// For example, 40 bytes give 32, two records, and the trailing 8 bytes are dropped.
			if (editor && editor->isWindowOpen () && data && whole > 0)
				editor->processMidiNoteFromhost (data, static_cast<int> (whole));
			return kResultOk;
		}
	}
	if (FIDStringsEqual (message->getMessageID (), "IntMessage"))
	{
		int64 on = 0;
		IAttributeList* attrs = message->getAttributes ();
		if (attrs && attrs->getInt ("learning", on) == kResultOk)
		{
			learning = on != 0;
			return kResultOk;
		}
	}
	return EditControllerEx1::notify (message);
}

// An 8-byte version, then the bypass value and the view size as doubles, all little-endian: 24
// bytes.
tresult PLUGIN_API VampletController::getState (IBStream* state)
{
	if (!state)
		return kResultFalse;
	IBStreamer s (state, kLittleEndian);
	s.writeInt64u (kControllerStateVersion);
	s.writeDouble (getParamNormalized (kParamBypass));
	s.writeDouble (hiddenParameters.getParamValue (HiddenParameters::kViewSize));
	return kResultOk;
}

tresult PLUGIN_API VampletController::setState (IBStream* state)
{
	if (!state)
		return kResultFalse;
	unsigned char bytes[kControllerStateBytes];
	if (readUpTo (state, bytes, kControllerStateBytes) != kControllerStateBytes)
		return kResultFalse;
	uint64 version;
	double bypass, viewSize;
	std::memcpy (&version, bytes, 8);
	std::memcpy (&bypass, bytes + 8, 8);
	std::memcpy (&viewSize, bytes + 16, 8);
	auto normalised = [] (double v) { return v >= 0.0 && v <= 1.0; };
	// A NaN fails both comparisons in the range check, so it is refused like any value outside [0,
	// 1], and nothing is applied unless all three values pass.
	if (version != kControllerStateVersion || !normalised (bypass) || !normalised (viewSize))
		return kResultFalse;
	// The base class is called directly, so the NaN refusal and the program restart in this
	// class's override are not involved.
	EditControllerEx1::setParamNormalized (kParamBypass, bypass);
	hiddenParameters.setParamValue (HiddenParameters::kViewSize, viewSize);
	return kResultOk;
}

tresult PLUGIN_API VampletController::setComponentState (IBStream* state)
{
	if (!state)
		return kResultFalse;
	unsigned char bytes[kChunkBytes];
	const int32 total = readUpTo (state, bytes, kChunkBytes);
	double values[kNumEngineParams];
	int count = 0;
	// The chunk may hold fewer than 14 values; parseChunk then reports that count and only those
	// parameters are updated.
	if (!parseChunk (bytes, total, values, &count))
		return kResultFalse;
	// Show what the processor plays: every host parameter the chunk holds. The program
	// parameter is not part of the sound and keeps its selection.
	for (int id = 0; id < count; ++id)
		if (kParams[id].kind != ParamKind::Hidden && id != kParamProgram)
			EditControllerEx1::setParamNormalized (static_cast<ParamID> (id), values[id]);
	return kResultOk;
}

tresult PLUGIN_API VampletController::getParamStringByValue (ParamID id, ParamValue v, String128 string)
{
	if (!string)
		return kInvalidArgument;
	std::string text;
	// The ID is range-checked before paramValueText indexes kParams, and getParameterObject
	// refuses IDs the controller never added.
	if (id >= static_cast<ParamID> (kNumEngineParams) || !getParameterObject (id) ||
	    !paramValueText (static_cast<int> (id), v, text))
		return kResultFalse;
	StringConvert::convert (text, string, 128);
	return kResultOk;
}

tresult PLUGIN_API VampletController::getParamValueByString (ParamID id, TChar* string,
                                                             ParamValue& valueNormalized)
{
	if (!string)
		return kInvalidArgument;
	if (id >= static_cast<ParamID> (kNumEngineParams) || !getParameterObject (id))
		return kResultFalse;
	// The SDK's UTF-16 converter throws on text that is not valid UTF-16 (an unpaired
	// surrogate): no exception may reach the host.
	std::string text;
	try
	{
		text = StringConvert::convert (string);
	}
	catch (...)
	{
		return kResultFalse;
	}
	ParamValue v = 0.0;
	if (!paramTextValue (static_cast<int> (id), text.c_str (), v))
		return kResultFalse;
	valueNormalized = v;
	return kResultOk;
}

ParamValue PLUGIN_API VampletController::normalizedParamToPlain (ParamID id, ParamValue value)
{
	// NaN becomes the parameter's default and other values are held to [0, 1] before the SDK
	// converts them.
	return EditControllerEx1::normalizedParamToPlain (id, usableValue (static_cast<int> (id), value));
}

ParamValue PLUGIN_API VampletController::plainParamToNormalized (ParamID id, ParamValue plain)
{
	const ParamValue v = EditControllerEx1::plainParamToNormalized (id, plain);
	return usableValue (static_cast<int> (id), v);
}

// A NaN is refused here, before the SDK sees it.
tresult PLUGIN_API VampletController::setParamNormalized (ParamID id, ParamValue value)
{
	// Not a number is no value: refused, the parameter keeps its own. The SDK holds the rest to
	// [0, 1].
	if (std::isnan (value))
		return kInvalidArgument;
	tresult result = EditControllerEx1::setParamNormalized (id, value);
	// Changing the program asks the host to reread every parameter value.
	if (result == kResultOk && id == static_cast<ParamID> (kParamProgram) && componentHandler)
		componentHandler->restartComponent (kParamValuesChanged);
	return result;
}

tresult PLUGIN_API VampletController::getUnitInfo (int32 unitIndex, UnitInfo& info)
{
	// The SDK looks the index up with a checked access that throws.
	if (unitIndex < 0 || unitIndex >= getUnitCount ())
		return kResultFalse;
	return EditControllerEx1::getUnitInfo (unitIndex, info);
}

VampletController::EditorMaker VampletController::editorMaker = nullptr;

IPlugView* PLUGIN_API VampletController::createView (FIDString name)
{
	// Only the editor view type is served, and only once editorMaker has been set.
	if (!name || std::strcmp (name, ViewType::kEditor) != 0 || !editorMaker)
		return nullptr;
	// The window at 100 %; a saved view size is applied once it opens.
	ViewRect rect (0, 0, kEditorWidth, kEditorHeight);
	return editorMaker (this, &rect);
}

tresult PLUGIN_API VampletController::setKnobMode (KnobMode)
{
	// The host's requested mode is ignored: knobs always run linear, and the call still reports
	// success.
	hostKnobMode = kLinearMode;
	return kResultTrue;
}

int32 PLUGIN_API VampletController::getProgramListCount ()
{
	return getParameterObject (kParamProgram) ? 1 : 0;
}

tresult PLUGIN_API VampletController::getProgramListInfo (int32 listIndex, ProgramListInfo& info)
{
	Parameter* param = getParameterObject (kParamProgram);
	if (!param || listIndex != 0)
		return kResultFalse;
	info.id = kProgramListId;
	StringConvert::convert (kProgramListInfoName, info.name, 128);
	// The plain value at the top of the range is the last program's index, so adding one gives the
	// count.
	info.programCount = static_cast<int32> (param->toPlain (1.0)) + 1;
	return kResultOk;
}

tresult PLUGIN_API VampletController::getProgramName (ProgramListID listId, int32 programIndex,
                                                      String128 name)
{
	Parameter* param = getParameterObject (kParamProgram);
	if (!param || listId != kProgramListId)
		return kResultFalse;
	// The program index is turned into the normalised value that selects it, and the parameter's
	// own text for that value gives the name.
	param->toString (param->toNormalized (programIndex), name);
	return kResultOk;
}

// No MIDI controller is mapped to any parameter.
tresult PLUGIN_API VampletController::getMidiControllerAssignment (int32, int16, CtrlNumber, ParamID&)
{
	return kResultFalse;
}

// Without an open editor there is nothing to set, and the call fails.
tresult VampletController::setHiddenParamNormalized (ParamID index, ParamValue value)
{
	if (!editor)
		return kResultFalse;
	return editor->setHiddenParameter (static_cast<int> (index), value) ? kResultOk : kResultFalse;
}

} // namespace Vst
} // namespace Steinberg
