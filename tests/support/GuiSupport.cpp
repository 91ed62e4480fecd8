/*
 * Sets up the application once for the in-process window tests and lets them wait for a condition
 * while messages still flow.
 */
#include "GuiSupport.h"

#include "gui/Application.h"

namespace orv::test {

void InitializeOnce() {
  static const bool done = [] {
    e2e::BeDpiAware();
    e2e::UseVirtualDesktop(L"orvandel-gui-tests", 1024, 768);
    App().Initialize();
    return true;
  }();
  (void)done;
}

bool PumpUntil(const std::function<bool()>& condition, e2e::Millis limit) {
  return e2e::WaitUntil(
      [&] {
        // Messages go first, so the condition sees their effect.
        App().ProcessMessages();
        return condition();
      },
      limit);
}

}  // namespace orv::test
