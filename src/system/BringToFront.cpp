/*
 * Restores a minimized window, then asks for the foreground.
 */
#include "system/BringToFront.h"

namespace orv {

void BringToFront(HWND window) {
  if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
  SetForegroundWindow(window);
}

}  // namespace orv
