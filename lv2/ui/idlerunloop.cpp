// SPDX-License-Identifier: GPL-3.0-or-later
#include "lv2/ui/idlerunloop.h"

#include <poll.h>

#include <algorithm>

namespace vamplet::lv2 {

bool IdleRunLoop::registerEventHandler (int fd, VSTGUI::X11::IEventHandler* handler)
{
	// Negative descriptors and null handlers are refused; the same handler may be registered more
	// than once, each time as its own entry.
	if (fd < 0 || !handler)
		return false;
	events.push_back (std::make_shared<EventEntry> (EventEntry {fd, handler}));
	return true;
}

bool IdleRunLoop::unregisterEventHandler (VSTGUI::X11::IEventHandler* handler)
{
	// Only the first entry with this handler is removed, so a handler registered twice stays
	// registered once.
	auto it = std::find_if (events.begin (), events.end (), [&] (const auto& e) { return e->handler == handler; });
	if (it == events.end ())
		return false;
	(*it)->handler = nullptr;
	events.erase (it);
	return true;
}

bool IdleRunLoop::registerTimer (uint64_t interval, VSTGUI::X11::ITimerHandler* handler)
{
	if (!handler)
		return false;
	// An interval of 0 becomes 1 ms, so `due` always moves forward; the first firing comes one
	// period after registration.
	const auto period = std::chrono::milliseconds (std::max<uint64_t> (interval, 1));
	timers.push_back (std::make_shared<TimerEntry> (TimerEntry {period, Clock::now () + period, handler}));
	return true;
}

bool IdleRunLoop::unregisterTimer (VSTGUI::X11::ITimerHandler* handler)
{
	auto it = std::find_if (timers.begin (), timers.end (), [&] (const auto& t) { return t->handler == handler; });
	if (it == timers.end ())
		return false;
	(*it)->handler = nullptr;
	timers.erase (it);
	return true;
}

void IdleRunLoop::service ()
{
	const auto now = Clock::now ();
	const bool dispatchQueued = now - lastQueuedDispatch >= kQueuedEventsMs;
	if (dispatchQueued)
		lastQueuedDispatch = now;

	// A copy: handlers called below may change the lists.
	const auto eventsNow = events;
	std::vector<pollfd> fds;
	fds.reserve (eventsNow.size ());
	for (const auto& e : eventsNow)
		fds.push_back ({e->fd, POLLIN, 0});
	// If poll fails, every `revents` is reset to 0, so this pass calls handlers only when the
	// queued-event dispatch is due.
	if (!fds.empty () && ::poll (fds.data (), fds.size (), 0) < 0)
		std::fill (fds.begin (), fds.end (), pollfd {-1, 0, 0});
	for (size_t i = 0; i < eventsNow.size (); ++i)
	{
		const bool readable = (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
		// An earlier handler in this loop may have unregistered this entry, which leaves its
		// handler null.
		if ((readable || dispatchQueued) && eventsNow[i]->handler)
			eventsNow[i]->handler->onEvent ();
	}

	const auto timersNow = timers;
	for (const auto& t : timersNow)
	{
		// The time is read for each timer because earlier handlers take time.
		const auto at = Clock::now ();
		if (!t->handler || at < t->due)
			continue;
		// A timer that fell behind (the host idled slowly) fires once and starts over from now.
		t->due += t->interval;
		// With a 10 ms interval, due at 100 and `at` at 135, `due` first becomes 110, which is
		// still past, so it becomes 145.
		if (t->due <= at)
			t->due = at + t->interval;
		t->handler->onTimer ();
	}
}

} // namespace vamplet::lv2
