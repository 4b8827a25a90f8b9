// SPDX-License-Identifier: GPL-3.0-or-later
// vamplet-host: inspects a VST 3 bundle through the host library, or opens its editor.
//   vamplet-host info [bundle]     factory, classes, buses and parameters (default ~/.vst3/Vamplet.vst3)
//   vamplet-host gui [bundle] [--screenshot FILE [--zoom 75|100|150|200]]
//                                  the editor in an X11 window, the plug-in playing a generated beat

#include "host/editorwindow.h"
#include "host/module.h"
#include "host/player.h"
#include "host/plugininstance.h"
#include "host/runloop.h"

#include "pluginterfaces/vst/vstspeaker.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

using namespace vamplet::host;
using namespace Steinberg;

namespace {

const char* kDefaultBundle = "~/.vst3/Vamplet.vst3";

void usage (std::FILE* out)
{
	std::fprintf (
	    out,
	    "usage: vamplet-host info [bundle]\n"
	    "       vamplet-host gui [bundle] [--screenshot FILE [--zoom 75|100|150|200]]\n"
	    "  info   print factory info, classes, buses and parameters of a VST 3 bundle\n"
	    "  gui    open the plug-in's editor in a window on $DISPLAY while the plug-in plays a\n"
	    "         generated beat with a running transport; prints every edit the editor sends.\n"
	    "         --screenshot FILE writes the window as a PNG once drawn and exits;\n"
	    "         --zoom sets the window to that percentage of the editor's size first\n"
	    "  (default bundle: %s)\n",
	    kDefaultBundle);
}

// Each name whose bit is set is listed and its bit cleared; any bits left are appended as one hex
// value. Example: flags 0x5 with only 0x1 named gives that name followed by ",0x4"; flags 0 give
// "-".
std::string flagList (std::uint32_t flags, const std::pair<std::uint32_t, const char*>* names,
                      std::size_t count)
{
	std::string out;
	for (std::size_t i = 0; i < count; ++i)
	{
		if (flags & names[i].first)
		{
			if (!out.empty ())
				out += ",";
			out += names[i].second;
			flags &= ~names[i].first;
		}
	}
	if (flags)
	{
		char rest[32];
		std::snprintf (rest, sizeof rest, "%s0x%X", out.empty () ? "" : ",", flags);
		out += rest;
	}
	return out.empty () ? "-" : out;
}

std::string arrangementName (Vst::SpeakerArrangement arr)
{
	// Only these four arrangements get a name; any other is printed as its raw bitmask in hex.
	switch (arr)
	{
		case Vst::SpeakerArr::kEmpty:
			return "empty";
		case Vst::SpeakerArr::kMono:
			return "mono";
		case Vst::SpeakerArr::kStereo:
			return "stereo";
		case Vst::SpeakerArr::k51:
			return "5.1";
		default:
			break;
	}
	char text[32];
	std::snprintf (text, sizeof text, "0x%llX", static_cast<unsigned long long> (arr));
	return text;
}

int info (const std::string& bundle)
{
	std::string error;
	std::shared_ptr<Module> module = Module::load (bundle, &error);
	if (!module)
	{
		std::fprintf (stderr, "vamplet-host: %s\n", error.c_str ());
		return 1;
	}
	static const std::pair<std::uint32_t, const char*> factoryFlags[] = {
	    {PFactoryInfo::kClassesDiscardable, "classes-discardable"},
	    {PFactoryInfo::kLicenseCheck, "license-check"},
	    {PFactoryInfo::kComponentNonDiscardable, "component-non-discardable"},
	    {PFactoryInfo::kUnicode, "unicode"}};
	const FactoryInfo factory = module->factoryInfo ();
	std::printf ("Bundle:  %s\n", module->bundlePath ().c_str ());
	// The counts passed to flagList (4 here, 2 and 7 below) must equal the sizes of the tables
	// they go with.
	std::printf ("Factory: vendor \"%s\", url \"%s\", email \"%s\", flags 0x%X (%s)\n",
	             factory.vendor.c_str (), factory.url.c_str (), factory.email.c_str (),
	             static_cast<unsigned> (factory.flags),
	             flagList (static_cast<std::uint32_t> (factory.flags), factoryFlags, 4).c_str ());

	const std::vector<ClassInfo> classes = module->classes ();
	std::printf ("\nClasses (%zu):\n", classes.size ());
	for (const ClassInfo& c : classes)
	{
		std::printf ("  %s \"%s\"\n", c.category.c_str (), c.name.c_str ());
		std::printf ("    cid %s, cardinality %d\n", c.cidHex.c_str (), c.cardinality);
		std::printf ("    subcategories \"%s\", vendor \"%s\", version \"%s\", sdk \"%s\", flags 0x%X\n",
		             c.subCategories.c_str (), c.vendor.c_str (), c.version.c_str (),
		             c.sdkVersion.c_str (), c.classFlags);
	}

	std::unique_ptr<PluginInstance> instance;
	// Only the first class whose category is the audio effect class is instantiated; any later
	// ones are listed above but not opened.
	for (const ClassInfo& c : classes)
	{
		if (c.category == kVstAudioEffectClass)
		{
			instance = PluginInstance::create (module, c, &error);
			break;
		}
	}
	if (!instance)
	{
		// When no class matched, error is still empty, hence the fallback text; otherwise the
		// message in error is printed.
		std::fprintf (stderr, "vamplet-host: %s\n",
		              error.empty () ? "no audio module class in factory" : error.c_str ());
		return 1;
	}
	// Drops this function's reference to the module; the rest of the listing goes through the
	// instance.
	module.reset ();

	std::printf ("\nInstance of \"%s\": %s controller%s\n", instance->classInfo ().name.c_str (),
	             instance->controller ()
	                 ? (instance->singleComponent () ? "single-component" : "separate")
	                 : "no",
	             instance->connected () ? ", connection points connected" : "");

	static const std::pair<std::uint32_t, const char*> busFlags[] = {
	    {Vst::BusInfo::kDefaultActive, "default-active"},
	    {Vst::BusInfo::kIsControlVoltage, "control-voltage"}};
	const std::vector<BusInfo> buses = instance->busInfos ();
	std::printf ("\nBuses (%zu):\n", buses.size ());
	for (const BusInfo& b : buses)
	{
		std::printf ("  %-6s %-5s %d \"%s\": %d channel%s",
		             b.direction == Vst::kInput ? "input" : "output",
		             b.media == Vst::kAudio ? "audio" : "event", b.index, b.name.c_str (),
		             b.channelCount, b.channelCount == 1 ? "" : "s");
		if (b.media == Vst::kAudio)
			std::printf (", arrangement %s", arrangementName (b.arrangement).c_str ());
		std::printf (", %s, flags %s\n", b.busType == Vst::kMain ? "main" : "aux",
		             flagList (b.flags, busFlags, 2).c_str ());
	}

	static const std::pair<std::uint32_t, const char*> paramFlags[] = {
	    {Vst::ParameterInfo::kCanAutomate, "automate"},
	    {Vst::ParameterInfo::kIsReadOnly, "read-only"},
	    {Vst::ParameterInfo::kIsWrapAround, "wrap-around"},
	    {Vst::ParameterInfo::kIsList, "list"},
	    {Vst::ParameterInfo::kIsHidden, "hidden"},
	    {Vst::ParameterInfo::kIsProgramChange, "program-change"},
	    {Vst::ParameterInfo::kIsBypass, "bypass"}};
	const std::vector<ParameterInfo> params = instance->parameterInfos ();
	std::printf ("\nParameters (%zu):\n", params.size ());
	for (const ParameterInfo& p : params)
	{
		// The default of each parameter is also shown as the plug-in's own display string.
		const std::string display = instance->parameterString (p.id, p.defaultNormalized);
		std::printf ("  id %u \"%s\" (short \"%s\"), units \"%s\", steps %d, default %g (\"%s\"), unit "
		             "%d, flags %s\n",
		             p.id, p.title.c_str (), p.shortTitle.c_str (), p.units.c_str (), p.stepCount,
		             p.defaultNormalized, display.c_str (), p.unitId,
		             flagList (static_cast<std::uint32_t> (p.flags), paramFlags, 7).c_str ());
	}
	return 0;
}

// Set by the SIGINT and SIGTERM handler and tested by the interactive loop in gui between passes.
std::atomic<bool> interrupted {false};

void onSignal (int)
{
	interrupted = true;
}

struct GuiOptions
{
	std::string bundle = kDefaultBundle;
	std::string screenshot;
	int zoom = 0; // percent; 0 leaves the size the editor chose
};

// Parses "gui [bundle] [--screenshot FILE] [--zoom N]"; false after printing what is wrong.
bool parseGui (int argc, char** argv, GuiOptions& o)
{
	bool bundleGiven = false;
	// Starts at 2, past the program name and "gui".
	for (int i = 2; i < argc; ++i)
	{
		const std::string arg = argv[i];
		// Checked before either option takes argv[i + 1], so a trailing --zoom or --screenshot is
		// reported instead of being consumed.
		if ((arg == "--screenshot" || arg == "--zoom") && i + 1 >= argc)
		{
			std::fprintf (stderr, "vamplet-host: %s needs a value\n", arg.c_str ());
			return false;
		}
		if (arg == "--screenshot")
		{
			o.screenshot = argv[++i];
		}
		else if (arg == "--zoom")
		{
			const std::string value = argv[++i];
			// The value is compared as text, so std::stoi below only ever sees one of the four
			// accepted numbers.
			if (value != "75" && value != "100" && value != "150" && value != "200")
			{
				std::fprintf (stderr, "vamplet-host: --zoom takes 75, 100, 150 or 200, not '%s'\n",
				              value.c_str ());
				return false;
			}
			o.zoom = std::stoi (value);
		}
		else if (!arg.empty () && arg[0] != '-' && !bundleGiven)
		{
			// Only the first argument not starting with '-' is the bundle; a second such argument
			// falls to the error branch.
			o.bundle = arg;
			bundleGiven = true;
		}
		else
		{
			std::fprintf (stderr, "vamplet-host: unexpected argument '%s'\n", arg.c_str ());
			return false;
		}
	}
	// The zoom is applied only in the screenshot branch of gui, so it is refused without a
	// screenshot.
	if (o.zoom && o.screenshot.empty ())
	{
		std::fprintf (stderr, "vamplet-host: --zoom goes with --screenshot\n");
		return false;
	}
	return true;
}

int gui (const GuiOptions& o)
{
	std::string error;
	std::unique_ptr<PluginInstance> instance = PluginInstance::load (o.bundle, &error);
	// Setup at 48 kHz, blocks of up to 512 samples, single precision; a failure of either load or
	// setup is reported through the same error string.
	if (!instance || !instance->setup (48000.0, 512, false, &error))
	{
		std::fprintf (stderr, "vamplet-host: %s\n", error.c_str ());
		return 1;
	}
	// Only Perform edits are printed, with the title found by a linear search over the parameters
	// (the id number when none matches) and the value as the plug-in displays it; stdout is
	// flushed so a pipe sees each edit at once.
	instance->setEditObserver ([&] (const EditEvent& e) {
		if (e.kind != EditEvent::Perform)
			return;
		std::string title = std::to_string (e.id);
		for (const ParameterInfo& p : instance->parameterInfos ())
			if (p.id == e.id)
				title = p.title;
		std::printf ("edit %s = %g (%s)\n", title.c_str (), e.value,
		             instance->parameterString (e.id, e.value).c_str ());
		std::fflush (stdout);
	});

	// owned takes over the reference that new created without adding one, so the loop and the
	// player go away with their smart pointers.
	auto runLoop = owned (new RunLoop);
	std::unique_ptr<EditorWindow> window =
	    EditorWindow::open (instance->controller (), *runLoop, &error, instance->classInfo ().name);
	if (!window)
	{
		std::fprintf (stderr, "vamplet-host: %s\n", error.c_str ());
		return 1;
	}
	auto player = owned (new Player (*instance, *runLoop));
	player->start ();

	int status = 0;
	if (!o.screenshot.empty ())
	{
		const ViewRect& base = window->initialSize ();
		// Example: an editor first sized 400 x 300 with --zoom 150 is asked for 600 x 450; integer
		// division truncates any fraction.
		if (o.zoom &&
		    !window->resize (base.getWidth () * o.zoom / 100, base.getHeight () * o.zoom / 100))
			std::fprintf (stderr, "vamplet-host: the editor kept its size at %d %%\n", o.zoom);
		if (!window->waitUntilDrawn ())
			std::fprintf (stderr, "vamplet-host: the window did not settle; capturing it as it is\n");
		// Only a failed write sets status 1; a refused resize or an unsettled window above only
		// prints a warning.
		if (window->writePng (o.screenshot, &error))
		{
			std::printf ("wrote %s (%d x %d)\n", o.screenshot.c_str (), window->width (),
			             window->height ());
		}
		else
		{
			std::fprintf (stderr, "vamplet-host: %s\n", error.c_str ());
			status = 1;
		}
	}
	else
	{
		// The handlers only set interrupted; the loop below sees it after the current pass, which
		// waits at most 100 ms.
		std::signal (SIGINT, onSignal);
		std::signal (SIGTERM, onSignal);
		bool closed = false;
		window->onCloseRequest ([&] { closed = true; });
		std::printf ("%s is open; close the window or press Ctrl-C to quit\n",
		             instance->classInfo ().name.c_str ());
		std::fflush (stdout);
		while (!closed && !interrupted)
			runLoop->runOnce (100);
	}
	// Teardown runs in this order: the player stops first, then the editor window is destroyed
	// while the instance still exists, and the instance goes last.
	player->stop ();
	window.reset ();
	instance.reset ();
	return status;
}

} // namespace

int main (int argc, char** argv)
{
	// Help goes to stdout with status 0; every usage error below prints to stderr with status 2.
	if (argc >= 2 && (std::strcmp (argv[1], "-h") == 0 || std::strcmp (argv[1], "--help") == 0))
	{
		usage (stdout);
		return 0;
	}
	if (argc >= 2 && std::strcmp (argv[1], "gui") == 0)
	{
		GuiOptions options;
		if (!parseGui (argc, argv, options))
		{
			usage (stderr);
			return 2;
		}
		return gui (options);
	}
	// info takes at most one bundle argument; no command at all, or any command other than gui and
	// info, is a usage error.
	if (argc < 2 || std::strcmp (argv[1], "info") != 0 || argc > 3)
	{
		usage (stderr);
		return 2;
	}
	return info (argc == 3 ? argv[2] : kDefaultBundle);
}
