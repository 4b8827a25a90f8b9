// SPDX-License-Identifier: GPL-3.0-or-later
// The controller as a host sees it through the built bundle: the published parameter set,
// display strings, program list, restart requests and the controller's own state.
#include "host/plugininstance.h"
#include "host/utf16.h"
#include "params/parameters.h"
#include "tests/support/bundlerig.h"
#include "tests/support/testhome.h"

#include "base/source/fobject.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "pluginterfaces/vst/ivstunits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace Steinberg;
using namespace Steinberg::Vst;
using vamplet::host::PluginInstance;

namespace {

// Converts a fixed 128-unit host string to UTF-8.
std::string text (const String128 s)
{
	return vamplet::host::utf16ToUtf8 (reinterpret_cast<const char16_t*> (s), 128);
}

class Controller : public ::testing::Test
{
protected:
	// A fatal assertion in SetUp ends the test before its body runs, so bodies can use controller
	// without a null check.
	void SetUp () override
	{
		instance = vamplet::test::loadVamplet ();
		ASSERT_TRUE (instance);
		controller = instance->controller ();
		ASSERT_TRUE (controller);
	}

	// The zeroed buffer makes a call that writes nothing read back as "", and the result code is
	// kept in lastResult so callers can check text and code apart.
	std::string display (ParamID id, double v)
	{
		String128 s {};
		lastResult = controller->getParamStringByValue (id, v, s);
		return text (s);
	}

	TestHome home;
	std::unique_ptr<PluginInstance> instance;
	IEditController* controller = nullptr;
	tresult lastResult = kResultOk;
};

// Counts restart requests, as a host's component handler sees them.
class CountingHandler : public FObject,
                        public IComponentHandler
{
public:
	// Edits are accepted and ignored; only restart requests are recorded, in call order.
	tresult PLUGIN_API beginEdit (ParamID) override { return kResultOk; }
	tresult PLUGIN_API performEdit (ParamID, ParamValue) override { return kResultOk; }
	tresult PLUGIN_API endEdit (ParamID) override { return kResultOk; }
	tresult PLUGIN_API restartComponent (int32 flags) override
	{
		restarts.push_back (flags);
		return kResultOk;
	}
	std::vector<int32> restarts;
	// The FObject macros supply queryInterface for IComponentHandler and the reference counting.
	OBJ_METHODS (CountingHandler, FObject)
	DEFINE_INTERFACES
	DEF_INTERFACE (IComponentHandler)
	END_DEFINE_INTERFACES (FObject)
	REFCOUNT_METHODS (FObject)
};

} // namespace

