// SPDX-License-Identifier: GPL-3.0-or-later
// The render interface over a CLAP plug-in: the shared object opened, its first plug-in made with
// a small host (thread check, parameter and tail callbacks, log), activated and processed with a
// transport kept as hosts keep it, and parameter changes and notes as the VST 3 host queues them.
#include "host/render/claprenderplugin.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace vamplet::render {

namespace {

// Casts whatever the plug-in returns for the extension ID. The result is nullptr when the plug-in
// does not offer that extension.
template <typename T>
const T* pluginExtension (const clap_plugin_t* plugin, const char* id)
{
	return static_cast<const T*> (plugin->get_extension (plugin, id));
}

clap_beattime beatTime (double beats)
{
	// Rounds to the nearest fixed-point tick of CLAP's beat time, rather than truncating.
	return static_cast<clap_beattime> (std::llround (beats * static_cast<double> (CLAP_BEATTIME_FACTOR)));
}

clap_sectime secTime (double seconds)
{
	return static_cast<clap_sectime> (std::llround (seconds * static_cast<double> (CLAP_SECTIME_FACTOR)));
}

// A queue's points are few: insertion keeps them in order without allocating.
constexpr int kPointsPerParameter = 64;
// Upper bound on notes per block. Together with the parameter queues it sizes eventList_, so
// building a block never grows a vector.
constexpr int kMaxNotes = 1024;

} // namespace

//------------------------------------------------------------------------
// The host side the plug-in sees
//------------------------------------------------------------------------

ClapRenderPlugin::ClapRenderPlugin ()
{
	host_.clap_version = CLAP_VERSION_INIT;
	// host_data lets the capture-free lambdas below, which convert to plain function pointers,
	// find this object again.
	host_.host_data = this;
	host_.name = "vamplet-render";
	host_.vendor = "Tonegrove";
	host_.url = "https://www.tonegrove.net";
	host_.version = "1";
	// Returns pointers to member structs, so they live as long as this object. A null or unknown
	// ID yields nullptr.
	host_.get_extension = [] (const clap_host_t* h, const char* id) -> const void* {
		auto& self = *static_cast<ClapRenderPlugin*> (h->host_data);
		if (!id)
			return nullptr;
		if (!std::strcmp (id, CLAP_EXT_THREAD_CHECK))
			return &self.threadCheck_;
		if (!std::strcmp (id, CLAP_EXT_PARAMS))
			return &self.hostParams_;
		if (!std::strcmp (id, CLAP_EXT_TAIL))
			return &self.hostTail_;
		if (!std::strcmp (id, CLAP_EXT_LOG))
			return &self.log_;
		return nullptr;
	};
	// Requests to restart, process or call back are accepted and ignored.
	host_.request_restart = [] (const clap_host_t*) {};
	host_.request_process = [] (const clap_host_t*) {};
	host_.request_callback = [] (const clap_host_t*) {};

	threadCheck_.is_main_thread = [] (const clap_host_t* h) {
		return static_cast<ClapRenderPlugin*> (h->host_data)->isMainThread ();
	};
	threadCheck_.is_audio_thread = [] (const clap_host_t* h) {
		return static_cast<ClapRenderPlugin*> (h->host_data)->isAudioThread ();
	};
	// The host parameter and tail callbacks only record that they were called, and on which
	// thread.
	hostParams_.rescan = [] (const clap_host_t* h, clap_param_rescan_flags) {
		static_cast<ClapRenderPlugin*> (h->host_data)->noteHostCall (HostCall::kParamsRescan);
	};
	hostParams_.clear = [] (const clap_host_t* h, clap_id, clap_param_clear_flags) {
		static_cast<ClapRenderPlugin*> (h->host_data)->noteHostCall (HostCall::kParamsClear);
	};
	hostParams_.request_flush = [] (const clap_host_t* h) {
		static_cast<ClapRenderPlugin*> (h->host_data)->noteHostCall (HostCall::kParamsRequestFlush);
	};
	hostTail_.changed = [] (const clap_host_t* h) {
		static_cast<ClapRenderPlugin*> (h->host_data)->noteHostCall (HostCall::kTailChanged);
	};
	log_.log = [] (const clap_host_t*, clap_log_severity severity, const char* message) {
		// Only warnings and more severe messages reach stderr. Lower severities are dropped.
		if (severity >= CLAP_LOG_WARNING && message)
			std::fprintf (stderr, "plug-in: %s\n", message);
	};

	inputEvents_.ctx = this;
	// The plug-in reads the input events straight from eventList_, which buildEventList fills
	// before each block.
	inputEvents_.size = [] (const clap_input_events_t* list) {
		return static_cast<uint32_t> (static_cast<ClapRenderPlugin*> (list->ctx)->eventList_.size ());
	};
	inputEvents_.get = [] (const clap_input_events_t* list, uint32_t index) -> const clap_event_header_t* {
		auto& events = static_cast<ClapRenderPlugin*> (list->ctx)->eventList_;
		return index < events.size () ? &events[index].header : nullptr;
	};
	outputEvents_.ctx = this;
	// Every output event is accepted and discarded.
	outputEvents_.try_push = [] (const clap_output_events_t*, const clap_event_header_t*) { return true; };

	// The constructing thread counts as the main thread for is_main_thread.
	mainThread_ = std::this_thread::get_id ();
	// All per-block storage is reserved up front. setParameter, queueNote and buildEventList then
	// stay within these capacities.
	queues_.resize (kParameterQueues);
	for (Queue& q : queues_)
		q.points.reserve (kPointsPerParameter);
	notes_.reserve (kMaxNotes);
	eventList_.reserve (kParameterQueues * kPointsPerParameter + kMaxNotes);
}

