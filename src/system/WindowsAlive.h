#pragma once
#include <windows.h>

#include <chrono>

namespace orv {

// Waits until `object` is signalled or `deadline` passes; returns whether it was signalled.
// Meanwhile this thread's windows stay alive without taking input, so the system never marks
// them "Not responding" and nothing re-enters the caller:
//   - messages sent to them (the system's WM_NULL probes, activation, WM_GETTEXT, a WM_CLOSE
//     sent from outside) are delivered, as every message retrieval delivers them;
//   - WM_PAINT is dispatched;
//   - keyboard (WM_KEYFIRST..WM_KEYLAST) and mouse input, client and non-client
//     (WM_MOUSEFIRST..WM_MOUSELAST, WM_NCMOUSEMOVE..WM_NCXBUTTONDBLCLK), is removed unhandled;
//   - every other posted message (WM_CLOSE, WM_TIMER, WM_QUIT, ...) stays queued for the
//     message loop.
// The wait cursor shows for as long as it waits.
bool WaitKeepingWindowsAlive(HANDLE object, std::chrono::steady_clock::time_point deadline);

}  // namespace orv
