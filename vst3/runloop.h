// SPDX-License-Identifier: GPL-3.0-or-later
// The run loop VSTGUI's X11 frame takes in its frame configuration, over the host's
// Steinberg::Linux::IRunLoop: the file-descriptor handlers and timers VSTGUI registers are
// registered with the host, which calls them on its UI thread. The host's run loop is queried
// from the context given (the editor's plug frame); without one, every registration fails.
//
// xcb reads every event that arrives while it waits for a reply into its own queue, and such
// events no longer make the connection's descriptor readable: a host loop that polls the
// descriptor would not call VSTGUI for them until something else arrives (a frame waiting for
// its own property change to map itself would stay unmapped). So a timer the adapter forwards
// first lets the event handlers take what is queued, at most once every kQueuedEventsMs: VSTGUI
// answers each such call with a round trip to the X server (a sync), and its redraw timer fires
// every 16 ms, so doing it on every timer cost an idle window some 60 round trips a second.
#pragma once

#include "base/source/fobject.h"
#include "pluginterfaces/gui/iplugview.h"
#include "vstgui/lib/platform/platform_x11.h"

#include <chrono>
#include <vector>

namespace Steinberg {
namespace Vst {

class RunLoop : public VSTGUI::X11::IRunLoop,
                public VSTGUI::AtomicReferenceCounted
{
public:
	explicit RunLoop (FUnknown* context);
	~RunLoop () noexcept override;

	bool registerEventHandler (int fd, VSTGUI::X11::IEventHandler* handler) override;
	bool unregisterEventHandler (VSTGUI::X11::IEventHandler* handler) override;
	bool registerTimer (uint64_t interval, VSTGUI::X11::ITimerHandler* handler) override;
	bool unregisterTimer (VSTGUI::X11::ITimerHandler* handler) override;

	// The shortest time between two reads of the events xcb has queued.
	static constexpr std::chrono::milliseconds kQueuedEventsMs {100};

private:
	struct EventHandler;
	struct TimerHandler;

	// Lets every registered event handler read what its connection has queued, unless that was
	// done less than kQueuedEventsMs ago.
	void dispatchQueuedEvents ();
	std::chrono::steady_clock::time_point lastQueuedDispatch {};
	bool dispatchedQueued = false;

	FUnknownPtr<Linux::IRunLoop> runLoop;
	std::vector<IPtr<EventHandler>> eventHandlers;
	std::vector<IPtr<TimerHandler>> timerHandlers;
};

} // namespace Vst
} // namespace Steinberg