ClapRenderPlugin::~ClapRenderPlugin ()
{
	// Teardown reverses setup: stop processing, deactivate, destroy, then deinit the entry, then
	// close the library. Each step runs only if its matching step happened.
	if (plugin_)
	{
		if (processing_)
			plugin_->stop_processing (plugin_);
		if (active_)
			plugin_->deactivate (plugin_);
		plugin_->destroy (plugin_);
	}
	if (entry_)
		entry_->deinit ();
	if (library_)
		dlclose (library_);
}

bool ClapRenderPlugin::isMainThread () const
{
	return std::this_thread::get_id () == mainThread_;
}

bool ClapRenderPlugin::isAudioThread () const
{
	// Outside a block nobody is on the audio thread; a caller may name its own thread as the
	// audio thread (setAudioThread), else the main thread plays that part while processing.
	const std::thread::id audio = audioThread_.load ();
	if (audio != std::thread::id ())
		return std::this_thread::get_id () == audio;
	// Without an explicit audio thread, the main thread counts as the audio thread only while
	// plugin_->process runs.
	return inProcess_.load () && isMainThread ();
}

void ClapRenderPlugin::setAudioThread (std::thread::id id)
{
	audioThread_.store (id);
}

void ClapRenderPlugin::noteHostCall (HostCall call)
{
	HostCallRecord record;
	record.call = call;
	record.onMainThread = isMainThread ();
	record.onAudioThread = isAudioThread ();
	// Once kMaxHostCalls records are stored, further calls are dropped without notice, and nothing
	// is allocated.
	if (hostCallCount_ < kMaxHostCalls)
		hostCalls_[hostCallCount_++] = record;
}

std::vector<ClapRenderPlugin::HostCallRecord> ClapRenderPlugin::hostCalls () const
{
	return {hostCalls_, hostCalls_ + hostCallCount_};
}

