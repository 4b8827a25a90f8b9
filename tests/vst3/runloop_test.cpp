// SPDX-License-Identifier: GPL-3.0-or-later
// The run-loop adapter between VSTGUI's X11 frame and the host's run loop.
#include "vst3/runloop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <algorithm>
#include <utility>
#include <vector>

using namespace Steinberg;

namespace {

// A host run loop that records what is registered; the test fires the handlers itself.
class HostRunLoop : public Linux::IRunLoop,
                    public FObject
{
public:
	tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler,
	                                         Linux::FileDescriptor fd) override
	{
		events.emplace_back (handler, fd);
		return kResultTrue;
	}
	tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
	{
		return erase (events, handler);
	}
	tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler,
	                                  Linux::TimerInterval milliseconds) override
	{
		timers.emplace_back (handler, milliseconds);
		return kResultTrue;
	}
	tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
	{
		return erase (timers, handler);
	}

	std::vector<std::pair<Linux::IEventHandler*, Linux::FileDescriptor>> events;
	std::vector<std::pair<Linux::ITimerHandler*, Linux::TimerInterval>> timers;

	DELEGATE_REFCOUNT (FObject)
	DEFINE_INTERFACES
	DEF_INTERFACE (Linux::IRunLoop)
	END_DEFINE_INTERFACES (FObject)

private:
	template <typename List, typename Handler>
	static tresult erase (List& list, Handler* handler)
	{
		auto it = std::find_if (list.begin (), list.end (),
		                        [&] (const auto& e) { return e.first == handler; });
		if (it == list.end ())
			return kResultFalse;
		list.erase (it);
		return kResultTrue;
	}
};

struct Counter : VSTGUI::X11::IEventHandler,
                 VSTGUI::X11::ITimerHandler
{
	int events = 0;
	int timers = 0;
	void onEvent () override { ++events; }
	void onTimer () override { ++timers; }
};

TEST (RunLoop, ForwardsHandlersAndTimersToTheHostLoopAndUnregistersThemAtTheEnd)
{
	auto host = owned (new HostRunLoop);
	Counter counter;
	{
		auto loop = VSTGUI::makeOwned<Vst::RunLoop> (static_cast<Linux::IRunLoop*> (host));
		EXPECT_TRUE (loop->registerEventHandler (7, &counter));
		EXPECT_TRUE (loop->registerTimer (16, &counter));
		ASSERT_EQ (host->events.size (), 1u);
		ASSERT_EQ (host->timers.size (), 1u);
		EXPECT_EQ (host->events[0].second, 7);
		EXPECT_EQ (host->timers[0].second, 16u);

		host->events[0].first->onFDIsSet (7);
		EXPECT_EQ (counter.events, 1);
		// A timer first lets the event handler read what its connection has queued, at most once
		// in the adapter's interval (each such read is a round trip to the X server).
		host->timers[0].first->onTimer ();
		host->timers[0].first->onTimer ();
		EXPECT_EQ (counter.events, 2);
		EXPECT_EQ (counter.timers, 2);
		std::this_thread::sleep_for (Vst::RunLoop::kQueuedEventsMs + std::chrono::milliseconds (5));
		host->timers[0].first->onTimer ();
		EXPECT_EQ (counter.events, 3);
		EXPECT_EQ (counter.timers, 3);

		EXPECT_TRUE (loop->unregisterTimer (&counter));
		EXPECT_TRUE (host->timers.empty ());
		EXPECT_FALSE (loop->unregisterTimer (&counter)) << "already gone";
	}
	// The adapter went with its event handler still registered: the host no longer holds it.
	EXPECT_TRUE (host->events.empty ());
}

// A handler that ends its own registration (or the adapter) from inside its callback, as a
// closing frame does.
struct Unregistering : VSTGUI::X11::IEventHandler,
                       VSTGUI::X11::ITimerHandler
{
	VSTGUI::SharedPointer<Vst::RunLoop> loop;
	int events = 0, timers = 0;
	void onEvent () override
	{
		++events;
		loop->unregisterTimer (this);
	}
	void onTimer () override { ++timers; }
};

TEST (RunLoop, TimerUnregisteredByAnEventIsNotCalled)
{
	auto host = owned (new HostRunLoop);
	Unregistering handler;
	handler.loop = VSTGUI::makeOwned<Vst::RunLoop> (static_cast<Linux::IRunLoop*> (host));
	handler.loop->registerEventHandler (5, &handler);
	handler.loop->registerTimer (100, &handler);
	IPtr<Linux::ITimerHandler> timer (host->timers[0].first);
	// The queued event ends the timer: its callback is not made, and later calls are harmless.
	timer->onTimer ();
	EXPECT_EQ (handler.events, 1);
	EXPECT_EQ (handler.timers, 0);
	EXPECT_TRUE (host->timers.empty ());
	handler.loop = nullptr;
	timer->onTimer ();
	EXPECT_EQ (handler.timers, 0);
}

TEST (RunLoop, WithoutAHostLoopEveryRegistrationFails)
{
	Counter counter;
	auto plainObject = owned (new FObject);
	for (FUnknown* context : {static_cast<FUnknown*> (nullptr), plainObject->unknownCast ()})
	{
		auto loop = VSTGUI::makeOwned<Vst::RunLoop> (context);
		EXPECT_FALSE (loop->registerEventHandler (3, &counter));
		EXPECT_FALSE (loop->registerTimer (10, &counter));
		EXPECT_FALSE (loop->unregisterEventHandler (&counter));
		EXPECT_FALSE (loop->unregisterTimer (&counter));
	}
}

} // namespace
