// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the Qtractor session the Qtractor test plays: 100 BPM in 4/4, one stereo audio track
// whose clip (the input file) starts at the song's start, and Vamplet on the track with its loop
// switched on as a quarter, as Qtractor itself saves such a session:
//
//   qtractor_session CLAP|LV2 PLUGIN INPUT.wav FRAMES SESSION.qtr
//
// PLUGIN is the CLAP file or the LV2 plug-in's URI. Qtractor gives a CLAP plug-in its saved
// values through the plug-in's state (the state chunk, compressed and in base64 as Qtractor
// keeps it), an LV2 plug-in through its control ports.
#include "lv2/ports.h"
#include "params/parameters.h"
#include "params/statechunk.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace vamplet;

constexpr int kQuarter = 2; // the loop size list's row for a quarter note

std::string base64 (const std::vector<unsigned char>& bytes)
{
	static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
	std::string out;
	for (size_t i = 0; i < bytes.size (); i += 3)
	{
		const uint32_t n = (uint32_t (bytes[i]) << 16) | (i + 1 < bytes.size () ? uint32_t (bytes[i + 1]) << 8 : 0u)
		                   | (i + 2 < bytes.size () ? uint32_t (bytes[i + 2]) : 0u);
		out += digits[(n >> 18) & 63];
		out += digits[(n >> 12) & 63];
		out += i + 1 < bytes.size () ? digits[(n >> 6) & 63] : '=';
		out += i + 2 < bytes.size () ? digits[n & 63] : '=';
	}
	return out;
}

// Qt's qCompress, which Qtractor undoes when it loads: the length in four big-endian bytes, then
// the zlib stream.
std::vector<unsigned char> qCompress (const unsigned char* data, size_t size)
{
	uLongf packed = compressBound (static_cast<uLong> (size));
	std::vector<unsigned char> out (4 + packed);
	out[0] = static_cast<unsigned char> (size >> 24);
	out[1] = static_cast<unsigned char> (size >> 16);
	out[2] = static_cast<unsigned char> (size >> 8);
	out[3] = static_cast<unsigned char> (size);
	if (compress (out.data () + 4, &packed, data, static_cast<uLong> (size)) != Z_OK)
		return {};
	out.resize (4 + packed);
	return out;
}

std::string clapPlugin (const std::string& file)
{
	double values[kNumEngineParams];
	for (int id = 0; id < kNumEngineParams; ++id)
		values[id] = kParams[id].startValue;
	values[kParamLoop] = 1.0;
	values[kParamLoopSize] = static_cast<double> (kQuarter) / kParams[kParamLoopSize].steps;
	unsigned char chunk[kChunkBytes];
	writeChunk (values, chunk);
	const std::vector<unsigned char> packed = qCompress (chunk, sizeof (chunk));
	if (packed.empty ())
		return {};
	std::ostringstream o;
	o << "<plugin type=\"CLAP\"><filename>" << file << "</filename><index>0</index><label>Vamplet</label>"
	  << "<activated>1</activated><configs><config key=\"state\">" << base64 (packed) << "</config></configs>"
	  << "<params/></plugin>";
	return o.str ();
}

std::string lv2Plugin (const std::string& uri)
{
	std::ostringstream o;
	o << "<plugin type=\"LV2\"><filename>" << uri << "</filename><index>0</index><label>Vamplet</label>"
	  << "<activated>1</activated><configs/><params>";
	const struct
	{
		int paramId;
		int value;
	} set[] = {{kParamLoop, 1}, {kParamLoopSize, kQuarter}};
	for (const auto& s : set)
	{
		const int k = lv2::portOfParam (s.paramId);
		o << "<param index=\"" << lv2::kFirstParameterPort + k << "\" name=\"" << lv2::portName (k) << "\">"
		  << s.value << "</param>";
	}
	o << "</params></plugin>";
	return o.str ();
}

} // namespace

int main (int argc, char** argv)
{
	if (argc != 6 || (std::strcmp (argv[1], "CLAP") != 0 && std::strcmp (argv[1], "LV2") != 0))
	{
		std::fprintf (stderr, "usage: qtractor_session CLAP|LV2 PLUGIN INPUT.wav FRAMES SESSION.qtr\n");
		return 2;
	}
	const bool clap = std::strcmp (argv[1], "CLAP") == 0;
	const std::string plugin = clap ? clapPlugin (argv[2]) : lv2Plugin (argv[2]);
	const std::string input = argv[3];
	const long frames = std::strtol (argv[4], nullptr, 10);
	if (plugin.empty () || frames <= 0)
		return 1;
	const std::string folder = input.substr (0, input.find_last_of ('/'));

	std::ofstream out (argv[5]);
	out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE qtractorSession>\n"
	    << "<session name=\"loop\" version=\"0.9.31\">\n"
	    << " <properties><directory>" << folder << "</directory><sample-rate>44100</sample-rate>"
	    << "<tempo>100</tempo><ticks-per-beat>960</ticks-per-beat><beats-per-bar>4</beats-per-bar>"
	    << "<beat-divisor>2</beat-divisor></properties>\n"
	    << " <devices><audio-engine>\n"
	    << "  <audio-bus name=\"Master\" mode=\"duplex\"><monitor>0</monitor><channels>2</channels>"
	    << "<auto-connect>0</auto-connect><input-gain>1</input-gain><input-panning>0</input-panning>"
	    << "<output-gain>1</output-gain><output-panning>0</output-panning></audio-bus>\n"
	    << " </audio-engine></devices>\n"
	    << " <tracks><track name=\"ramp\" type=\"audio\">\n"
	    << "  <properties><input-bus>Master</input-bus><output-bus>Master</output-bus></properties>\n"
	    << "  <state><mute>0</mute><solo>0</solo><record>0</record><monitor>0</monitor><gain>1</gain>"
	    << "<panning>0</panning></state>\n"
	    // No fades: every sample of the clip counts.
	    << "  <clips><clip name=\"ramp\"><properties><name>ramp</name><start>0</start><offset>0</offset>"
	    << "<length>" << frames << "</length><gain>1</gain><panning>0</panning>"
	    << "<fade-in type=\"Linear\">0</fade-in><fade-out type=\"Linear\">0</fade-out></properties>"
	    << "<audio-clip><filename>" << input << "</filename></audio-clip></clip></clips>\n"
	    << "  <plugins>" << plugin << "</plugins>\n"
	    << " </track></tracks>\n</session>\n";
	return out.good () ? 0 : 1;
}