TEST_F (Controller, PublishesThirteenParametersInHostOrder)
{
	// Rows follow the host's index order, not ID order: 7 comes before 6, 9 and 10 come last, and
	// ID 12 has no row.
	constexpr int32 A = ParameterInfo::kCanAutomate, L = ParameterInfo::kIsList;
	struct Expected
	{
		ParamID id;
		const char* title;
		int32 steps;
		int32 flags;
		UnitID unit;
		double defaultValue;
		double startValue;
	} expected[] = {
	    {0, "Loop1", 1, A | L, 1, 0.0, 0.0},
	    {1, "Loop1 value", 5, A | L, 1, 0.0, 0.0},
	    {2, "Loop1 pitch", 200, A, 1, 0.5, 0.5},
	    {3, "Loop1 reverse", 1, A | L, 1, 0.0, 0.0},
	    {4, "Loop1 FX", 1, A | L, 1, 0.0, 0.0},
	    {5, "Loop1 Fx Id", 0, A, 0, 0.0, 0.0},
	    {7, "Loop1 dry/wet", 0, A, 1, 1.0, 1.0},
	    {6, "Loop1 param", 0, A, 1, 0.5, 0.5},
	    {8, "Loop1 freepitch", 1, A | L, 1, 1.0, 1.0},
	    {11, "knob speed", 0, A, 0, 1.0, 1.0},
	    {13, "fastsync", 1, A | L, 0, 1.0, 1.0},
	    {9, "Factory Presets", 0, L | ParameterInfo::kIsProgramChange, 0, 0.0, 0.0},
	    {10, "Bypass", 1, 0x10001, 0, 0.0, 0.0},
	};
	// Thirteen parameters are published out of the engine's 14 IDs.
	ASSERT_EQ (controller->getParameterCount (), 13);
	for (int32 i = 0; i < 13; ++i)
	{
		const Expected& e = expected[i];
		ParameterInfo info {};
		ASSERT_EQ (controller->getParameterInfo (i, info), kResultOk);
		EXPECT_EQ (info.id, e.id) << "index " << i;
		EXPECT_EQ (text (info.title), e.title) << "index " << i;
		EXPECT_EQ (text (info.shortTitle), "") << e.title;
		EXPECT_EQ (text (info.units), "") << e.title;
		EXPECT_EQ (info.stepCount, e.steps) << e.title;
		EXPECT_EQ (info.flags, e.flags) << e.title;
		EXPECT_EQ (info.unitId, e.unit) << e.title;
		EXPECT_DOUBLE_EQ (info.defaultNormalizedValue, e.defaultValue) << e.title;
		// Each parameter starts at its published default.
		EXPECT_DOUBLE_EQ (controller->getParamNormalized (e.id), e.startValue) << e.title;
	}
	// ID 12 lives in the engine only.
	String128 s {};
	EXPECT_EQ (controller->getParamStringByValue (12, 0.5, s), kResultFalse);
	EXPECT_EQ (controller->setParamNormalized (12, 0.5), kResultFalse);
}

TEST_F (Controller, DisplayStrings)
{
	// List values step evenly: ID 1 has 5 steps, so its entries sit 0.2 apart and 1.5 falls off
	// the table as "". Pitch maps 0..1 to -100..100, so 0.25 shows -50. ID 0 at exactly 0.5 shows
	// ON, while Bypass at 0.5 still shows Off and turns On only above it.
	struct Case
	{
		ParamID id;
		double v;
		const char* shown;
	} cases[] = {
	    {1, 0.0, "1 BAR "},  {1, 0.2, "1/2 BAR"},  {1, 0.4, "1/4 BAR"},
	    {1, 0.6, "1/8 BAR"}, {1, 0.8, "1/16 BAR"}, {1, 1.0, "1/32 BAR"},
	    {1, 1.5, ""},        {5, 0.0, "Gate"},     {5, 1.0 / 7, "Bit Reducer"},
	    {5, 0.99, "Reverb"}, {5, 1.0, "Delay"},    {5, -0.5, ""},
	    {0, 0.5, "ON"},      {0, 0.49, "OFF"},     {3, 1.0, "ON"},
	    {13, 0.0, "OFF"},    {2, 0.5, "0"},        {2, 0.0, "-100"},
	    {2, 1.0, "100"},     {2, 0.25, "-50"},     {6, 0.5, "0.5000"},
	    {7, 1.0, "1.0000"},  {11, 0.25, "0.2500"}, {9, 0.0, "Default"},
	    {10, 0.5, "Off"},    {10, 0.51, "On"},
	};
	for (const auto& c : cases)
	{
		EXPECT_EQ (display (c.id, c.v), c.shown) << "ID " << c.id << " at " << c.v;
		EXPECT_EQ (lastResult, kResultOk) << "ID " << c.id << " at " << c.v;
	}
	// A list accepts exactly its entries, trailing space included.
	ParamValue v = -1;
	String128 entry {};
	vamplet::host::utf8ToUtf16 ("1/2 ", reinterpret_cast<char16_t*> (entry), 128);
	EXPECT_EQ (controller->getParamValueByString (1, entry, v), kResultOk);
	// "1/2 " parses back to step 1 of 5, 0.2.
	EXPECT_DOUBLE_EQ (v, 0.2);
}

