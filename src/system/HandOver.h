#pragma once
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace orv {

// What the instance that runs in this logon says to a second start, through two named events
// of the logon that it creates at its start and keeps open:
//   ready      its main window takes hand-overs now (set once, before its message loop);
//   no window  none will come: it is a /report run, or a start-up error box holds it.
// The first instance owns the "Proj" mutex (IsAlreadyRunning), so its end shows too.
class InstanceAnnouncer {
 public:
  InstanceAnnouncer();
  ~InstanceAnnouncer();
  InstanceAnnouncer(const InstanceAnnouncer&) = delete;
  InstanceAnnouncer& operator=(const InstanceAnnouncer&) = delete;
  void WindowReady() const { SetEvent(ready_); }
  void NoWindow() const { SetEvent(noWindow_); }

 private:
  HANDLE ready_, noWindow_;
};

enum class RunningInstance {
  Ready,     // its main window takes hand-overs
  NoWindow,  // no window will come
  Gone,      // it ended before its window came
  Silent,    // nothing within the time limit
};

// Waits, at most `limit` (deployment comes before the window), for what the running
// instance says.
RunningInstance WaitForRunningInstance(DWORD limit = 120000);

// The main window of the instance that runs in this logon, once it said it is ready.
HWND RunningMainWindow();

// Sends the full paths to that window and lets it come to the front. False when it is gone
// or did not take them.
bool HandOver(HWND running, const std::vector<std::wstring>& fullPaths);

// What a WM_COPYDATA's lParam holds, when it is a well-formed hand-over.
std::optional<std::vector<std::wstring>> ReceiveHandOver(LPARAM copyData);

// Restored if minimized, and in front.
void BringToFront(HWND window);

// The files of a WM_DROPFILES, after which the drop's memory is released.
std::vector<std::wstring> TakeDroppedFiles(HDROP drop);

}  // namespace orv
