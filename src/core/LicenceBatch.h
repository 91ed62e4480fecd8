#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "core/RunOverview.h"

namespace orv {

// A folder stands for the files directly in it whose names end in ".lic" (in any case; a
// "*.lic" search also finds "x.lice" by its short name), ordered by name ignoring case.
std::vector<std::wstring> LicenceFilesInOrder(std::vector<std::wstring> namesInFolder);

// One step of a run: a licence file, a folder that held none, or a path refused unopened.
struct LicenceItem {
  std::wstring path;
  bool emptyFolder = false;
  bool refused = false;  // not a plain full path (IsPlainFullPath): never touched
  // Found in a place of this computer, where other users may create folders and links: its
  // report is auto-saved only where none of them steers the write (HeldSavePlace).
  bool thisComputersPlace = false;
  bool IsLicence() const { return !emptyFolder && !refused; }
};

// The steps of one run as its way in gave them, and the folders named on the way that could
// not be listed (the overview names them with the reason). The same for every front end.
struct RunItems {
  std::vector<LicenceItem> items;
  std::vector<UnreadableFolder> unreadable;
};

// Whether any step is a licence for the tools (a missing file too: they find it unreadable).
bool HoldsLicence(const std::vector<LicenceItem>& items);

// Said for a path that is refused unopened.
std::wstring RefusedPathText(std::wstring_view path);

// Why a licence's report was not saved when its report files were both written by earlier
// licences of the run.
std::wstring ReportNamesTakenText(std::wstring_view firstName, std::wstring_view secondName);

// Said in the pane for a folder that holds no licence.
std::wstring NoLicenceInFolderText(std::wstring_view folder);

}  // namespace orv
