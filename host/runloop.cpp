// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/runloop.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <cstdio>

using namespace Steinberg;

namespace vamplet::host {

RunLoop::RunLoop (std::function<Clock::time_point ()> now) : now_ (std::move (now))
{
}

RunLoop::~RunLoop () = default;

tresult PLUGIN_API RunLoop::registerEventHandler (Linux::IEventHandler* handler,
                                                  Linux::FileDescriptor fd)
{
	// Negative descriptors are refused because dispatchEvents uses -1 in the poll set to mean an
	// entry that takes no part.
	if (!handler || fd < 0)
		return kInvalidArgument;
	// The same handler on another descriptor is accepted, so one handler may own several entries;
	// only the exact pair is a duplicate, and entries already unregistered but not yet compacted
	// do not count.
	for (const EventEntry& e : events_)
		if (e.live && e.handler == handler && e.fd == fd)
			return kResultFalse;
	events_.push_back ({handler, fd, true}); // IPtr takes a reference
	return kResultTrue;
}

tresult PLUGIN_API RunLoop::unregisterEventHandler (Linux::IEventHandler* handler)
{
	if (!handler)
		return kInvalidArgument;
	bool found = false;
	// Every entry of this handler is marked, whatever its descriptor; entries are only flagged
	// here so that indexes an enclosing dispatch is walking stay valid, and compact removes them
	// once no pass runs.
	for (EventEntry& e : events_)
		if (e.live && e.handler == handler)
		{
			e.live = false;
			e.handler = nullptr; // the caller's reference keeps a running callback's object alive
			found = true;
		}
	if (depth_ == 0)
		compact ();
	return found ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API RunLoop::registerTimer (Linux::ITimerHandler* handler,
                                           Linux::TimerInterval milliseconds)
{
	if (!handler)
		return kInvalidArgument;
	for (const TimerEntry& t : timers_)
		if (t.live && t.handler == handler)
			return kResultFalse;
	// A request of 0 becomes a 1 ms period, but the requested value is stored as the interval, so
	// firings() counts it under the number the caller passed.
	const Clock::duration period =
	    std::chrono::milliseconds (std::max<Linux::TimerInterval> (milliseconds, 1));
	timers_.push_back ({handler, milliseconds, period, now_ () + period, true});
	return kResultTrue;
}

tresult PLUGIN_API RunLoop::unregisterTimer (Linux::ITimerHandler* handler)
{
	if (!handler)
		return kInvalidArgument;
	bool found = false;
	for (TimerEntry& t : timers_)
		if (t.live && t.handler == handler)
		{
			t.live = false;
			t.handler = nullptr;
			found = true;
		}
	if (depth_ == 0)
		compact ();
	return found ? kResultTrue : kResultFalse;
}

void RunLoop::runOnce (int maxWaitMs)
{
	// Example: maxWaitMs 100 and a timer due in 3.2 ms give a ceiling of 4, so poll waits 4 ms; an
	// overdue timer has a negative distance, clamped to 0, so poll only looks.
	int waitMs = std::max (maxWaitMs, 0);
	const Clock::time_point now = now_ ();
	for (const TimerEntry& t : timers_)
		if (t.live)
		{
			const auto untilDue = std::chrono::ceil<std::chrono::milliseconds> (t.due - now).count ();
			waitMs = static_cast<int> (std::clamp<long long> (untilDue, 0, waitMs));
		}

	// depth_ counts nested passes, since a callback may run runOnce or callEventHandlers again;
	// compact runs only when the outermost one ends.
	++depth_;
	std::vector<bool> called;
	dispatchEvents (waitMs, called);
	// The sweep over the remaining event handlers happens only when a timer actually fired;
	// handlers the poll already called are skipped through called.
	if (dispatchTimers ())
		callEventHandlers (called);
	--depth_;
	if (depth_ == 0)
		compact ();
}

void RunLoop::dispatchEvents (int waitMs, std::vector<bool>& called)
{
	// Only the entries present now take part in this pass; callbacks may append more.
	const std::size_t count = events_.size ();
	called.assign (count, false);
	std::vector<pollfd> fds;
	fds.reserve (count);
	for (const EventEntry& e : events_)
		fds.push_back ({e.live ? e.fd : -1, POLLIN, 0}); // poll() skips negative descriptors
	int ready;
	do
		ready = poll (fds.data (), fds.size (), waitMs);
	while (ready < 0 && errno == EINTR);
	// A timeout, or an error other than EINTR, ends the event part of the pass with no handler
	// called.
	if (ready <= 0)
		return;

	for (std::size_t i = 0; i < count; ++i)
	{
		const short revents = fds[i].revents;
		// live is checked again because an earlier callback in this loop may have unregistered
		// this entry.
		if (!revents || !events_[i].live)
			continue;
		if (revents & POLLNVAL)
		{
			// The descriptor was closed under its handler; it can never become ready again, and
			// polling it would return at once on every pass.
			events_[i].live = false;
			events_[i].handler = nullptr;
			continue;
		}
		IPtr<Linux::IEventHandler> handler = events_[i].handler; // alive through its own unregistering
		called[i] = true;
		handler->onFDIsSet (fds[i].fd);
	}
}

void RunLoop::callEventHandlers ()
{
	++depth_;
	callEventHandlers ({});
	--depth_;
	if (depth_ == 0)
		compact ();
}

void RunLoop::callEventHandlers (const std::vector<bool>& skip)
{
	const std::size_t count = events_.size ();
	for (std::size_t i = 0; i < count; ++i)
	{
		// skip covers only the entries the poll pass saw; an entry past its end is not skipped.
		if (!events_[i].live || (i < skip.size () && skip[i]))
			continue;
		IPtr<Linux::IEventHandler> handler = events_[i].handler;
		handler->onFDIsSet (events_[i].fd);
	}
}

bool RunLoop::dispatchTimers ()
{
	bool fired = false;
	const std::size_t count = timers_.size ();
	for (std::size_t i = 0; i < count; ++i)
	{
		if (!timers_[i].live)
			continue;
		// The clock is read for each timer, so a slow onTimer can make a later timer due within
		// the same pass.
		const Clock::time_point now = now_ ();
		if (timers_[i].due > now)
			continue;
		// Example with a 10 ms period due at 100: at now 105 the next due time is 110; at now 125
		// the step gives 110, still not ahead, so the timer moves to 135 instead of firing once
		// per missed period.
		timers_[i].due += timers_[i].period;
		if (timers_[i].due <= now)
			timers_[i].due = now + timers_[i].period;
		++firings_[timers_[i].interval];
		IPtr<Linux::ITimerHandler> handler = timers_[i].handler;
		fired = true;
		handler->onTimer ();
	}
	return fired;
}

void RunLoop::compact ()
{
	events_.erase (
	    std::remove_if (events_.begin (), events_.end (), [] (const EventEntry& e) { return !e.live; }),
	    events_.end ());
	timers_.erase (
	    std::remove_if (timers_.begin (), timers_.end (), [] (const TimerEntry& t) { return !t.live; }),
	    timers_.end ());
}

bool RunLoop::runUntil (const std::function<bool ()>& done, std::chrono::milliseconds timeout)
{
	// The timeout runs on the real steady clock, not on the time source given to the constructor.
	const Clock::time_point end = Clock::now () + timeout;
	while (!done ())
	{
		const auto left = std::chrono::ceil<std::chrono::milliseconds> (end - Clock::now ()).count ();
		if (left <= 0)
			return done ();
		// Each pass waits at most 10 ms, so the predicate is checked again at least that often
		// even when nothing becomes ready.
		runOnce (static_cast<int> (std::min<long long> (left, 10)));
	}
	return true;
}

void RunLoop::runFor (std::chrono::milliseconds duration)
{
	runUntil ([] { return false; }, duration);
}

void RunLoop::run ()
{
	// Reset on entry, so a quit() made before run() does not end it at once.
	quitting_ = false;
	while (!quitting_)
		runOnce (100);
}

std::size_t RunLoop::eventHandlerCount () const
{
	return std::count_if (events_.begin (), events_.end (), [] (const EventEntry& e) { return e.live; });
}

std::size_t RunLoop::firings (Linux::TimerInterval milliseconds) const
{
	const auto it = firings_.find (milliseconds);
	return it == firings_.end () ? 0 : it->second;
}

std::size_t RunLoop::timerCount () const
{
	return std::count_if (timers_.begin (), timers_.end (), [] (const TimerEntry& t) { return t.live; });
}

} // namespace vamplet::host
