// SPDX-License-Identifier: GPL-3.0-or-later
// The render interface over an LV2 plug-in, loaded with lilv, driven as LV2 hosts drive one:
// control ports are block-rate, so a block is run in pieces split at every event's sample, each
// piece with its control port values set and its notes as MIDI events at the piece's first frame,
// and a time:Position object describing the transport at that frame. The transport is kept as our
// VST 3 host keeps it (host/plugininstance.cpp): the song position derived from the samples played
// since the tempo last changed, running only while playing; within a block each piece's position
// is the block's moved on by the piece's offset, as the block renderer moves it for a VST 3 block.
//
// Parameter IDs: for our own plug-in the VST 3 IDs, mapped to its ports through lv2/ports.h (with
// the normalised-to-port conversion the plug-in inverts); for any other plug-in, the index of the
// control input port, its normalised value spread linearly over the port's range.
#include "host/render/renderplugin.h"
#include "host/songclock.h"
#include "lv2/ports.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace vamplet::render {

namespace {

// Instances are made before setup() (a state may be restored first) at this rate and block.
constexpr double kPreSetupRate = 44100.0;
constexpr int kPreSetupBlock = 4096;
constexpr int kEventCapacity = 4096;
constexpr size_t kSequenceBytes = 65536;

// The URID map our host hands the plug-in: URIs numbered from 1 in the order first asked for.
class UridMap
{
public:
	UridMap ()
	{
		map.handle = this;
		map.map = [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*> (h)->id (uri); };
		unmap.handle = this;
		unmap.unmap = [] (LV2_URID_Unmap_Handle h, LV2_URID id) { return static_cast<UridMap*> (h)->uri (id); };
	}
	LV2_URID id (const char* uri)
	{
		if (!uri)
			return 0;
		auto it = ids.find (uri);
		if (it != ids.end ())
			return it->second;
		uris.push_back (uri);
		return ids[uri] = static_cast<LV2_URID> (uris.size ());
	}
	const char* uri (LV2_URID id) const { return id >= 1 && id <= uris.size () ? uris[id - 1].c_str () : nullptr; }

	LV2_URID_Map map {};
	LV2_URID_Unmap unmap {};

private:
	std::map<std::string, LV2_URID> ids;
	std::vector<std::string> uris;
};

struct LilvNodeDeleter
{
	void operator() (LilvNode* n) const { lilv_node_free (n); }
};
using Node = std::unique_ptr<LilvNode, LilvNodeDeleter>;

struct ControlInput
{
	uint32_t port = 0;
	std::uint32_t id = 0; // the parameter ID the render interface uses
	std::string name;
	float minimum = 0.0f, maximum = 1.0f, defaultValue = 0.0f;
	bool integer = false, toggled = false;
	int ourPort = -1; // the row of lv2/ports.h for our plug-in's ports
};

struct QueuedEvent
{
	int offset;
	int order;
	enum Kind
	{
		kParameter,
		kNoteOn,
		kNoteOff
	} kind;
	std::uint32_t id; // parameter ID or pitch
	double value;     // normalised value or velocity 0..1
};

class Lv2RenderPlugin : public RenderPlugin
{
public:
	~Lv2RenderPlugin () override
	{
		freeInstance ();
		if (world)
			lilv_world_free (world);
	}

	bool load (const std::string& path, const std::string& uri, std::string* error);

	std::string name () const override { return pluginName; }
	std::vector<RenderParameter> parameters () const override
	{
		std::vector<RenderParameter> list;
		for (const ControlInput& c : controls)
			list.push_back ({c.id, c.name});
		return list;
	}

	bool setup (double sampleRate, int maxBlock, bool doublePrecision, std::string* error) override;
	int inputChannels () const override { return static_cast<int> (audioIn.size ()); }
	int outputChannels () const override { return static_cast<int> (audioOut.size ()); }