std::unique_ptr<ClapRenderPlugin> ClapRenderPlugin::load (const std::string& path, std::string* error)
{
	// On any failure, self is destroyed when the function returns, and its destructor undoes
	// whatever had already been opened.
	auto fail = [&] (const std::string& why) -> std::unique_ptr<ClapRenderPlugin> {
		if (error)
			*error = "cannot load '" + path + "': " + why;
		return nullptr;
	};
	std::unique_ptr<ClapRenderPlugin> self (new ClapRenderPlugin ());
	// RTLD_NOW resolves every symbol at load, so missing symbols fail here rather than later
	// during a call.
	self->library_ = dlopen (path.c_str (), RTLD_NOW | RTLD_LOCAL);
	if (!self->library_)
	{
		const char* why = dlerror ();
		return fail (why ? why : "dlopen failed");
	}
	self->entry_ = static_cast<const clap_plugin_entry_t*> (dlsym (self->library_, "clap_entry"));
	if (!self->entry_)
		return fail ("no clap_entry symbol");
	// The version is checked before init, so an incompatible entry is never initialised.
	if (!clap_version_is_compatible (self->entry_->clap_version))
		return fail ("incompatible CLAP version");
	if (!self->entry_->init (path.c_str ()))
	{
		// Clearing entry_ keeps the destructor from calling deinit on an entry whose init failed.
		self->entry_ = nullptr;
		return fail ("clap_entry init failed");
	}
	const auto* factory =
	    static_cast<const clap_plugin_factory_t*> (self->entry_->get_factory (CLAP_PLUGIN_FACTORY_ID));
	if (!factory || factory->get_plugin_count (factory) < 1)
		return fail ("no plug-in factory or no plug-in in it");
	const clap_plugin_descriptor_t* desc = factory->get_plugin_descriptor (factory, 0);
	if (!desc || !desc->id)
		return fail ("no plug-in descriptor");
	// Only the factory's first descriptor is ever used.
	self->plugin_ = factory->create_plugin (factory, &self->host_, desc->id);
	if (!self->plugin_)
		return fail ("create_plugin failed");
	if (!self->plugin_->init (self->plugin_))
	{
		// The plug-in is destroyed here and plugin_ cleared, so the destructor does not try to
		// destroy it a second time.
		self->plugin_->destroy (self->plugin_);
		self->plugin_ = nullptr;
		return fail ("plug-in init failed");
	}
	self->name_ = desc->name ? desc->name : "";
	// Each extension may be null. The methods that use them check first.
	self->params_ = pluginExtension<clap_plugin_params_t> (self->plugin_, CLAP_EXT_PARAMS);
	self->state_ = pluginExtension<clap_plugin_state_t> (self->plugin_, CLAP_EXT_STATE);
	self->ports_ = pluginExtension<clap_plugin_audio_ports_t> (self->plugin_, CLAP_EXT_AUDIO_PORTS);
	if (self->params_)
	{
		// Parameter infos are read once, at load. An index whose get_info fails is skipped, so
		// positions in paramInfos_ need not match the plug-in's indices.
		const uint32_t n = self->params_->count (self->plugin_);
		for (uint32_t i = 0; i < n; ++i)
		{
			clap_param_info_t info {};
			if (self->params_->get_info (self->plugin_, i, &info))
				self->paramInfos_.push_back (info);
		}
	}
	return self;
}

std::vector<RenderParameter> ClapRenderPlugin::parameters () const
{
	std::vector<RenderParameter> list;
	for (const clap_param_info_t& p : paramInfos_)
		list.push_back ({p.id, p.name});
	return list;
}

int ClapRenderPlugin::portChannels (bool input) const
{
	// Only port 0 is used. Without the ports extension, or without a port, the direction has 0
	// channels.
	if (!ports_ || ports_->count (plugin_, input) < 1)
		return 0;
	clap_audio_port_info_t info {};
	return ports_->get (plugin_, 0, input, &info) ? static_cast<int> (info.channel_count) : 0;
}