TEST_F (Controller, UnitsAndProgramList)
{
	FUnknownPtr<IUnitInfo> units (controller);
	ASSERT_TRUE (units);
	ASSERT_EQ (units->getUnitCount (), 2);
	UnitInfo root {}, loop {};
	// Two units: Root owns program list 9, and L1 hangs under Root with no list of its own.
	units->getUnitInfo (0, root);
	units->getUnitInfo (1, loop);
	EXPECT_EQ (text (root.name), "Root");
	EXPECT_EQ (root.parentUnitId, kNoParentUnitId);
	EXPECT_EQ (root.programListId, 9);
	EXPECT_EQ (text (loop.name), "L1");
	EXPECT_EQ (loop.parentUnitId, 0);
	EXPECT_EQ (loop.programListId, kNoProgramListId);

	EXPECT_EQ (units->getProgramListCount (), 1);
	ProgramListInfo list {};
	ASSERT_EQ (units->getProgramListInfo (0, list), kResultOk);
	EXPECT_EQ (list.id, 9);
	EXPECT_EQ (text (list.name), "Presets");
	EXPECT_EQ (list.programCount, 1);
	EXPECT_EQ (units->getProgramListInfo (1, list), kResultFalse);

	String128 name {};
	// Any program index on list 9 gives "Default", even 5 on a one-program list; an unknown list
	// ID is refused.
	EXPECT_EQ (units->getProgramName (9, 5, name), kResultOk);
	EXPECT_EQ (text (name), "Default");
	EXPECT_EQ (units->getProgramName (8, 0, name), kResultFalse);
}

TEST_F (Controller, ProgramChangeAsksHostToRereadValues)
{
	// A new FObject starts with one reference, given up by the release at the end after the
	// handler is detached.
	auto* handler = new CountingHandler;
	controller->setComponentHandler (handler);
	// An ordinary parameter change asks for no restart; setting the program-change ID 9 asks once,
	// with kParamValuesChanged.
	EXPECT_EQ (controller->setParamNormalized (3, 1.0), kResultOk);
	EXPECT_TRUE (handler->restarts.empty ());
	EXPECT_EQ (controller->setParamNormalized (9, 0.0), kResultOk);
	ASSERT_EQ (handler->restarts.size (), 1u);
	EXPECT_EQ (handler->restarts[0], kParamValuesChanged);
	controller->setComponentHandler (nullptr);
	handler->release ();
}

TEST_F (Controller, HostQueriesAnsweredAsFixed)
{
	// No editor view is created for any of these names, null included.
	EXPECT_EQ (controller->createView ("editor2"), nullptr);
	EXPECT_EQ (controller->createView ("Editor"), nullptr);
	EXPECT_EQ (controller->createView (nullptr), nullptr);

	FUnknownPtr<IEditController2> c2 (controller);
	ASSERT_TRUE (c2);
	EXPECT_EQ (c2->setKnobMode (kCircularMode), kResultTrue);

	FUnknownPtr<IMidiMapping> midi (controller);
	ASSERT_TRUE (midi);
	// No MIDI controller is mapped to a parameter on the first or last channel.
	for (int16 channel : {0, 15})
		for (CtrlNumber cc : {CtrlNumber (1), CtrlNumber (64), CtrlNumber (kPitchBend)})
		{
			ParamID id = 0;
			EXPECT_EQ (midi->getMidiControllerAssignment (0, channel, cc, id), kResultFalse);
		}
}

