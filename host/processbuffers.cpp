// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/processbuffers.h"

#include <algorithm>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace vamplet::host {

// ---------------------------------------------------------------------------------------------
ParamValueQueue::ParamValueQueue (int capacity)
: points_ (static_cast<std::size_t> (std::max (1, capacity)))
{
}

// Gets a pooled queue ready for another parameter: it drops the points left from an earlier block
// but keeps the preallocated storage.
void ParamValueQueue::reset (ParamID id)
{
	id_ = id;
	count_ = 0;
}

tresult PLUGIN_API ParamValueQueue::getPoint (int32 index, int32& sampleOffset, ParamValue& value)
{
	// Only the first count_ slots are live. Slots beyond them may still hold values from earlier
	// blocks.
	if (index < 0 || index >= count_)
		return kResultFalse;
	sampleOffset = points_[static_cast<std::size_t> (index)].offset;
	value = points_[static_cast<std::size_t> (index)].value;
	return kResultOk;
}

tresult PLUGIN_API ParamValueQueue::addPoint (int32 sampleOffset, ParamValue value, int32& index)
{
	// Find the first point at or after sampleOffset.
	int32 pos = 0;
	// Linear scan, since a queue holds only a few points. With points at offsets 0, 10 and 30, an
	// offset of 20 stops at pos 2 and an offset of 10 stops at pos 1.
	while (pos < count_ && points_[static_cast<std::size_t> (pos)].offset < sampleOffset)
		++pos;
	// An offset already present only overwrites that point's value. This needs no free slot, so a
	// full queue still accepts it.
	if (pos < count_ && points_[static_cast<std::size_t> (pos)].offset == sampleOffset)
	{
		points_[static_cast<std::size_t> (pos)].value = value;
		index = pos;
		return kResultOk;
	}
	if (count_ >= static_cast<int32> (points_.size ()))
		return kResultFalse;
	// Shifts the tail one slot right to open pos. The check above guarantees that slot count_
	// exists.
	for (int32 k = count_; k > pos; --k)
		points_[static_cast<std::size_t> (k)] = points_[static_cast<std::size_t> (k - 1)];
	points_[static_cast<std::size_t> (pos)] = {sampleOffset, value};
	++count_;
	index = pos;
	return kResultOk;
}

void ParamValueQueue::clampOffsets (int32 maxOffset)
{
	// A negative limit is treated as 0, so every point folds into offset 0.
	if (maxOffset < 0)
		maxOffset = 0;
	int32 firstBeyond = count_;
	// Points at exactly maxOffset also count as beyond. With points at 10, 40 and 70 and maxOffset
	// 40, firstBeyond becomes 1 and the queue turns into {10, {40, value at 70}} with a count of
	// 2.
	while (firstBeyond > 0 && points_[static_cast<std::size_t> (firstBeyond - 1)].offset >= maxOffset)
		--firstBeyond;
	// Nothing reaches maxOffset, so the queue stays as it is.
	if (firstBeyond == count_)
		return;
	// Points at or beyond maxOffset collapse into one at maxOffset carrying the last value.
	points_[static_cast<std::size_t> (firstBeyond)] = {
	    maxOffset, points_[static_cast<std::size_t> (count_ - 1)].value};
	count_ = firstBeyond + 1;
}

tresult PLUGIN_API ParamValueQueue::queryInterface (const TUID iid, void** obj)
{
	// Both the base and the queue interface IDs return this object. Since addRef is a no-op, the
	// plug-in never owns it.
	QUERY_INTERFACE (iid, obj, FUnknown::iid, IParamValueQueue)
	QUERY_INTERFACE (iid, obj, IParamValueQueue::iid, IParamValueQueue)
	*obj = nullptr;
	return kNoInterface;
}

// ---------------------------------------------------------------------------------------------
ParameterChanges::ParameterChanges (int maxParameters, int pointsPerParameter)
: pool_ (static_cast<std::size_t> (std::max (1, maxParameters)), ParamValueQueue (pointsPerParameter))
{
}

IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData (int32 index)
{
	// Only the first used_ queues of the pool belong to the current block.
	if (index < 0 || index >= used_)
		return nullptr;
	return &pool_[static_cast<std::size_t> (index)];
}

IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData (const ParamID& id, int32& index)
{
	// Linear search, so each ID gets exactly one queue. Queues keep the order in which their
	// parameters first changed.
	for (int32 i = 0; i < used_; ++i)
	{
		if (pool_[static_cast<std::size_t> (i)].getParameterId () == id)
		{
			index = i;
			return &pool_[static_cast<std::size_t> (i)];
		}
	}
	// Pool exhausted: the plug-in or host gets nullptr, and nothing is allocated.
	if (used_ >= static_cast<int32> (pool_.size ()))
		return nullptr;
	index = used_;
	ParamValueQueue& queue = pool_[static_cast<std::size_t> (used_++)];
	// Required because clear() only resets used_, so a reused queue would otherwise still hold the
	// previous block's points.
	queue.reset (id);
	return &queue;
}

void ParameterChanges::clampOffsets (int32 maxOffset)
{
	for (int32 i = 0; i < used_; ++i)
		pool_[static_cast<std::size_t> (i)].clampOffsets (maxOffset);
}

// Fails when the pool has no queue left for a new ID, or when the queue is full and the offset is
// new.
bool ParameterChanges::addChange (ParamID id, int sampleOffset, double value)
{
	int32 index = 0;
	IParamValueQueue* queue = addParameterData (id, index);
	if (!queue)
		return false;
	int32 pointIndex = 0;
	return queue->addPoint (sampleOffset, value, pointIndex) == kResultOk;
}

tresult PLUGIN_API ParameterChanges::queryInterface (const TUID iid, void** obj)
{
	QUERY_INTERFACE (iid, obj, FUnknown::iid, IParameterChanges)
	QUERY_INTERFACE (iid, obj, IParameterChanges::iid, IParameterChanges)
	*obj = nullptr;
	return kNoInterface;
}

// ---------------------------------------------------------------------------------------------
EventList::EventList (int capacity) : events_ (static_cast<std::size_t> (std::max (1, capacity)))
{
}

tresult PLUGIN_API EventList::getEvent (int32 index, Event& e)
{
	if (index < 0 || index >= count_)
		return kResultFalse;
	// Copies the event out. The stored event stays in the list.
	e = events_[static_cast<std::size_t> (index)];
	return kResultOk;
}

tresult PLUGIN_API EventList::addEvent (Event& e)
{
	// The capacity check comes first, so the shift below always has a free slot at count_.
	if (count_ >= static_cast<int32> (events_.size ()))
		return kResultFalse;
	// Insert after every event at the same or an earlier offset.
	int32 pos = count_;
	// The strict > keeps equal offsets in arrival order. With offsets 0, 5, 5, a new event at 5
	// lands at index 3 and one at 2 lands at index 1.
	while (pos > 0 && events_[static_cast<std::size_t> (pos - 1)].sampleOffset > e.sampleOffset)
	{
		events_[static_cast<std::size_t> (pos)] = events_[static_cast<std::size_t> (pos - 1)];
		--pos;
	}
	events_[static_cast<std::size_t> (pos)] = e;
	++count_;
	return kResultOk;
}

void EventList::clampOffsets (int32 maxOffset)
{
	for (int32 i = 0; i < count_; ++i)
	{
		Event& e = events_[static_cast<std::size_t> (i)];
		// Clamping raises negative offsets to 0 as well. Because the list is already sorted and
		// clamping never reverses order, the list stays sorted.
		e.sampleOffset = std::clamp (e.sampleOffset, 0, std::max<int32> (0, maxOffset));
	}
}

tresult PLUGIN_API EventList::queryInterface (const TUID iid, void** obj)
{
	QUERY_INTERFACE (iid, obj, FUnknown::iid, IEventList)
	QUERY_INTERFACE (iid, obj, IEventList::iid, IEventList)
	*obj = nullptr;
	return kNoInterface;
}

