#pragma once
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace orv {

// Sends the full paths to the running main window (RunningMainWindow) and lets it come to
// the front. False when it is gone
// or did not take them.
bool HandOver(HWND running, const std::vector<std::wstring>& fullPaths);

// What a WM_COPYDATA's data holds, when it is a well-formed hand-over.
std::optional<std::vector<std::wstring>> ReceiveHandOver(const COPYDATASTRUCT& data);

}  // namespace orv
