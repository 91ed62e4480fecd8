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

// One step of a run: a licence file, a folder that held none, or a path refused unopened.
struct LicenceItem {
  std::wstring path;
  bool emptyFolder = false;
  bool refused = false;  // not a plain full path (IsPlainFullPath): never touched
  bool IsLicence() const { return !emptyFolder && !refused; }
};

// Said for a path that is refused unopened.
std::wstring RefusedPathText(std::wstring_view path);

// What one licence of a run of several gave: its PIN and number, or nothing when the tools
// could not read it (or its report could not be saved), with the reason when it is not the
// tools'.
struct BatchEntry {
  std::wstring fileName;
  std::optional<LicenseName> decoded;
  std::wstring failure = {};
};

// The failure of a licence whose report files were both written by earlier licences of the run.
std::wstring ReportNamesTakenText(std::wstring_view firstName, std::wstring_view secondName);

// The overview after several licences: a heading and one line per licence.
std::wstring OverviewLine(const BatchEntry& entry);
std::wstring OverviewText(const std::vector<BatchEntry>& entries);

// Said in the pane for a folder that holds no licence.
std::wstring NoLicenceInFolderText(std::wstring_view folder);

}  // namespace orv