bool ClapRenderPlugin::setup (double sampleRate, int maxBlock, bool doublePrecision, std::string* error)
{
	auto fail = [&] (const char* why) {
		if (error)
			*error = why;
		return false;
	};
	if (doublePrecision)
		return fail ("this CLAP host processes 32-bit samples only");
	if (!(sampleRate > 0.0) || maxBlock < 1)
		return fail ("no usable rate or block size");
	// Calling setup again first takes the plug-in out of processing and activation, since activate
	// needs a deactivated plug-in.
	if (processing_)
	{
		plugin_->stop_processing (plugin_);
		processing_ = false;
	}
	if (active_)
	{
		plugin_->deactivate (plugin_);
		active_ = false;
	}
	sampleRate_ = sampleRate;
	maxBlock_ = maxBlock;
	// Channel counts are read before activation, and each buffer is sized for maxBlock frames.
	inChannels_ = portChannels (true);
	outChannels_ = portChannels (false);
	inputs_.assign (static_cast<size_t> (inChannels_), std::vector<float> (static_cast<size_t> (maxBlock)));
	outputs_.assign (static_cast<size_t> (outChannels_), std::vector<float> (static_cast<size_t> (maxBlock)));
	inputPointers_.clear ();
	outputPointers_.clear ();
	for (auto& c : inputs_)
		inputPointers_.push_back (c.data ());
	for (auto& c : outputs_)
		outputPointers_.push_back (c.data ());
	// Activation announces a minimum of 1 frame and a maximum of maxBlock frames per block.
	if (!plugin_->activate (plugin_, sampleRate, 1, static_cast<uint32_t> (maxBlock)))
		return fail ("the plug-in refused to activate");
	active_ = true;
	// If the plug-in refuses here, it stays activated. active_ lets a later setup or the
	// destructor deactivate it.
	if (!plugin_->start_processing (plugin_))
		return fail ("the plug-in refused to start processing");
	processing_ = true;
	return true;
}

void ClapRenderPlugin::setTransport (const RenderTransport& t)
{
	// Only tempo, time signature and play state are copied. Positions and cycle bounds keep their
	// current values.
	transport_.tempo = t.tempo;
	transport_.timeSigNumerator = t.timeSigNumerator;
	transport_.timeSigDenominator = t.timeSigDenominator;
	transport_.playing = t.playing;
}

//------------------------------------------------------------------------
// Events, queued as the VST 3 host queues them: per parameter one queue of points in sample
// order (a second point at one sample replaces the first), the queues in the order their
// parameters first changed, then the notes; the plug-in receives them by sample in that order.
//------------------------------------------------------------------------

bool ClapRenderPlugin::setParameter (std::uint32_t id, double normalized, int sampleOffset)
{
	// Before setup, maxBlock_ is 0, so every offset becomes 0.
	const int offset = std::clamp (sampleOffset, 0, std::max (0, maxBlock_ - 1));
	const clap_param_info_t* info = nullptr;
	for (const clap_param_info_t& p : paramInfos_)
		if (p.id == id)
			info = &p;
	// A parameter the plug-in does not publish reaches it as the normalised value.
	const double value = info ? info->min_value + normalized * (info->max_value - info->min_value) : normalized;
	Queue* queue = nullptr;
	for (int i = 0; i < usedQueues_ && !queue; ++i)
		if (queues_[static_cast<size_t> (i)].id == id)
			queue = &queues_[static_cast<size_t> (i)];
	if (!queue)
	{
		// When all queues are taken by other IDs, the change is refused and nothing is allocated.
		if (usedQueues_ >= kParameterQueues)
			return false;
		queue = &queues_[static_cast<size_t> (usedQueues_++)];
		queue->id = id;
		// clear() keeps the reserved capacity, so the insert below never allocates.
		queue->points.clear ();
	}
	auto& points = queue->points;
	size_t pos = 0;
	while (pos < points.size () && points[pos].offset < offset)
		++pos;
	// A second change at the same sample replaces the first one's value.
	if (pos < points.size () && points[pos].offset == offset)
	{
		points[pos].value = value;
		return true;
	}
	// A full queue refuses a new offset, so the insert never grows past the reserved capacity.
	if (points.size () >= static_cast<size_t> (kPointsPerParameter))
		return false;
	points.insert (points.begin () + static_cast<std::ptrdiff_t> (pos), Point {offset, value});
	return true;
}