	void setTransport (const RenderTransport& t) override
	{
		transport.tempo = t.tempo;
		transport.numerator = t.timeSigNumerator;
		transport.denominator = t.timeSigDenominator;
		transport.playing = t.playing;
	}
	bool setParameter (std::uint32_t id, double normalized, int sampleOffset) override
	{
		return queue (QueuedEvent::kParameter, id, normalized, sampleOffset);
	}
	bool noteOn (int pitch, float velocity, int sampleOffset) override
	{
		return queue (QueuedEvent::kNoteOn, static_cast<std::uint32_t> (pitch), velocity, sampleOffset);
	}
	bool noteOff (int pitch, float velocity, int sampleOffset) override
	{
		return queue (QueuedEvent::kNoteOff, static_cast<std::uint32_t> (pitch), velocity, sampleOffset);
	}

	float* input32 (int channel) override
	{
		return channel >= 0 && channel < inputChannels () ? audioIn[static_cast<size_t> (channel)].buffer.data () : nullptr;
	}
	float* output32 (int channel) override
	{
		return channel >= 0 && channel < outputChannels () ? audioOut[static_cast<size_t> (channel)].buffer.data () : nullptr;
	}
	bool processBlock (int numSamples) override;

	bool saveState (std::vector<char>& out) override;
	bool restoreState (const std::vector<char>& in) override;

private:
	struct AudioPort
	{
		uint32_t port;
		std::vector<float> buffer;
	};
	struct Transport
	{
		double tempo = 120.0;
		int numerator = 4;
		int denominator = 4;
		bool playing = true;
		double ppqPosition = 0.0;
		std::int64_t samplePosition = 0;
	};

	bool instantiate (double rate, int maxBlock, std::string* error);
	void freeInstance ();
	bool queue (QueuedEvent::Kind kind, std::uint32_t id, double value, int offset);
	float portValue (const ControlInput& c, double normalized) const;
	void writeSequence (int offset, size_t firstEvent, size_t endEvent);
	void runPiece (int offset, int count);
	void advanceTransport (int numSamples);

	LilvWorld* world = nullptr;
	const LilvPlugin* plugin = nullptr;
	LilvInstance* instance = nullptr;
	std::string pluginName;
	bool ours = false;
	bool active = false;
	bool restored = false;
	double sampleRate = kPreSetupRate;
	int maxBlock = kPreSetupBlock;

	UridMap urids;
	LV2_Feature mapFeature {LV2_URID__map, nullptr};
	LV2_Feature unmapFeature {LV2_URID__unmap, nullptr};
	LV2_Feature optionsFeature {LV2_OPTIONS__options, nullptr};
	LV2_Feature boundedFeature {LV2_BUF_SIZE__boundedBlockLength, nullptr};
	std::vector<LV2_Options_Option> options;
	int32_t optionBlock = 0;
	int32_t optionOne = 1;
	int32_t optionSequence = static_cast<int32_t> (kSequenceBytes);

	std::vector<AudioPort> audioIn, audioOut;
	std::vector<ControlInput> controls;
	std::vector<float> portValues; // one per port; control inputs and outputs read and write here
	// The atom inputs that take the transport and the notes (-1: none; one port may take both),
	// and the ports this host does not feed.
	int64_t positionInput = -1, noteInput = -1;
	std::vector<uint32_t> scratchPorts;
	// 8-byte aligned atom buffers: the transport's sequence (and the notes', when one port takes
	// both), the notes' for a port of their own, and scratch.
	std::vector<uint64_t> sequence, noteSequence, atomScratch;

	std::vector<QueuedEvent> events;
	int eventOrder = 0;
	Transport transport;
	host::SongClock songClock;

