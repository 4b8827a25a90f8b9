// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the LV2 bundle's Turtle from the port table (lv2/ports.h), which is itself derived from
// the parameter description, so nothing about a parameter is written by hand a second time:
//   vamplet-lv2-ttl OUTDIR MINOR MICRO
// writes OUTDIR/manifest.ttl, OUTDIR/vamplet.ttl and OUTDIR/vamplet_ui.ttl (the X11 window).
#include "lv2/ports.h"
#include "plugin/ids.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace vamplet;
using namespace vamplet::lv2;

// Shared by the plug-in and window files, which both start with it, so every prefix either file
// uses must be declared here.
const char* const kPrefixes = "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
                              "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
                              "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
                              "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
                              "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                              "@prefix midi: <http://lv2plug.in/ns/ext/midi#> .\n"
                              "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
                              "@prefix patch: <http://lv2plug.in/ns/ext/patch#> .\n"
                              "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                              "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                              "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                              "@prefix time: <http://lv2plug.in/ns/ext/time#> .\n"
                              "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
                              "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n\n";

// Turtle string literal.
std::string quoted (const std::string& text)
{
	// Escapes only the quote and the backslash; other characters pass through unchanged. For
	// example, a"b becomes "a\"b".
	std::string q = "\"";
	for (char c : text)
	{
		if (c == '"' || c == '\\')
			q += '\\';
		q += c;
	}
	return q + "\"";
}

// A number as Turtle reads it: integers bare, anything else with a decimal point.
std::string number (double v, bool integer)
{
	char text[64];
	// The cast truncates toward zero, so 2.7 would print as 2. Integer ports rely on their bounds
	// and defaults being whole numbers.
	if (integer)
		std::snprintf (text, sizeof (text), "%lld", static_cast<long long> (v));
	else
	{
		// %.9g prints a whole value without a point, for example 1 as "1", which Turtle reads as
		// an integer. The retry writes "1.0" so the literal stays a decimal, while "0.25" or
		// "1e+20" are kept as they are.
		std::snprintf (text, sizeof (text), "%.9g", v);
		if (std::string (text).find_first_of (".e") == std::string::npos)
			std::snprintf (text, sizeof (text), "%.1f", v);
	}
	return text;
}

// Writes the properties of one audio port's blank node. The caller writes the brackets and the " ,
// " between nodes.
void audioPort (std::ostream& o, int index, bool input, const char* symbol, const char* name)
{
	o << "\t\ta lv2:AudioPort , " << (input ? "lv2:InputPort" : "lv2:OutputPort") << " ;\n"
	  << "\t\tlv2:index " << index << " ;\n"
	  << "\t\tlv2:symbol " << quoted (symbol) << " ;\n"
	  << "\t\tlv2:name " << quoted (name) << " ;\n";
}

void controlPortTurtle (std::ostream& o, int k)
{
	const ControlPort p = controlPort (k);
	// Every kind but Continuous prints its bounds and default as integers, toggles and the enabled
	// port included.
	const bool integer = p.kind != PortKind::Continuous;
	o << "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
	  << "\t\tlv2:index " << kFirstParameterPort + k << " ;\n"
	  << "\t\tlv2:symbol " << quoted (portSymbol (k)) << " ;\n"
	  << "\t\tlv2:name " << quoted (portName (k)) << " ;\n"
	  << "\t\tlv2:default " << number (p.defaultValue, integer) << " ;\n"
	  << "\t\tlv2:minimum " << number (p.minimum, integer) << " ;\n"
	  << "\t\tlv2:maximum " << number (p.maximum, integer);
	// Each case opens its extra properties with " ;" after the maximum, so the closing " ;" below
	// ends the last property of every kind.
	switch (p.kind)
	{
		case PortKind::Enabled:
			o << " ;\n\t\tlv2:designation lv2:enabled ;\n\t\tlv2:portProperty lv2:toggled";
			break;
		case PortKind::Toggle:
			o << " ;\n\t\tlv2:portProperty lv2:toggled";
			break;
		case PortKind::Integer:
			o << " ;\n\t\tlv2:portProperty lv2:integer";
			break;
		case PortKind::Enumeration:
		{
			o << " ;\n\t\tlv2:portProperty lv2:integer , lv2:enumeration ;\n\t\tlv2:scalePoint";
			// Rows run from 0 to the maximum, which controlPort set to numDisplay - 1. For
			// example, a maximum of 3 gives four scale points, each with rdf:value equal to its
			// row.
			const int rows = static_cast<int> (p.maximum) + 1;
			for (int row = 0; row < rows; ++row)
				o << (row ? " , [\n" : " [\n") << "\t\t\trdfs:label " << quoted (scalePointLabel (k, row))
				  << " ;\n\t\t\trdf:value " << row << "\n\t\t]";
			break;
		}
		case PortKind::Continuous:
			break;
	}
	o << " ;\n";
}