bool ClapRenderPlugin::queueNote (bool on, int pitch, float velocity, int sampleOffset)
{
	if (notes_.size () >= static_cast<size_t> (kMaxNotes))
		return false;
	clap_event_note_t e {};
	e.header.size = sizeof (e);
	// The offset is clamped like parameter offsets. For a shorter block it is tightened again in
	// buildEventList.
	e.header.time = static_cast<uint32_t> (std::clamp (sampleOffset, 0, std::max (0, maxBlock_ - 1)));
	e.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
	e.header.type = on ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF;
	e.header.flags = CLAP_EVENT_IS_LIVE;
	// The note ID is -1 and the port and channel are fixed at 0. The key is the pitch, narrowed to
	// int16_t.
	e.note_id = -1;
	e.port_index = 0;
	e.channel = 0;
	e.key = static_cast<int16_t> (pitch);
	e.velocity = velocity;
	notes_.push_back (e);
	return true;
}

bool ClapRenderPlugin::noteOn (int pitch, float velocity, int sampleOffset)
{
	return queueNote (true, pitch, velocity, sampleOffset);
}

bool ClapRenderPlugin::noteOff (int pitch, float velocity, int sampleOffset)
{
	return queueNote (false, pitch, velocity, sampleOffset);
}

void ClapRenderPlugin::buildEventList (int numSamples)
{
	eventList_.clear ();
	// lastOffset is 0 for an empty block.
	const int lastOffset = std::max (0, numSamples - 1);
	for (int q = 0; q < usedQueues_; ++q)
	{
		Queue& queue = queues_[static_cast<size_t> (q)];
		// Points at or beyond a shorter block's last sample collapse into one there, carrying
		// the last value.
		auto& points = queue.points;
		size_t firstBeyond = points.size ();
		// A point exactly at lastOffset also folds. With numSamples 100 and points at 50, 120 and
		// 200, the queue becomes {50, {99, value at 200}}.
		while (firstBeyond > 0 && points[firstBeyond - 1].offset >= lastOffset)
			--firstBeyond;
		// A full-length block needs no folding, because setParameter already kept offsets below
		// maxBlock_.
		if (numSamples < maxBlock_ && firstBeyond < points.size ())
		{
			points[firstBeyond] = {lastOffset, points.back ().value};
			points.resize (firstBeyond + 1);
		}
		for (const Point& p : points)
		{
			AnyEvent e {};
			e.param.header.size = sizeof (clap_event_param_value_t);
			e.param.header.time = static_cast<uint32_t> (p.offset);
			e.param.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
			e.param.header.type = CLAP_EVENT_PARAM_VALUE;
			e.param.header.flags = CLAP_EVENT_IS_LIVE;
			e.param.param_id = queue.id;
			e.param.note_id = -1;
			// -1 in the port, channel and key fields makes each parameter event apply across all
			// of them.
			e.param.port_index = -1;
			e.param.channel = -1;
			e.param.key = -1;
			e.param.value = p.value;
			eventList_.push_back (e);
		}
	}
	// Each note is taken by copy, so clamping its time leaves notes_ untouched.
	for (clap_event_note_t n : notes_)
	{
		if (numSamples < maxBlock_)
			n.header.time = std::min<uint32_t> (n.header.time, static_cast<uint32_t> (lastOffset));
		AnyEvent e {};
		e.note = n;
		eventList_.push_back (e);
	}
	// By sample, keeping the order above among events at one sample (an insertion sort: stable,
	// and it allocates nothing).
	for (size_t i = 1; i < eventList_.size (); ++i)
	{
		// AnyEvent lets either kind of event be read through its common header for the sort key.
		const AnyEvent e = eventList_[i];
		size_t j = i;
		while (j > 0 && eventList_[j - 1].header.time > e.header.time)
		{
			eventList_[j] = eventList_[j - 1];
			--j;
		}
		eventList_[j] = e;
	}
}

//------------------------------------------------------------------------
// Transport
//------------------------------------------------------------------------