TEST_F (Controller, OwnStateRoundTripAndRefusals)
{
	std::vector<char> state;
	ASSERT_TRUE (instance->getControllerState (state));
	// The controller state is 24 bytes: a uint64 version, then bypass and view size as doubles at
	// offsets 8 and 16.
	ASSERT_EQ (state.size (), 24u);
	uint64 version = 0;
	std::memcpy (&version, state.data (), 8);
	EXPECT_EQ (version, 5u);

	// Bypass on and a view size restored into a new controller.
	auto make = [] (uint64 v, double bypass, double size) {
		std::vector<char> b (24);
		std::memcpy (b.data (), &v, 8);
		std::memcpy (b.data () + 8, &bypass, 8);
		std::memcpy (b.data () + 16, &size, 8);
		return b;
	};
	ASSERT_TRUE (instance->setControllerState (make (5, 1.0, 0.5)));
	// The restored bypass value shows on parameter 10.
	EXPECT_DOUBLE_EQ (controller->getParamNormalized (10), 1.0);
	std::vector<char> again;
	ASSERT_TRUE (instance->getControllerState (again));
	EXPECT_EQ (again, make (5, 1.0, 0.5));

	const double nan = std::numeric_limits<double>::quiet_NaN ();
	std::vector<char> shortStream = make (5, 0.0, 0.0);
	shortStream.resize (20);
	// A wrong version, a NaN bypass, a size of 1.5 and a 20-byte stream are each refused, leaving
	// the state set just before them.
	for (const auto& bad : {make (4, 0.0, 0.25), make (5, nan, 0.25), make (5, 0.0, 1.5), shortStream})
	{
		EXPECT_FALSE (instance->setControllerState (bad));
		std::vector<char> after;
		ASSERT_TRUE (instance->getControllerState (after));
		EXPECT_EQ (after, make (5, 1.0, 0.5));
	}
}

TEST_F (Controller, SavedViewSizeIsReadAtStart)
{
	// A controller created while the settings file is active starts with its view size.
	home.write (".tonegrove/Vamplet/Vamplet.conf", "[Plugin]\nactive=1.000000\nsize=0.500000\n");
	auto fresh = vamplet::test::loadVamplet ();
	ASSERT_TRUE (fresh);
	std::vector<char> state;
	ASSERT_TRUE (fresh->getControllerState (state));
	double size = 0;
	std::memcpy (&size, state.data () + 16, 8);
	EXPECT_DOUBLE_EQ (size, 0.5);
}

