#pragma once
#include <string>
#include <string_view>

namespace orv {

// Whether an item path handed over by the archive library stays inside the folder it is
// extracted into: not empty, relative (no leading "\" or "/", so no UNC or device prefix), no
// colon (drive or stream), and no part that Windows could read as "..". The library passes
// the paths stored in the archive on unchecked.
bool IsContainedItemPath(std::wstring_view itemPath);

// The item path with "\" between its levels.
std::wstring WindowsItemPath(std::wstring_view itemPath);

}  // namespace orv
