#pragma once
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace orv {

// The main window of the instance that runs in this logon, waiting while it starts up
// (deployment comes before it); nullptr when none appears in time.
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
