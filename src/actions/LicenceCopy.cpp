#include "actions/LicenceCopy.h"

#include <windows.h>

#include "core/Paths.h"
#include "system/Folders.h"
#include "system/ToolsFolder.h"

namespace orv {
namespace {

// The tool folders stay; any file at the top is a leftover.
void DeleteFilesAtTop(const std::wstring& folder) {
  WIN32_FIND_DATAW entry;
  const HANDLE find = FindFirstFileW((folder + L"*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteTree(folder + entry.cFileName);
  } while (FindNextFileW(find, &entry));
  FindClose(find);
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

LicenceCopy::LicenceCopy(const std::wstring& licencePath, const std::wstring& workingFolder)
    : path_(workingFolder + CopyName(licencePath)) {
  DeleteFilesAtTop(workingFolder);
  made_ = CopyFileW(licencePath.c_str(), path_.c_str(), FALSE) != FALSE;
  // A read-only licence gives a read-only copy, which could not be deleted afterwards.
  if (made_) SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
}

LicenceCopy::~LicenceCopy() { DeleteTree(path_); }

}  // namespace orv
