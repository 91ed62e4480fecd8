#pragma once
#include <string>
#include <vector>

#include "system/Environment.h"  // FullPathOf

#include "core/LicenceBatch.h"

namespace orv {

// In a 32-bit process on 64-bit Windows a path under %windir%\System32 as the one the 64-bit
// platform means, read through Sysnative (ThroughSysnative); anywhere else unchanged.
std::wstring NativePath(const std::wstring& path);

// This process's arguments, split as Windows programs split them.
std::vector<std::wstring> StartArguments();

// Each path as a run takes it (NativePath first, so its report goes where the licence is): one that is no
// plain full path (IsPlainFullPath) is marked refused and not touched; a folder gives its licence files in
// Explorer's order, or itself marked empty; anything else is taken as a licence file, existing or not.
std::vector<LicenceItem> ExpandLicencePaths(const std::vector<std::wstring>& paths);

}  // namespace orv
