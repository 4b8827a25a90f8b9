// SPDX-License-Identifier: GPL-3.0-or-later
#include "vst3/runloop.h"

#include <algorithm>

namespace Steinberg {
namespace Vst {

// The host-side handler objects: each forwards the host's call to the VSTGUI handler it wraps.
struct RunLoop::EventHandler : public Linux::IEventHandler,
                               public FObject
{
	explicit EventHandler (VSTGUI::X11::IEventHandler* handler) : handler (handler) {}
	void PLUGIN_API onFDIsSet (Linux::FileDescriptor) override
	{
		if (handler)
			handler->onEvent ();
	}

	VSTGUI::X11::IEventHandler* handler;

	DELEGATE_REFCOUNT (FObject)
	DEFINE_INTERFACES
	DEF_INTERFACE (Linux::IEventHandler)
	END_DEFINE_INTERFACES (FObject)
};

struct RunLoop::TimerHandler : public Linux::ITimerHandler,
                               public FObject
{
	TimerHandler (VSTGUI::X11::ITimerHandler* handler, RunLoop* owner) : handler (handler), owner (owner)
	{
	}
	void PLUGIN_API onTimer () override
	{
		// What runs here may unregister this timer or end the adapter: both clear the fields.
		IPtr<TimerHandler> self (this);
		if (owner)
			owner->dispatchQueuedEvents ();
		if (handler)
			handler->onTimer ();
	}

	VSTGUI::X11::ITimerHandler* handler;
	RunLoop* owner; // null once the adapter is gone

	DELEGATE_REFCOUNT (FObject)
	DEFINE_INTERFACES
	DEF_INTERFACE (Linux::ITimerHandler)
	END_DEFINE_INTERFACES (FObject)
};

RunLoop::RunLoop (FUnknown* context) : runLoop (context)
{
}

RunLoop::~RunLoop () noexcept
{
	// Whatever VSTGUI left registered must not outlive the adapter in the host's loop.
	for (auto& h : timerHandlers)
	{
		h->owner = nullptr;
		h->handler = nullptr;
	}
	for (auto& h : eventHandlers)
		h->handler = nullptr;
	if (!runLoop)
		return;
	for (auto& h : eventHandlers)
		runLoop->unregisterEventHandler (h);
	for (auto& h : timerHandlers)
		runLoop->unregisterTimer (h);
}

void RunLoop::dispatchQueuedEvents ()
{
	const auto now = std::chrono::steady_clock::now ();
	if (dispatchedQueued && now - lastQueuedDispatch < kQueuedEventsMs)
		return;
	dispatchedQueued = true;
	lastQueuedDispatch = now;
	// A handler may unregister itself or others: each is asked while it is still registered.
	for (auto h : std::vector<IPtr<EventHandler>> (eventHandlers))
		if (h->handler)
			h->handler->onEvent ();
}

bool RunLoop::registerEventHandler (int fd, VSTGUI::X11::IEventHandler* handler)
{
	if (!runLoop || !handler)
		return false;
	auto wrapper = owned (new EventHandler (handler));
	if (runLoop->registerEventHandler (wrapper, fd) != kResultTrue)
		return false;
	eventHandlers.push_back (wrapper);
	return true;
}

bool RunLoop::unregisterEventHandler (VSTGUI::X11::IEventHandler* handler)
{
	if (!runLoop)
		return false;
	auto it = std::find_if (eventHandlers.begin (), eventHandlers.end (),
	                        [&] (const auto& h) { return h->handler == handler; });
	if (it == eventHandlers.end ())
		return false;
	(*it)->handler = nullptr;
	runLoop->unregisterEventHandler (*it);
	eventHandlers.erase (it);
	return true;
}

bool RunLoop::registerTimer (uint64_t interval, VSTGUI::X11::ITimerHandler* handler)
{
	if (!runLoop || !handler)
		return false;
	auto wrapper = owned (new TimerHandler (handler, this));
	if (runLoop->registerTimer (wrapper, interval) != kResultTrue)
		return false;
	timerHandlers.push_back (wrapper);
	return true;
}

bool RunLoop::unregisterTimer (VSTGUI::X11::ITimerHandler* handler)
{
	if (!runLoop)
		return false;
	auto it = std::find_if (timerHandlers.begin (), timerHandlers.end (),
	                        [&] (const auto& h) { return h->handler == handler; });
	if (it == timerHandlers.end ())
		return false;
	(*it)->handler = nullptr;
	(*it)->owner = nullptr;
	runLoop->unregisterTimer (*it);
	timerHandlers.erase (it);
	return true;
}

} // namespace Vst
} // namespace Steinberg