void ClapRenderPlugin::fillTransport ()
{
	const Transport& t = transport_;
	clap_event_transport_t& c = clapTransport_;
	// The transport event is rebuilt from scratch each block, and its header time is always 0.
	c = clap_event_transport_t {};
	c.header.size = sizeof (c);
	c.header.time = 0;
	c.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
	c.header.type = CLAP_EVENT_TRANSPORT;
	// Tempo, both timelines and the time signature are always claimed, even while stopped.
	c.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_HAS_SECONDS_TIMELINE |
	          CLAP_TRANSPORT_HAS_TIME_SIGNATURE;
	if (t.playing)
		c.flags |= CLAP_TRANSPORT_IS_PLAYING;
	if (t.cycleActive)
		c.flags |= CLAP_TRANSPORT_IS_LOOP_ACTIVE;
	c.song_pos_beats = beatTime (t.ppqPosition);
	// The seconds position comes from the sample count. 96000 samples at 48000 Hz gives 2 seconds.
	c.song_pos_seconds = secTime (static_cast<double> (t.samplePosition) / sampleRate_);
	c.tempo = t.tempo;
	c.tempo_inc = 0.0;
	c.loop_start_beats = beatTime (t.cycleStart);
	c.loop_end_beats = beatTime (t.cycleEnd);
	// Loop times in seconds are quarter notes times 60 divided by the tempo, so a cycle start of 8
	// at 120 BPM is 4 seconds. With no positive tempo they stay 0.
	if (t.tempo > 0.0)
	{
		c.loop_start_seconds = secTime (t.cycleStart * 60.0 / t.tempo);
		c.loop_end_seconds = secTime (t.cycleEnd * 60.0 / t.tempo);
	}
	// Quarter notes per bar for the time signature.
	const double barLength =
	    t.timeSigDenominator > 0 ? 4.0 * t.timeSigNumerator / t.timeSigDenominator : 4.0;
	// A 3/4 signature gives 3 quarter notes per bar, so a position of 7.5 is in bar 2, which
	// starts at 6. A 6/8 signature also gives 3.
	const double bars = barLength > 0.0 ? std::floor (t.ppqPosition / barLength) : 0.0;
	c.bar_start = beatTime (bars * barLength);
	c.bar_number = static_cast<int32_t> (bars);
	c.tsig_num = static_cast<uint16_t> (t.timeSigNumerator);
	c.tsig_denom = static_cast<uint16_t> (t.timeSigDenominator);
}

void ClapRenderPlugin::advanceTransport (int numSamples)
{
	Transport& t = transport_;
	// Only a playing transport moves. songClock_.advance receives the positions, tempo, rate and
	// cycle for each block.
	if (t.playing)
		songClock_.advance (t.ppqPosition, t.samplePosition, numSamples, t.tempo, sampleRate_, t.cycleActive,
		                    t.cycleStart, t.cycleEnd);
}

//------------------------------------------------------------------------
// Processing and state
//------------------------------------------------------------------------

float* ClapRenderPlugin::input32 (int channel)
{
	return channel >= 0 && channel < inChannels_ ? inputs_[static_cast<size_t> (channel)].data () : nullptr;
}

float* ClapRenderPlugin::output32 (int channel)
{
	return channel >= 0 && channel < outChannels_ ? outputs_[static_cast<size_t> (channel)].data () : nullptr;
}

