#pragma once
#include <windows.h>

#include "system/Handle.h"

namespace orv {

// What the instance that runs in this logon says to a second start, through two named events
// of the logon that it creates at its start and keeps open:
//   ready      its main window takes hand-overs now (set once, before its message loop);
//   no window  none will come: it is a /report run, or a start-up error box holds it.
// The first instance owns the instance mutex (IsAlreadyRunning), so its end shows too.
class InstanceAnnouncer {
 public:
  InstanceAnnouncer();
  void WindowReady() const { SetEvent(ready_.Get()); }
  void NoWindow() const { SetEvent(noWindow_.Get()); }

 private:
  Handle ready_, noWindow_;
};

// Whether an instance runs in this logon already; if not, this one is it from now on, until
// the process ends.
bool IsAlreadyRunning();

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

}  // namespace orv