TEST_F (Controller, HostValuesOutsideTheRangeAreAnsweredSafely)
{
	const double nan = std::numeric_limits<double>::quiet_NaN ();
	const double inf = std::numeric_limits<double>::infinity ();
	// Normalized values outside 0..1, including NaN, both infinities and magnitudes near the
	// double limit.
	const double bad[] = {-0.5, -1.0, nan, inf, -inf, 1.5, 1e300, -1e300};
	for (int32 i = 0; i < controller->getParameterCount (); ++i)
	{
		ParameterInfo info {};
		ASSERT_EQ (controller->getParameterInfo (i, info), kResultOk);
		const ParamID id = info.id;
		const bool ownTable = id == 1 || id == 5; // own strings: off the table shows ""
		for (double v : bad)
		{
			std::string shown;
			EXPECT_NO_THROW (shown = display (id, v)) << "ID " << id << " at " << v;
			EXPECT_EQ (lastResult, kResultOk) << "ID " << id << " at " << v;
			// Not a number shows the default; others show the nearest end of the range.
			const std::string expected = std::isnan (v) ? display (id, info.defaultNormalizedValue)
			                             : ownTable     ? std::string ()
			                                            : display (id, v < 0 ? 0.0 : 1.0);
			EXPECT_EQ (shown, expected) << "ID " << id << " at " << v;

			ParamValue plain = 0, normalized = 0;
			// Both conversions must give finite results, and the normalized one must stay in 0..1,
			// whatever the input.
			EXPECT_NO_THROW (plain = controller->normalizedParamToPlain (id, v));
			EXPECT_NO_THROW (normalized = controller->plainParamToNormalized (id, v));
			EXPECT_TRUE (std::isfinite (plain)) << "ID " << id << " at " << v;
			EXPECT_TRUE (normalized >= 0.0 && normalized <= 1.0) << "ID " << id << " at " << v;

			// Not a number is refused; infinities end at the range's ends.
			const double before = controller->getParamNormalized (id);
			const tresult set = controller->setParamNormalized (id, v);
			const double after = controller->getParamNormalized (id);
			if (std::isnan (v))
			{
				EXPECT_NE (set, kResultOk) << "ID " << id;
				EXPECT_EQ (after, before) << "ID " << id;
			}
			else
				EXPECT_TRUE (after >= 0.0 && after <= 1.0) << "ID " << id << " at " << v;
		}

		// Text that is empty, not a number, non-finite or far out of range; only results that come
		// back as kResultOk are held to 0..1.
		const char* garbage[] = {"",        "garbage", "nan", "inf",  "-inf",
		                         "1e309",   "2.5",     "-3",  "1000", "0x7fffffffffffffff",
		                         "\xff\xfe"};
		for (const char* g : garbage)
		{
			String128 s {};
			vamplet::host::utf8ToUtf16 (g, reinterpret_cast<char16_t*> (s), 128);
			ParamValue v = 0.25;
			tresult r = kResultOk;
			EXPECT_NO_THROW (r = controller->getParamValueByString (id, s, v));
			if (r == kResultOk)
			{
				EXPECT_TRUE (v >= 0.0 && v <= 1.0) << "ID " << id << " from '" << g << "' gave " << v;
			}
		}
		// Text that is not valid UTF-16 (a lone surrogate) is refused, not thrown on.
		String128 lone {u'.', static_cast<TChar> (0xD800), u'1', 0};
		ParamValue v = 0.25;
		tresult r = kResultOk;
		EXPECT_NO_THROW (r = controller->getParamValueByString (id, lone, v)) << "ID " << id;
		EXPECT_NE (r, kResultOk) << "ID " << id;
		// Null string pointers are rejected with kInvalidArgument in both directions.
		EXPECT_EQ (controller->getParamValueByString (id, nullptr, v), kInvalidArgument);
		EXPECT_EQ (controller->getParamStringByValue (id, 0.5, nullptr), kInvalidArgument);
	}

	FUnknownPtr<IUnitInfo> units (controller);
	ASSERT_TRUE (units);
	// Index 2 is just past the two units; negative and large indexes are refused the same way.
	for (int32 index : {-1, 2, 1000})
	{
		UnitInfo info {};
		tresult r = kResultOk;
		EXPECT_NO_THROW (r = units->getUnitInfo (index, info)) << index;
		EXPECT_EQ (r, kResultFalse) << index;
	}
}

TEST_F (Controller, EveryDefaultIsTheValueTheEngineStartsWith)
{
	// A host copies the defaults when it inserts the plug-in and when it reloads a session
	// without the plug-in's own state: they must be what the engine plays at first.
	std::vector<char> chunk;
	// The 120-byte chunk holds one double per ID at offset 8 + 8 * id, so ID 7 is read from byte
	// 64.
	ASSERT_TRUE (instance->getComponentState (chunk));
	ASSERT_EQ (chunk.size (), 120u);
	ASSERT_EQ (controller->getParameterCount (), 13);
	for (const vamplet::ParamDesc& d : vamplet::kParams)
	{
		if (d.kind == vamplet::ParamKind::Hidden)
			continue;
		const ParamID id = static_cast<ParamID> (d.id);
		double engine = -1;
		std::memcpy (&engine, chunk.data () + 8 + 8 * id, 8);
		EXPECT_EQ (engine, d.startValue) << "ID " << id;
		ParameterInfo info {};
		// Linear search by ID; the ASSERT below fails if the loop ended without a match.
		for (int32 i = 0; i < controller->getParameterCount (); ++i)
			if (controller->getParameterInfo (i, info) == kResultOk && info.id == id)
				break;
		ASSERT_EQ (info.id, id);
		// Exact comparison, no tolerance: the published default must equal the engine's start
		// value bit for bit.
		EXPECT_EQ (info.defaultNormalizedValue, engine) << "ID " << id;
		EXPECT_EQ (controller->getParamNormalized (id), engine) << "ID " << id;
	}
}
