#pragma once
#include <string>
#include <vector>

#include "core/LicenceBatch.h"

namespace orv {

// This process's arguments, split as Windows programs split them.
std::vector<std::wstring> StartArguments();

// A path made full against the current directory, as the system does it.
std::wstring FullPathOf(const std::wstring& path);

// Each path as a run takes it: a folder gives its licence files in name order, or itself
// marked empty; anything else is taken as a licence file, existing or not.
std::vector<LicenceItem> ExpandLicencePaths(const std::vector<std::wstring>& paths);

}  // namespace orv