// ---------------------------------------------------------------------------------------------
void AudioBuffers::setup (const std::vector<int>& channelsPerBus, int capacityFrames,
                          bool doublePrecision)
{
	// At least one frame, so every channel vector has storage and data() points somewhere.
	capacity_ = std::max (1, capacityFrames);
	double_ = doublePrecision;
	// Everything is rebuilt. Pointers handed out by an earlier setup no longer refer to live
	// storage.
	storage32_.clear ();
	storage64_.clear ();
	firstChannel_.clear ();
	int total = 0;
	// firstChannel_ is a running sum. Buses of 2, 0 and 1 channels give first indices 0, 2 and 2
	// and a total of 3.
	for (int channels : channelsPerBus)
	{
		firstChannel_.push_back (total);
		total += std::max (0, channels);
	}
	// Only the chosen precision gets sample storage. The other storage stays empty, and its
	// pointer array holds nullptr.
	if (double_)
		storage64_.assign (static_cast<std::size_t> (total),
		                   std::vector<double> (static_cast<std::size_t> (capacity_), 0.0));
	else
		storage32_.assign (static_cast<std::size_t> (total),
		                   std::vector<float> (static_cast<std::size_t> (capacity_), 0.0f));
	pointers32_.assign (static_cast<std::size_t> (total), nullptr);
	pointers64_.assign (static_cast<std::size_t> (total), nullptr);
	for (int c = 0; c < total; ++c)
	{
		if (double_)
			pointers64_[static_cast<std::size_t> (c)] = storage64_[static_cast<std::size_t> (c)].data ();
		else
			pointers32_[static_cast<std::size_t> (c)] = storage32_[static_cast<std::size_t> (c)].data ();
	}
	// Fresh AudioBusBuffers, so no silence flags or pointers survive from an earlier setup.
	buses_.assign (channelsPerBus.size (), AudioBusBuffers ());
	for (std::size_t b = 0; b < channelsPerBus.size (); ++b)
	{
		AudioBusBuffers& bus = buses_[b];
		bus.numChannels = std::max (0, channelsPerBus[b]);
		bus.silenceFlags = 0;
		const std::size_t first = static_cast<std::size_t> (firstChannel_[b]);
		// In the SDK, channelBuffers32 and channelBuffers64 share a union, so one null assignment
		// clears either view.
		if (bus.numChannels == 0)
			bus.channelBuffers32 = nullptr;
		else if (double_)
			bus.channelBuffers64 = pointers64_.data () + first;
		else
			bus.channelBuffers32 = pointers32_.data () + first;
	}
}

int AudioBuffers::channelCount (int bus) const
{
	// An unknown bus reports 0 channels. channel32 and channel64 rely on this to reject bad bus
	// indices through their channel bound.
	if (bus < 0 || bus >= busCount ())
		return 0;
	return buses_[static_cast<std::size_t> (bus)].numChannels;
}

float* AudioBuffers::channel32 (int bus, int channel)
{
	// A bad bus makes channelCount 0, so any channel index fails here before firstChannel_ is
	// indexed.
	if (double_ || channel < 0 || channel >= channelCount (bus))
		return nullptr;
	return pointers32_[static_cast<std::size_t> (firstChannel_[static_cast<std::size_t> (bus)] +
	                                             channel)];
}

double* AudioBuffers::channel64 (int bus, int channel)
{
	if (!double_ || channel < 0 || channel >= channelCount (bus))
		return nullptr;
	return pointers64_[static_cast<std::size_t> (firstChannel_[static_cast<std::size_t> (bus)] +
	                                             channel)];
}

void AudioBuffers::clear (int frames)
{
	// frames is clamped to [0, capacity_]. Only one of the two storages is non-empty, so only one
	// loop does any work.
	const std::size_t n = static_cast<std::size_t> (std::clamp (frames, 0, capacity_));
	for (auto& channel : storage32_)
		std::fill (channel.begin (), channel.begin () + static_cast<std::ptrdiff_t> (n), 0.0f);
	for (auto& channel : storage64_)
		std::fill (channel.begin (), channel.begin () + static_cast<std::ptrdiff_t> (n), 0.0);
}

} // namespace vamplet::host
