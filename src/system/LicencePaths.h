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
// Explorer's order, or itself marked empty, or, when it cannot be listed, is named unreadable with the
// system's reason (as this computer's folders are); anything else is taken as a licence file, existing or
// not.
RunItems ExpandLicencePaths(const std::vector<std::wstring>& paths);

// "FindLicenses": this computer's licences (FindThisComputersLicences) as a run takes them, each
// marked as found in a place of this computer.
RunItems ThisComputersLicenceItems();

}  // namespace orv
