// SPDX-License-Identifier: GPL-3.0-or-later
// The host's Linux run loop: timers on the loop's clock, handlers on readable descriptors,
// references held while registered, and handlers that unregister from inside a callback.
#include "host/runloop.h"

#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

using namespace Steinberg;
using vamplet::host::RunLoop;

namespace {

// A handler of either kind that counts its calls, runs an optional action inside the callback
// and reports its own destruction.
class Probe : public Linux::IEventHandler,
              public Linux::ITimerHandler,
              public FObject
{
public:
	explicit Probe (bool* destroyed = nullptr) : destroyed (destroyed) {}
	~Probe () override
	{
		if (destroyed)
			*destroyed = true;
	}
	void PLUGIN_API onFDIsSet (Linux::FileDescriptor fd) override
	{
		++calls;
		lastFd = fd;
		if (action)
			action ();
		char byte;
		if (drain)
		{
			EXPECT_EQ (read (fd, &byte, 1), 1);
		}
		++returned; // reached after the action: the object is still alive
	}
	void PLUGIN_API onTimer () override
	{
		++calls;
		if (action)
			action ();
		++returned;
	}

	int calls = 0, returned = 0, lastFd = -1;
	bool drain = true;
	std::function<void ()> action;
	bool* destroyed;

	DELEGATE_REFCOUNT (FObject)
	DEFINE_INTERFACES
	DEF_INTERFACE (Linux::IEventHandler)
	DEF_INTERFACE (Linux::ITimerHandler)
	END_DEFINE_INTERFACES (FObject)
};

// A loop on a clock the test moves by hand.
struct ManualClock
{
	RunLoop::Clock::time_point now {};
	void at (int ms) { now = RunLoop::Clock::time_point {} + std::chrono::milliseconds (ms); }
};

struct Pipe
{
	int fds[2] = {-1, -1};
	Pipe () { EXPECT_EQ (pipe (fds), 0); }
	~Pipe ()
	{
		for (int fd : fds)
			if (fd >= 0)
				close (fd);
	}
	void write1 () { EXPECT_EQ (write (fds[1], "x", 1), 1); }
};

TEST (HostRunLoop, TimerFiresOncePerPeriodAndOnceWhenLate)
{
	ManualClock clock;
	auto loop = owned (new RunLoop ([&] { return clock.now; }));
	auto timer = owned (new Probe);
	ASSERT_EQ (loop->registerTimer (timer, 100), kResultTrue);

	// (time in ms, calls expected after a pass at that time)
	const std::pair<int, int> steps[] = {{0, 0},
	                                     {99, 0},
	                                     {100, 1},
	                                     {100, 1},
	                                     {199, 1},
	                                     {200, 2},
	                                     // late by 150 ms: one call, the next a period later
	                                     {450, 3},
	                                     {549, 3},
	                                     {550, 4}};
	for (const auto& [ms, calls] : steps)
	{
		clock.at (ms);
		loop->runOnce (0);
		EXPECT_EQ (timer->calls, calls) << "at " << ms << " ms";
	}

	ASSERT_EQ (loop->unregisterTimer (timer), kResultTrue);
	clock.at (10000);
	loop->runOnce (0);
	EXPECT_EQ (timer->calls, 4);
}

TEST (HostRunLoop, EventHandlerIsCalledOnlyWhileItsDescriptorIsReadable)
{
	auto loop = owned (new RunLoop);
	auto handler = owned (new Probe);
	Pipe p;
	ASSERT_EQ (loop->registerEventHandler (handler, p.fds[0]), kResultTrue);

	loop->runOnce (0);
	EXPECT_EQ (handler->calls, 0);
	p.write1 ();
	loop->runOnce (0);
	EXPECT_EQ (handler->calls, 1);
	EXPECT_EQ (handler->lastFd, p.fds[0]);
	loop->runOnce (0); // the handler read the byte
	EXPECT_EQ (handler->calls, 1);

	// A descriptor closed under its handler can never be ready again: the handler is dropped,
	// not called, and the loop does not spin on it.
	close (p.fds[0]);
	p.fds[0] = -1;
	loop->runOnce (0);
	EXPECT_EQ (handler->calls, 1);
	EXPECT_EQ (loop->eventHandlerCount (), 0u);
}

TEST (HostRunLoop, AfterATimerEveryEventHandlerMayEmptyWhatItQueued)
{
	// A toolkit's timer that waits for a reply on its display connection reads the events
	// before the reply into its own queue: the descriptor is then quiet, the events wait.
	ManualClock clock;
	auto loop = owned (new RunLoop ([&] { return clock.now; }));
	auto display = owned (new Probe), timer = owned (new Probe);
	Pipe p;
	display->drain = false;
	ASSERT_EQ (loop->registerEventHandler (display, p.fds[0]), kResultTrue);
	ASSERT_EQ (loop->registerTimer (timer, 10), kResultTrue);

	loop->runOnce (0);
	EXPECT_EQ (display->calls, 0) << "nothing ran, nothing to empty";
	clock.at (10);
	loop->runOnce (0);
	EXPECT_EQ (timer->calls, 1);
	EXPECT_EQ (display->calls, 1);

	// Readable and a timer in the same pass: one call, not two.
	p.write1 ();
	clock.at (20);
	loop->runOnce (0);
	EXPECT_EQ (display->calls, 2);

	loop->callEventHandlers ();
	EXPECT_EQ (display->calls, 3);
}

TEST (HostRunLoop, HandlerUnregisteredInsideACallbackIsNeverCalledAgain)
{
	ManualClock clock;
	auto loop = owned (new RunLoop ([&] { return clock.now; }));
	auto first = owned (new Probe), second = owned (new Probe), added = owned (new Probe);
	ASSERT_EQ (loop->registerTimer (first, 10), kResultTrue);
	ASSERT_EQ (loop->registerTimer (second, 10), kResultTrue);
	// The first timer removes itself and the second, which is due in the same pass, and adds
	// a third, which waits for the next pass.
	first->action = [&] {
		EXPECT_EQ (loop->unregisterTimer (first), kResultTrue);
		EXPECT_EQ (loop->unregisterTimer (second), kResultTrue);
		EXPECT_EQ (loop->registerTimer (added, 10), kResultTrue);
	};
	clock.at (10);
	loop->runOnce (0);
	EXPECT_EQ (first->calls, 1);
	EXPECT_EQ (second->calls, 0);
	EXPECT_EQ (added->calls, 0);

	clock.at (1000);
	loop->runOnce (0);
	EXPECT_EQ (first->calls, 1);
	EXPECT_EQ (second->calls, 0);
	EXPECT_EQ (added->calls, 1);
	EXPECT_EQ (loop->timerCount (), 1u);

	// An event handler of which the loop holds the only reference, unregistering itself:
	// it lives until its callback returns, then goes.
	bool destroyed = false;
	Pipe p;
	{
		auto self = owned (new Probe (&destroyed));
		ASSERT_EQ (loop->registerEventHandler (self, p.fds[0]), kResultTrue);
		Probe* raw = self;
		raw->action = [&loop, raw] { EXPECT_EQ (loop->unregisterEventHandler (raw), kResultTrue); };
		raw->drain = false;
	}
	EXPECT_FALSE (destroyed);
	p.write1 ();
	loop->runOnce (0);
	EXPECT_TRUE (destroyed);
	loop->runOnce (0); // the byte is still there; nobody is called
	EXPECT_EQ (loop->eventHandlerCount (), 0u);
}

TEST (HostRunLoop, HoldsAReferenceWhileRegisteredAndRefusesBadRegistrations)
{
	bool destroyed = false;
	Pipe p;
	auto loop = owned (new RunLoop);
	{
		auto handler = owned (new Probe (&destroyed));
		EXPECT_EQ (loop->registerEventHandler (handler, p.fds[0]), kResultTrue);
		EXPECT_EQ (loop->registerTimer (handler, 50), kResultTrue);
		EXPECT_EQ (handler->getRefCount (), 3u);

		EXPECT_EQ (loop->registerEventHandler (handler, p.fds[0]), kResultFalse);
		EXPECT_EQ (loop->registerTimer (handler, 20), kResultFalse);
		EXPECT_EQ (loop->registerEventHandler (nullptr, p.fds[0]), kInvalidArgument);
		EXPECT_EQ (loop->registerEventHandler (handler, -1), kInvalidArgument);
		EXPECT_EQ (loop->registerTimer (nullptr, 50), kInvalidArgument);
		EXPECT_EQ (loop->unregisterTimer (nullptr), kInvalidArgument);

		EXPECT_EQ (loop->unregisterTimer (handler), kResultTrue);
		EXPECT_EQ (loop->unregisterTimer (handler), kResultFalse);
		EXPECT_EQ (handler->getRefCount (), 2u);
	}
	// The loop's reference is the last; the loop's end releases it.
	EXPECT_FALSE (destroyed);
	loop = nullptr;
	EXPECT_TRUE (destroyed);
}

} // namespace