// Builds the plug-in's description: first the project with its maintainer, then the plug-in with
// its features and its ports as blank nodes joined by " , ". minor and micro are written as given.
std::string pluginTurtle (int minor, int micro)
{
	std::ostringstream o;
	o << kPrefixes;
	// The maker is named on the project the plug-in belongs to (doap:maintainer describes
	// projects), where hosts look for it.
	o << "<" << kPluginUri << "#project>\n"
	  << "\ta doap:Project ;\n"
	  << "\tdoap:name " << quoted (kProcessorName) << " ;\n"
	  << "\tdoap:maintainer [\n\t\ta foaf:Organization ;\n\t\tfoaf:name " << quoted (kVendor)
	  << " ;\n\t\tfoaf:homepage <" << kVendorUrl << "> ;\n\t\tfoaf:mbox <" << kVendorEmail << ">\n\t] .\n\n";
	o << "<" << kPluginUri << ">\n"
	  << "\ta lv2:Plugin , lv2:DelayPlugin ;\n"
	  << "\tlv2:project <" << kPluginUri << "#project> ;\n"
	  << "\tdoap:name " << quoted (kProcessorName) << " ;\n"
	  << "\tdoap:license <https://spdx.org/licenses/GPL-3.0-or-later> ;\n"
	  << "\tlv2:minorVersion " << minor << " ;\n"
	  << "\tlv2:microVersion " << micro << " ;\n"
	  << "\tlv2:requiredFeature urid:map ;\n"
	  << "\tlv2:optionalFeature lv2:hardRTCapable , opts:options ;\n"
	  << "\topts:supportedOption bufsz:maxBlockLength ;\n"
	  << "\tlv2:extensionData state:interface ;\n"
	  << "\tui:ui <" << kUiUri << "> ;\n";
	// Ports are written in index order: audio, the control atom port, the parameters, MIDI in, and
	// notify. This matches the PortIndex values each node prints.
	o << "\tlv2:port [\n";
	audioPort (o, kPortInLeft, true, "in_l", "Left In");
	o << "\t] , [\n";
	audioPort (o, kPortInRight, true, "in_r", "Right In");
	o << "\t] , [\n";
	audioPort (o, kPortOutLeft, false, "out_l", "Left Out");
	o << "\t] , [\n";
	audioPort (o, kPortOutRight, false, "out_r", "Right Out");
	o << "\t] , [\n"
	  << "\t\ta lv2:InputPort , atom:AtomPort ;\n"
	  << "\t\tatom:bufferType atom:Sequence ;\n"
	  << "\t\tatom:supports time:Position , patch:Message ;\n"
	  << "\t\tlv2:designation lv2:control ;\n"
	  // Without it the plug-in runs on its ports alone (no notes, no transport), as in a host
	  // that only processes files.
	  << "\t\tlv2:portProperty lv2:connectionOptional ;\n"
	  << "\t\tlv2:index " << kPortControl << " ;\n"
	  << "\t\tlv2:symbol \"control\" ;\n"
	  << "\t\tlv2:name \"Control\" ;\n";
	// Control port k gets index kFirstParameterPort + k, so the loop order is the index order.
	for (int k = 0; k < kNumControlPorts; ++k)
	{
		o << "\t] , [\n";
		controlPortTurtle (o, k);
	}
	o << "\t] , [\n"
	  << "\t\ta lv2:InputPort , atom:AtomPort ;\n"
	  << "\t\tatom:bufferType atom:Sequence ;\n"
	  << "\t\tatom:supports midi:MidiEvent ;\n"
	  << "\t\tlv2:portProperty lv2:connectionOptional ;\n"
	  << "\t\tlv2:index " << kPortMidiIn << " ;\n"
	  << "\t\tlv2:symbol \"midi_in\" ;\n"
	  << "\t\tlv2:name \"MIDI In\" ;\n";
	// The learn state, for the window.
	o << "\t] , [\n"
	  << "\t\ta lv2:OutputPort , atom:AtomPort ;\n"
	  << "\t\tatom:bufferType atom:Sequence ;\n"
	  << "\t\tatom:supports patch:Message ;\n"
	  << "\t\tlv2:designation lv2:control ;\n"
	  << "\t\tlv2:portProperty lv2:connectionOptional ;\n"
	  << "\t\tlv2:index " << kPortNotify << " ;\n"
	  << "\t\tlv2:symbol \"notify\" ;\n"
	  << "\t\tlv2:name \"Notify\" ;\n";
	// Closes the last port node and ends the plug-in statement.
	o << "\t] .\n";
	return o.str ();
}

