#include "system/WindowsAlive.h"

#include <algorithm>

namespace orv {
namespace {

// Even with nothing to wake it the thread looks at its queue this often: the system counts a
// thread that has not looked for five seconds as hung.
constexpr DWORD kLookEveryMs = 250;
// What wakes the wait: only what is handled or dropped below, so a message left queued
// cannot wake it again and again.
constexpr DWORD kWakeMask = QS_KEY | QS_MOUSEMOVE | QS_MOUSEBUTTON | QS_PAINT | QS_SENDMESSAGE;

void DropRange(UINT first, UINT last) {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, first, last, PM_REMOVE)) {
  }
}

void ServiceWindows(HCURSOR wait) {
  DropRange(WM_KEYFIRST, WM_KEYLAST);
  DropRange(WM_MOUSEFIRST, WM_MOUSELAST);
  DropRange(WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) DispatchMessageW(&msg);
  // Retrieving mouse input lets the windows set their own cursor.
  SetCursor(wait);
}

}  // namespace

bool WaitKeepingWindowsAlive(HANDLE object, std::chrono::steady_clock::time_point deadline) {
  const HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
  const HCURSOR before = SetCursor(wait);
  bool signalled = false;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    const DWORD ms = static_cast<DWORD>(std::clamp<long long>(left.count(), 0, kLookEveryMs));
    const DWORD woke = MsgWaitForMultipleObjects(1, &object, FALSE, ms, kWakeMask);
    if (woke == WAIT_OBJECT_0) {
      signalled = true;
      break;
    }
    if (woke == WAIT_FAILED || left.count() <= 0) break;
    ServiceWindows(wait);
  }
  SetCursor(before);
  return signalled;
}

}  // namespace orv
