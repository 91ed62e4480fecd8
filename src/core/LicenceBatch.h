#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ToolOutput.h"

namespace orv {

// A folder stands for the files directly in it whose names end in ".lic" (in any case; a
// "*.lic" search also finds "x.lice" by its short name), ordered by name ignoring case.
std::vector<std::wstring> LicenceFilesInOrder(std::vector<std::wstring> namesInFolder);

// One step of a run: a licence file, or a folder that held none.
struct LicenceItem {
  std::wstring path;
  bool emptyFolder = false;
};

// What one licence of a run of several gave: its PIN and number, or nothing when the tools
// could not read it (or its report could not be saved).
struct BatchEntry {
  std::wstring fileName;
  std::optional<LicenseName> decoded;
};

// The overview after several licences: a heading and one line per licence.
std::wstring OverviewLine(const BatchEntry& entry);
std::wstring OverviewText(const std::vector<BatchEntry>& entries);

// Said in the pane for a folder that holds no licence.
std::wstring NoLicenceInFolderText(std::wstring_view folder);

}  // namespace orv
