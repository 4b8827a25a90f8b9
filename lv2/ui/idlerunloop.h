// SPDX-License-Identifier: GPL-3.0-or-later
// The run loop VSTGUI's X11 frame takes in its frame configuration, for hosts that give the
// window no run loop of their own (LV2): it only records the file-descriptor handlers and timers
// VSTGUI registers, and service() runs what is due: a zero-timeout poll of the descriptors (each
// readable one's handler is called) and every timer whose interval has passed. The window's owner
// calls service() from the host's idle calls, on the UI thread.
//
// xcb reads every event that arrives while it waits for a reply into its own queue, and such
// events no longer make the connection's descriptor readable: service() also lets every event
// handler take what is queued when it has not done so for kQueuedEventsMs.
#pragma once

#include "vstgui/lib/platform/platform_x11.h"

#include <chrono>
#include <memory>
#include <vector>

namespace vamplet::lv2 {

class IdleRunLoop : public VSTGUI::X11::IRunLoop,
                    public VSTGUI::AtomicReferenceCounted
{
public:
	using Clock = std::chrono::steady_clock;

	bool registerEventHandler (int fd, VSTGUI::X11::IEventHandler* handler) override;
	bool unregisterEventHandler (VSTGUI::X11::IEventHandler* handler) override;
	bool registerTimer (uint64_t interval, VSTGUI::X11::ITimerHandler* handler) override;
	bool unregisterTimer (VSTGUI::X11::ITimerHandler* handler) override;

	// Runs the handlers of readable descriptors and the due timers once; never waits.
	void service ();
	// Whether anything is registered (VSTGUI registers its connection while a frame is open).
	bool empty () const { return events.empty () && timers.empty (); }

	static constexpr std::chrono::milliseconds kQueuedEventsMs {100};

private:
	// A handler may unregister itself or others while service() runs: entries are shared, and
	// an unregistered one has its handler cleared before it leaves the list.
	struct EventEntry
	{
		int fd;
		VSTGUI::X11::IEventHandler* handler;
	};
	struct TimerEntry
	{
		Clock::duration interval;
		Clock::time_point due;
		VSTGUI::X11::ITimerHandler* handler;
	};

	std::vector<std::shared_ptr<EventEntry>> events;
	std::vector<std::shared_ptr<TimerEntry>> timers;
	Clock::time_point lastQueuedDispatch {};
};

} // namespace vamplet::lv2
