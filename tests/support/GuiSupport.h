#pragma once
// Shared support of the in-process window tests.
#include <windows.h>

#include <functional>
#include <string>
#include <thread>

#include "Driver.h"
#include "TestSupport.h"

namespace orv::test {

// The framework initialised once for the test process, on a Wine virtual desktop: there a
// window goes at once, where an X window without a window manager takes two seconds.
void InitializeOnce();

// Runs `answer` on a second thread while this one goes on (typically into a modal loop);
// joined when the object goes.
class Helper {
 public:
  explicit Helper(std::function<void()> answer)
      : thread_([desktop = GetThreadDesktop(GetCurrentThreadId()), answer = std::move(answer)] {
          SetThreadDesktop(desktop);  // to see this thread's windows
          answer();
        }) {}
  ~Helper() { thread_.join(); }

 private:
  std::thread thread_;
};

// Dispatches this thread's messages until `condition` holds or the limit passes.
bool PumpUntil(const std::function<bool()>& condition, e2e::Millis limit = std::chrono::seconds(5));

}  // namespace orv::test