// The window: an X11 UI in its own shared object. It needs the host's parent window; it runs its
// event loop in the idle interface and tells the host its size through ui:resize. It is told
// every control port's value (float protocol), which its controls show, and the plug-in's
// notify port's events (MIDI learn).
std::string uiTurtle ()
{
	// The symbols here come from the same portSymbol calls as the plug-in file, so each
	// notification names a port that file declares.
	std::ostringstream o;
	o << kPrefixes;
	o << "<" << kUiUri << ">\n"
	  << "\ta ui:X11UI ;\n"
	  << "\tlv2:requiredFeature ui:parent ;\n"
	  << "\tlv2:optionalFeature ui:resize , ui:idleInterface , ui:touch , urid:map ;\n"
	  << "\tlv2:extensionData ui:idleInterface , ui:resize";
	// One float-protocol notification per control port, so the window is told every parameter's
	// value.
	for (int k = 0; k < kNumControlPorts; ++k)
		o << " ;\n\tui:portNotification [\n"
		  << "\t\tui:plugin <" << kPluginUri << "> ;\n"
		  << "\t\tlv2:symbol " << quoted (portSymbol (k)) << " ;\n"
		  << "\t\tui:protocol ui:floatProtocol\n\t]";
	// The notify port's events reach the window as atom event transfers, which carry the learn
	// state.
	o << " ;\n\tui:portNotification [\n"
	  << "\t\tui:plugin <" << kPluginUri << "> ;\n"
	  << "\t\tlv2:symbol \"notify\" ;\n"
	  << "\t\tui:protocol atom:eventTransfer\n\t]";
	o << " .\n";
	return o.str ();
}

// Points the host to both binaries and their Turtle files by the same names main writes them
// under.
std::string manifestTurtle ()
{
	std::ostringstream o;
	o << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
	  << "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
	  << "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n\n"
	  << "<" << kPluginUri << ">\n"
	  << "\ta lv2:Plugin ;\n"
	  << "\tlv2:binary <" << kBinaryName << "> ;\n"
	  << "\trdfs:seeAlso <" << kTurtleName << "> .\n\n"
	  << "<" << kUiUri << ">\n"
	  << "\ta ui:X11UI ;\n"
	  << "\tui:binary <" << kUiBinaryName << "> ;\n"
	  << "\trdfs:seeAlso <" << kUiTurtleName << "> .\n";
	return o.str ();
}

bool write (const std::string& path, const std::string& text)
{
	// trunc replaces any older file, and binary keeps the newlines exactly as written.
	std::ofstream file (path, std::ios::binary | std::ios::trunc);
	file << text;
	file.close ();
	// Checked after close, so a failure while flushing is also reported.
	if (!file)
	{
		std::fprintf (stderr, "cannot write %s\n", path.c_str ());
		return false;
	}
	return true;
}

} // namespace

int main (int argc, char** argv)
{
	// Exits with 2 for wrong usage, 1 for a failed write, and 0 when all three files are written.
	if (argc != 4)
	{
		std::fprintf (stderr, "usage: %s OUTDIR MINOR MICRO\n", argv[0]);
		return 2;
	}
	const std::string dir = argv[1];
	// atoi gives 0 for text that is not a number, so such a version argument is written as 0
	// rather than refused.
	const std::string ttl = pluginTurtle (std::atoi (argv[2]), std::atoi (argv[3]));
	// The && stops at the first failed write, so the files after it are not written.
	return write (dir + "/manifest.ttl", manifestTurtle ()) && write (dir + "/" + kTurtleName, ttl) &&
	               write (dir + "/" + kUiTurtleName, uiTurtle ())
	           ? 0
	           : 1;
}