	struct
	{
		LV2_URID atomChunk, atomSequence, atomLong, atomInt, atomFloat, atomDouble, atomObject, midiEvent;
		LV2_URID timePosition, frame, speed, bar, barBeat, beat, beatUnit, beatsPerBar, beatsPerMinute;
	} u {};
};

bool Lv2RenderPlugin::load (const std::string& path, const std::string& uri, std::string* error)
{
	// lilv takes the bundle as a file URI, which needs an absolute path.
	char* real = realpath (path.c_str (), nullptr);
	if (!real)
	{
		*error = "no LV2 bundle at '" + path + "'";
		return false;
	}
	std::string dir = real;
	std::free (real);
	if (dir.back () != '/')
		dir += '/';
	world = lilv_world_new ();
	Node bundle (lilv_new_file_uri (world, nullptr, dir.c_str ()));
	lilv_world_load_bundle (world, bundle.get ());
	const LilvPlugins* all = lilv_world_get_all_plugins (world);
	LILV_FOREACH (plugins, i, all)
	{
		const LilvPlugin* p = lilv_plugins_get (all, i);
		const bool inBundle = lilv_node_equals (lilv_plugin_get_bundle_uri (p), bundle.get ());
		const bool named = uri.empty () || uri == lilv_node_as_uri (lilv_plugin_get_uri (p));
		if (inBundle && named)
		{
			plugin = p;
			break;
		}
	}
	if (!plugin)
	{
		*error = "no LV2 plug-in" + (uri.empty () ? std::string () : " '" + uri + "'") + " in '" + path + "'";
		return false;
	}
	if (LilvNode* n = lilv_plugin_get_name (plugin))
	{
		pluginName = lilv_node_as_string (n);
		lilv_node_free (n);
	}
	ours = std::strcmp (lilv_node_as_uri (lilv_plugin_get_uri (plugin)), lv2::kPluginUri) == 0;

	u.atomChunk = urids.id (LV2_ATOM__Chunk);
	u.atomSequence = urids.id (LV2_ATOM__Sequence);
	u.atomLong = urids.id (LV2_ATOM__Long);
	u.atomInt = urids.id (LV2_ATOM__Int);
	u.atomFloat = urids.id (LV2_ATOM__Float);
	u.atomDouble = urids.id (LV2_ATOM__Double);
	u.atomObject = urids.id (LV2_ATOM__Object);
	u.midiEvent = urids.id (LV2_MIDI__MidiEvent);
	u.timePosition = urids.id (LV2_TIME__Position);
	u.frame = urids.id (LV2_TIME__frame);
	u.speed = urids.id (LV2_TIME__speed);
	u.bar = urids.id (LV2_TIME__bar);
	u.barBeat = urids.id (LV2_TIME__barBeat);
	u.beat = urids.id (LV2_TIME__beat);
	u.beatUnit = urids.id (LV2_TIME__beatUnit);
	u.beatsPerBar = urids.id (LV2_TIME__beatsPerBar);
	u.beatsPerMinute = urids.id (LV2_TIME__beatsPerMinute);

	// The ports by class; control inputs start at their defaults.
	Node input (lilv_new_uri (world, LV2_CORE__InputPort));
	Node audio (lilv_new_uri (world, LV2_CORE__AudioPort));
	Node control (lilv_new_uri (world, LV2_CORE__ControlPort));
	Node atom (lilv_new_uri (world, LV2_ATOM__AtomPort));
	Node midi (lilv_new_uri (world, LV2_MIDI__MidiEvent));
	Node position (lilv_new_uri (world, LV2_TIME__Position));
	Node integer (lilv_new_uri (world, LV2_CORE__integer));
	Node toggled (lilv_new_uri (world, LV2_CORE__toggled));
	const uint32_t ports = lilv_plugin_get_num_ports (plugin);
	portValues.assign (ports, 0.0f);
	std::vector<float> mins (ports), maxs (ports), defaults (ports);
	lilv_plugin_get_port_ranges_float (plugin, mins.data (), maxs.data (), defaults.data ());
	for (uint32_t i = 0; i < ports; ++i)
	{
		const LilvPort* port = lilv_plugin_get_port_by_index (plugin, i);
		const bool isInput = lilv_port_is_a (plugin, port, input.get ());
		if (lilv_port_is_a (plugin, port, audio.get ()))
			(isInput ? audioIn : audioOut).push_back ({i, {}});
		else if (lilv_port_is_a (plugin, port, atom.get ()))
		{
			bool fed = false;
			if (isInput && lilv_port_supports_event (plugin, port, position.get ()) && positionInput < 0)
				positionInput = i, fed = true;
			if (isInput && lilv_port_supports_event (plugin, port, midi.get ()) && noteInput < 0)
				noteInput = i, fed = true;
			if (!fed)
				scratchPorts.push_back (i);
		}
		else if (lilv_port_is_a (plugin, port, control.get ()))
		{
			portValues[i] = std::isnan (defaults[i]) ? 0.0f : defaults[i];
			if (!isInput)
				continue;
			ControlInput c;
			c.port = i;
			c.id = i;
			c.minimum = std::isnan (mins[i]) ? 0.0f : mins[i];
			c.maximum = std::isnan (maxs[i]) ? 1.0f : maxs[i];
			c.defaultValue = portValues[i];
			c.integer = lilv_port_has_property (plugin, port, integer.get ());
			c.toggled = lilv_port_has_property (plugin, port, toggled.get ());
			if (LilvNode* n = lilv_port_get_name (plugin, port))
			{
				c.name = lilv_node_as_string (n);
				lilv_node_free (n);
			}
			if (ours)
			{
				const std::string symbol = lilv_node_as_string (lilv_port_get_symbol (plugin, port));
				for (int k = 0; k < lv2::kNumControlPorts; ++k)
					if (lv2::portSymbol (k) == symbol)
					{
						// The VST 3 ID and title, so one timeline drives every format.
						c.ourPort = k;
						c.id = static_cast<std::uint32_t> (lv2::controlPortParam (k));
						c.name = lv2::parameterTitle (lv2::controlPortParam (k));
					}
			}
			controls.push_back (c);
		}
		else
			scratchPorts.push_back (i); // a kind this host does not feed: a scratch buffer
	}
	events.reserve (kEventCapacity);
	sequence.assign (kSequenceBytes / sizeof (uint64_t), 0);
	noteSequence.assign (kSequenceBytes / sizeof (uint64_t), 0);
	atomScratch.assign (kSequenceBytes / sizeof (uint64_t), 0);
	return instantiate (kPreSetupRate, kPreSetupBlock, error);
}

bool Lv2RenderPlugin::instantiate (double rate, int block, std::string* error)
{
	freeInstance ();
	sampleRate = rate;
	maxBlock = block;
	optionBlock = block;
	const LV2_URID intType = urids.id (LV2_ATOM__Int);
	options = {
	    {LV2_OPTIONS_INSTANCE, 0, urids.id (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType, &optionBlock},
	    {LV2_OPTIONS_INSTANCE, 0, urids.id (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), intType, &optionOne},
	    {LV2_OPTIONS_INSTANCE, 0, urids.id (LV2_BUF_SIZE__sequenceSize), sizeof (int32_t), intType, &optionSequence},
	    {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
	mapFeature.data = &urids.map;
	unmapFeature.data = &urids.unmap;
	optionsFeature.data = options.data ();
	const LV2_Feature* features[] = {&mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr};
	instance = lilv_plugin_instantiate (plugin, rate, features);
	if (!instance)
	{
		*error = "the LV2 plug-in '" + pluginName + "' could not be instantiated";
		return false;
	}
	for (AudioPort& p : audioIn)
		p.buffer.assign (static_cast<size_t> (block), 0.0f);
	for (AudioPort& p : audioOut)
		p.buffer.assign (static_cast<size_t> (block), 0.0f);
	for (uint32_t i = 0; i < portValues.size (); ++i)
		lilv_instance_connect_port (instance, i, &portValues[i]);
	if (positionInput >= 0)
		lilv_instance_connect_port (instance, static_cast<uint32_t> (positionInput), sequence.data ());
	if (noteInput >= 0 && noteInput != positionInput)
		lilv_instance_connect_port (instance, static_cast<uint32_t> (noteInput), noteSequence.data ());
	for (uint32_t port : scratchPorts)
		lilv_instance_connect_port (instance, port, atomScratch.data ());
	for (AudioPort& p : audioIn)
		lilv_instance_connect_port (instance, p.port, p.buffer.data ());
	for (AudioPort& p : audioOut)
		lilv_instance_connect_port (instance, p.port, p.buffer.data ());
	return true;
}

void Lv2RenderPlugin::freeInstance ()
{
	if (!instance)
		return;
	if (active)
		lilv_instance_deactivate (instance);
	active = false;
	lilv_instance_free (instance);
	instance = nullptr;
}

bool Lv2RenderPlugin::setup (double rate, int block, bool doublePrecision, std::string* error)
{
	if (doublePrecision)
	{
		*error = "LV2 plug-ins process 32-bit samples only";
		return false;
	}
	if (block <= 0)
	{
		*error = "a block of at least one sample is needed";
		return false;
	}
	// A state restored before set-up goes over to the instance made for this rate.
	std::vector<char> carried;
	if (restored && !saveState (carried))
		carried.clear ();
	if (!instantiate (rate, block, error))
		return false;
	if (!carried.empty ())
		restoreState (carried);
	lilv_instance_activate (instance);
	active = true;
	transport = {transport.tempo, transport.numerator, transport.denominator, transport.playing};
	return true;
}

bool Lv2RenderPlugin::queue (QueuedEvent::Kind kind, std::uint32_t id, double value, int offset)
{
	if (events.size () >= static_cast<size_t> (kEventCapacity))
		return false;
	offset = std::clamp (offset, 0, std::max (0, maxBlock - 1));
	events.push_back ({offset, eventOrder++, kind, id, value});
	return true;
}

float Lv2RenderPlugin::portValue (const ControlInput& c, double v) const
{
	if (c.ourPort >= 0)
		return lv2::portFromNormalised (lv2::controlPort (c.ourPort), v);
	if (std::isnan (v))
		return NAN;
	v = std::clamp (v, 0.0, 1.0);
	if (c.toggled)
		return v >= 0.5 ? c.maximum : c.minimum;
	const double plain = c.minimum + v * (double (c.maximum) - c.minimum);
	return static_cast<float> (c.integer ? std::round (plain) : plain);
}

void Lv2RenderPlugin::writeSequence (int offset, size_t first, size_t end)
{
	LV2_Atom_Forge forge;
	lv2_atom_forge_init (&forge, &urids.map);
	lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (sequence.data ()), kSequenceBytes);
	LV2_Atom_Forge_Frame seqFrame;
	lv2_atom_forge_sequence_head (&forge, &seqFrame, 0);
	// The notes go with the transport when one port takes both.
	LV2_Atom_Forge noteForge;
	LV2_Atom_Forge_Frame noteFrame;
	const bool ownNotePort = noteInput != positionInput;
	if (ownNotePort)
	{
		lv2_atom_forge_init (&noteForge, &urids.map);
		lv2_atom_forge_set_buffer (&noteForge, reinterpret_cast<uint8_t*> (noteSequence.data ()), kSequenceBytes);
		lv2_atom_forge_sequence_head (&noteForge, &noteFrame, 0);
	}
	LV2_Atom_Forge& notes = ownNotePort ? noteForge : forge;

	// The transport at this piece's first sample: the block's moved on by the offset while
	// playing. The beat and tempo go as doubles, so no precision is lost on the way.
	const Transport& t = transport;
	const bool playing = t.playing;
	std::int64_t frame = t.samplePosition;
	double ppq = t.ppqPosition;
	if (offset > 0 && playing)
	{
		frame += offset;
		if (sampleRate > 0.0 && std::isfinite (t.tempo) && t.tempo > 0.0)
			ppq += offset * t.tempo / (60.0 * sampleRate);
	}
	const double beatUnit = t.denominator > 0 ? t.denominator : 4;
	const double beatsPerBar = t.numerator > 0 ? t.numerator : 4;
	const double beat = ppq * beatUnit / 4.0;
	const double bar = std::floor (beat / beatsPerBar);
	LV2_Atom_Forge_Frame objectFrame;
	lv2_atom_forge_frame_time (&forge, 0);
	lv2_atom_forge_object (&forge, &objectFrame, 0, u.timePosition);
	lv2_atom_forge_key (&forge, u.frame);
	lv2_atom_forge_long (&forge, frame);
	lv2_atom_forge_key (&forge, u.speed);
	lv2_atom_forge_float (&forge, playing ? 1.0f : 0.0f);
	lv2_atom_forge_key (&forge, u.bar);
	lv2_atom_forge_long (&forge, static_cast<int64_t> (bar));
	lv2_atom_forge_key (&forge, u.barBeat);
	lv2_atom_forge_float (&forge, static_cast<float> (beat - bar * beatsPerBar));
	lv2_atom_forge_key (&forge, u.beat);
	lv2_atom_forge_double (&forge, beat);
	lv2_atom_forge_key (&forge, u.beatUnit);
	lv2_atom_forge_int (&forge, static_cast<int32_t> (beatUnit));
	lv2_atom_forge_key (&forge, u.beatsPerBar);
	lv2_atom_forge_float (&forge, static_cast<float> (beatsPerBar));
	lv2_atom_forge_key (&forge, u.beatsPerMinute);
	lv2_atom_forge_double (&forge, t.tempo * beatUnit / 4.0);
	lv2_atom_forge_pop (&forge, &objectFrame);

	for (size_t i = first; i < end; ++i)
	{
		const QueuedEvent& e = events[i];
		if (e.kind == QueuedEvent::kParameter || e.id > 127)
			continue;
		// The velocity byte the VST 3 processor makes of a note's velocity.
		const int velocity = std::clamp (static_cast<int> (static_cast<float> (e.value) * 127.0f), 0, 127);
		const uint8_t message[3] = {
		    static_cast<uint8_t> (e.kind == QueuedEvent::kNoteOn ? LV2_MIDI_MSG_NOTE_ON : LV2_MIDI_MSG_NOTE_OFF),
		    static_cast<uint8_t> (e.id), static_cast<uint8_t> (velocity)};
		lv2_atom_forge_frame_time (&notes, 0);
		lv2_atom_forge_atom (&notes, sizeof (message), u.midiEvent);
		lv2_atom_forge_write (&notes, message, sizeof (message));
	}
	lv2_atom_forge_pop (&forge, &seqFrame);
	if (ownNotePort)
		lv2_atom_forge_pop (&noteForge, &noteFrame);
}

void Lv2RenderPlugin::runPiece (int offset, int count)
{
	for (AudioPort& p : audioIn)
		lilv_instance_connect_port (instance, p.port, p.buffer.data () + offset);
	for (AudioPort& p : audioOut)
		lilv_instance_connect_port (instance, p.port, p.buffer.data () + offset);
	// Output atom ports get an empty buffer of the whole capacity each run.
	auto* scratch = reinterpret_cast<LV2_Atom*> (atomScratch.data ());
	scratch->type = 0;
	scratch->size = static_cast<uint32_t> (kSequenceBytes - sizeof (LV2_Atom));
	lilv_instance_run (instance, static_cast<uint32_t> (count));
}

bool Lv2RenderPlugin::processBlock (int numSamples)
{
	if (!active || numSamples < 0 || numSamples > maxBlock)
	{
		events.clear ();
		return false;
	}
	for (AudioPort& p : audioOut)
		std::fill (p.buffer.begin (), p.buffer.begin () + numSamples, 0.0f);
	// Offsets were bounded by the maximum block when queued; a shorter block bounds them again.
	for (QueuedEvent& e : events)
		e.offset = std::min (e.offset, std::max (0, numSamples - 1));
	std::sort (events.begin (), events.end (), [] (const QueuedEvent& a, const QueuedEvent& b) {
		return a.offset != b.offset ? a.offset < b.offset : a.order < b.order;
	});

	size_t next = 0;
	int at = 0;
	do
	{
		// The events at this sample: parameters set their ports, notes go into the sequence.
		const size_t first = next;
		while (next < events.size () && events[next].offset <= at)
		{
			const QueuedEvent& e = events[next++];
			if (e.kind != QueuedEvent::kParameter)
				continue;
			for (const ControlInput& c : controls)
				if (c.id == e.id)
					portValues[c.port] = portValue (c, e.value);
		}
		const int end = next < events.size () ? events[next].offset : numSamples;
		writeSequence (at, first, next);
		runPiece (at, end - at);
		at = end;
	} while (at < numSamples);

	events.clear ();
	eventOrder = 0;
	advanceTransport (numSamples);
	return true;
}

void Lv2RenderPlugin::advanceTransport (int numSamples)
{
	if (transport.playing)
		songClock.advance (transport.ppqPosition, transport.samplePosition, numSamples, transport.tempo, sampleRate);
}

// The state goes through the plug-in's state interface: what it stores (its chunk) is what this
// saves, and a restore hands the same bytes back for the key it asks for.
struct StateBytes
{
	std::vector<char>* out = nullptr;
	const std::vector<char>* in = nullptr;
	LV2_URID chunkType = 0;
};

bool Lv2RenderPlugin::saveState (std::vector<char>& out)
{
	const auto* iface = static_cast<const LV2_State_Interface*> (
	    instance ? lilv_instance_get_extension_data (instance, LV2_STATE__interface) : nullptr);
	if (!iface || !iface->save)
		return false;
	out.clear ();
	StateBytes bytes {&out, nullptr, u.atomChunk};
	auto store = [] (LV2_State_Handle h, uint32_t, const void* value, size_t size, uint32_t type,
	                 uint32_t) -> LV2_State_Status {
		auto* b = static_cast<StateBytes*> (h);
		if (type != b->chunkType)
			return LV2_STATE_ERR_BAD_TYPE;
		const auto* data = static_cast<const char*> (value);
		b->out->assign (data, data + size);
		return LV2_STATE_SUCCESS;
	};
	const LV2_Feature* features[] = {&mapFeature, nullptr};
	return iface->save (lilv_instance_get_handle (instance), store, &bytes, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
	                    features) == LV2_STATE_SUCCESS &&
	       !out.empty ();
}

bool Lv2RenderPlugin::restoreState (const std::vector<char>& in)
{
	const auto* iface = static_cast<const LV2_State_Interface*> (
	    instance ? lilv_instance_get_extension_data (instance, LV2_STATE__interface) : nullptr);
	if (!iface || !iface->restore)
		return false;
	StateBytes bytes {nullptr, &in, u.atomChunk};
	auto retrieve = [] (LV2_State_Handle h, uint32_t, size_t* size, uint32_t* type, uint32_t* flags) -> const void* {
		auto* b = static_cast<StateBytes*> (h);
		*size = b->in->size ();
		*type = b->chunkType;
		*flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
		return b->in->data ();
	};
	const LV2_Feature* features[] = {&mapFeature, nullptr};
	const bool ok =
	    iface->restore (lilv_instance_get_handle (instance), retrieve, &bytes, 0, features) == LV2_STATE_SUCCESS;
	restored = restored || ok;
	return ok;
}

} // namespace

std::unique_ptr<RenderPlugin> loadLv2RenderPlugin (const std::string& path, const std::string& uri,
                                                   std::string* error)
{
	auto plugin = std::make_unique<Lv2RenderPlugin> ();
	std::string reason;
	if (!plugin->load (path, uri, &reason))
	{
		if (error)
			*error = reason;
		return nullptr;
	}
	return plugin;
}

} // namespace vamplet::render
