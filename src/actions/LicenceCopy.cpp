#include "actions/LicenceCopy.h"

#include <windows.h>

#include "core/Paths.h"
#include "core/Text.h"
#include "system/AnsiPaths.h"
#include "system/Attributes.h"
#include "system/FolderEntries.h"
#include "system/Folders.h"

namespace orv {
namespace {

bool IsToolFolder(const FolderEntry& entry) {
  if (!entry.IsFolder()) return false;
  for (const std::wstring_view tools : kToolFolderNames)
    if (SameFileName(entry.name, tools)) return true;
  return false;
}

// The files at the top of the folder (folders other than the tools' count as files too:
// the tools may take anything there for a licence). `keep` is left, everything else goes;
// returns whether nothing but `keep` is left.
bool LeaveOnly(const std::wstring& folder, const std::wstring& keep) {
  bool alone = true;
  for (int pass = 0; pass < 2; ++pass) {
    alone = true;
    const FolderEntries found = FindEntries(folder + L"*");
    if (found.error != ERROR_SUCCESS) return false;
    for (const FolderEntry& entry : found.entries) {
      if (IsToolFolder(entry) || SameFileName(entry.name, keep)) continue;
      alone = false;
      if (pass == 0) DeleteTree(folder + entry.name);
    }
    if (alone) return true;
  }
  return alone;
}

// The copy's name as the tools can read it: the licence's own name, else its short name,
// else the own name with "_" for what the ANSI code page cannot write.
std::wstring CopyName(const std::wstring& licencePath) {
  std::wstring name = FileNameOf(licencePath);
  if (FitsAnsi(name)) return name;
  if (const std::wstring shortPath = AnsiPath(licencePath); !shortPath.empty()) return FileNameOf(shortPath);
  for (wchar_t& c : name)
    if (!FitsAnsi(std::wstring_view(&c, 1))) c = L'_';
  return name;
}

}  // namespace

LicenceCopy::LicenceCopy(const std::wstring& licencePath, const std::wstring& workingFolder) {
  if (!IsLicenceCopyName(FileNameOf(licencePath)) || !IsFile(licencePath)) return;
  const std::wstring name = CopyName(licencePath);
  if (!IsLicenceCopyName(name)) return;
  path_ = workingFolder + name;
  LeaveOnly(workingFolder, L"");
  created_ = CopyFileW(licencePath.c_str(), path_.c_str(), FALSE) != FALSE;
  if (!created_) return;
  // A read-only licence gives a read-only copy, which could not be deleted afterwards.
  SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
  alone_ = LeaveOnly(workingFolder, name);
}

LicenceCopy::~LicenceCopy() {
  if (created_) DeleteTree(path_);
}

}  // namespace orv
