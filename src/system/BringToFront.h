#pragma once
#include <windows.h>

namespace orv {

// Restored if minimized, and in front.
void BringToFront(HWND window);

}  // namespace orv
