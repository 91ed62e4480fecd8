#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// A folder stands for the files directly in it whose names end in ".lic" (in any case; a
// "*.lic" search also finds "x.lice" by its short name), ordered by name ignoring case.
std::vector<std::wstring> LicenceFilesInOrder(std::vector<std::wstring> namesInFolder);

// One step of a run: a licence file, or a folder that held none.
struct LicenceItem {
  std::wstring path;
  bool emptyFolder = false;
};

// Said in the pane for a folder that holds no licence.
std::wstring NoLicenceInFolderText(std::wstring_view folder);

}  // namespace orv
