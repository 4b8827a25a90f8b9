// SPDX-License-Identifier: GPL-3.0-or-later
// The host's Linux run loop, as a plug-in's editor finds it through its IPlugFrame: handlers on
// file descriptors and timers, all called on the thread that runs the loop (the host's UI
// thread) from one poll() at a time.
//
// The loop holds a reference to every registered handler until it is unregistered. A handler
// may unregister itself or any other handler, and register new ones, from inside its callback:
// an unregistered handler is never called again (not even later in the same pass), a handler
// registered during a pass is first called in the next one, and a handler whose last reference
// the loop held stays alive until its callback has returned.
#pragma once

#include "base/source/fobject.h"
#include "pluginterfaces/gui/iplugview.h"

#include <chrono>
#include <functional>
#include <map>
#include <vector>

namespace vamplet::host {

class RunLoop : public Steinberg::Linux::IRunLoop,
                public Steinberg::FObject
{
public:
	using Clock = std::chrono::steady_clock;
	// The time source of the timers; tests pass their own to step through time.
	explicit RunLoop (std::function<Clock::time_point ()> now = &Clock::now);
	~RunLoop () override;

	// Steinberg::Linux::IRunLoop. A null handler or a negative descriptor is kInvalidArgument;
	// a handler already registered for that descriptor, or a timer already registered, is
	// kResultFalse; unregistering what is not registered is kResultFalse. A timer interval of 0
	// is taken as 1 ms, so a timer can never starve the descriptors.
	Steinberg::tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler* handler,
	                                                    Steinberg::Linux::FileDescriptor fd) override;
	Steinberg::tresult PLUGIN_API
	    unregisterEventHandler (Steinberg::Linux::IEventHandler* handler) override;
	Steinberg::tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler* handler,
	                                             Steinberg::Linux::TimerInterval milliseconds) override;
	Steinberg::tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler* handler) override;

	// One pass: waits up to maxWaitMs (less when a timer falls due sooner; 0 only looks) for a
	// registered descriptor to become readable, calls the handlers of the readable ones, then
	// every timer that is due. A timer that fell behind fires once and is rescheduled one
	// period from now, so a stalled loop does not burst. When a timer fired, the event
	// handlers not yet called in the pass are called too (see callEventHandlers).
	void runOnce (int maxWaitMs);
	// Calls every event handler once, readable or not. A toolkit that waits for a reply on its
	// display connection reads the events that came before the reply into a queue of its own;
	// its descriptor then shows nothing although events wait, until the next one arrives. So
	// after plug-in code ran on this thread (a timer, a call into the view) its handlers get
	// the chance to empty that queue. Handlers must therefore not block when nothing is ready.
	void callEventHandlers ();
	// Passes until the predicate holds or the time is up; returns the predicate's last answer.
	bool runUntil (const std::function<bool ()>& done, std::chrono::milliseconds timeout);
	// Passes for the given time.
	void runFor (std::chrono::milliseconds duration);
	// Passes until quit() is called (from a callback).
	void run ();
	void quit () { quitting_ = true; }

	std::size_t eventHandlerCount () const;
	std::size_t timerCount () const;
	// How many times timers registered with this interval have fired, over the loop's life
	// (lets a caller count an editor's ticks without knowing its handler).
	std::size_t firings (Steinberg::Linux::TimerInterval milliseconds) const;

	DELEGATE_REFCOUNT (Steinberg::FObject)
	DEFINE_INTERFACES
	DEF_INTERFACE (Steinberg::Linux::IRunLoop)
	END_DEFINE_INTERFACES (Steinberg::FObject)

private:
	struct EventEntry
	{
		Steinberg::IPtr<Steinberg::Linux::IEventHandler> handler;
		int fd;
		bool live;
	};
	struct TimerEntry
	{
		Steinberg::IPtr<Steinberg::Linux::ITimerHandler> handler;
		Steinberg::Linux::TimerInterval interval;
		Clock::duration period;
		Clock::time_point due;
		bool live;
	};

	// Return whether any handler ran; `called` marks the event entries that did.
	void dispatchEvents (int waitMs, std::vector<bool>& called);
	bool dispatchTimers ();
	void callEventHandlers (const std::vector<bool>& skip);
	// Drops unregistered entries, outside any pass (a callback may run a nested pass).
	void compact ();

	std::function<Clock::time_point ()> now_;
	std::vector<EventEntry> events_;
	std::vector<TimerEntry> timers_;
	std::map<Steinberg::Linux::TimerInterval, std::size_t> firings_;
	int depth_ = 0;
	bool quitting_ = false;
};

} // namespace vamplet::host
