#pragma once
#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

namespace orv {

// The files of a WM_DROPFILES, after which the drop's memory is released.
std::vector<std::wstring> TakeDroppedFiles(HDROP drop);

}  // namespace orv