bool ClapRenderPlugin::processBlock (int numSamples)
{
	// A refused block still drops the queued changes and notes, so they never reach a later block.
	// numSamples of 0 is accepted.
	if (!processing_ || numSamples < 0 || numSamples > maxBlock_)
	{
		clearEvents ();
		return false;
	}
	// Only the first numSamples frames of each output are zeroed. Inputs are passed on as the
	// caller filled them.
	for (auto& c : outputs_)
		std::fill (c.begin (), c.begin () + numSamples, 0.0f);
	buildEventList (numSamples);
	fillTransport ();

	clap_audio_buffer_t in {};
	in.data32 = inputPointers_.data ();
	in.channel_count = static_cast<uint32_t> (inChannels_);
	clap_audio_buffer_t out {};
	out.data32 = outputPointers_.data ();
	out.channel_count = static_cast<uint32_t> (outChannels_);

	clap_process_t p {};
	p.steady_time = steadyTime_;
	p.frames_count = static_cast<uint32_t> (numSamples);
	p.transport = &clapTransport_;
	// A direction without channels is passed as no buffers, rather than as an empty buffer.
	p.audio_inputs = inChannels_ > 0 ? &in : nullptr;
	p.audio_inputs_count = inChannels_ > 0 ? 1 : 0;
	p.audio_outputs = outChannels_ > 0 ? &out : nullptr;
	p.audio_outputs_count = outChannels_ > 0 ? 1 : 0;
	p.in_events = &inputEvents_;
	p.out_events = &outputEvents_;

	// While this flag is set, isAudioThread reports true on the main thread unless an audio thread
	// was named.
	inProcess_.store (true);
	const clap_process_status status = plugin_->process (plugin_, &p);
	inProcess_.store (false);
	clearEvents ();
	// steady_time counts every processed frame, whether or not the transport is playing.
	steadyTime_ += numSamples;
	advanceTransport (numSamples);
	// Only CLAP_PROCESS_ERROR counts as failure. Any other status returns true.
	return status != CLAP_PROCESS_ERROR;
}

void ClapRenderPlugin::clearEvents ()
{
	// Queue points are not cleared here. setParameter clears a queue when it is taken again.
	usedQueues_ = 0;
	notes_.clear ();
	eventList_.clear ();
}

bool ClapRenderPlugin::flushParameters ()
{
	// Flushing is refused while processing. The full maxBlock_ length means queued points are
	// never folded here.
	if (!params_ || processing_)
		return false;
	buildEventList (maxBlock_);
	params_->flush (plugin_, &inputEvents_, &outputEvents_);
	clearEvents ();
	return true;
}

bool ClapRenderPlugin::stopProcessing ()
{
	if (!processing_)
		return false;
	plugin_->stop_processing (plugin_);
	processing_ = false;
	return true;
}

bool ClapRenderPlugin::saveState (std::vector<char>& out)
{
	if (!state_)
		return false;
	out.clear ();
	clap_ostream_t stream {};
	stream.ctx = &out;
	// The write callback appends every byte it is given and always reports the full size as
	// written.
	stream.write = [] (const clap_ostream_t* s, const void* buffer, uint64_t size) -> int64_t {
		auto& bytes = *static_cast<std::vector<char>*> (s->ctx);
		const auto* b = static_cast<const char*> (buffer);
		bytes.insert (bytes.end (), b, b + size);
		return static_cast<int64_t> (size);
	};
	return state_->save (plugin_, &stream);
}

bool ClapRenderPlugin::restoreState (const std::vector<char>& in)
{
	if (!state_)
		return false;
	// Read in small pieces, as a file stream may hand them.
	struct Reader
	{
		const std::vector<char>* bytes;
		size_t at;
	} reader {&in, 0};
	clap_istream_t stream {};
	stream.ctx = &reader;
	stream.read = [] (const clap_istream_t* s, void* buffer, uint64_t size) -> int64_t {
		auto& r = *static_cast<Reader*> (s->ctx);
		// At most 50 bytes are handed out per call. Once every byte has been read, each call
		// returns 0, which marks the end of the stream.
		const size_t n = std::min<size_t> ({static_cast<size_t> (size), r.bytes->size () - r.at, 50});
		if (n > 0) // an empty vector's data may be null
			std::memcpy (buffer, r.bytes->data () + r.at, n);
		r.at += n;
		return static_cast<int64_t> (n);
	};
	return state_->load (plugin_, &stream);
}

std::unique_ptr<RenderPlugin> loadClapRenderPlugin (const std::string& path, std::string* error)
{
	// Hands the concrete plug-in to callers as the general render interface.
	return ClapRenderPlugin::load (path, error);
}

} // namespace vamplet::render
