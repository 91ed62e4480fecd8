#include "system/LicencePaths.h"

#include <windows.h>

#include "core/CommandLine.h"
#include "core/HandOver.h"
#include "core/Paths.h"
#include "system/FolderEntries.h"
#include "system/ThisComputer.h"

namespace orv {
namespace {

std::vector<std::wstring> FileNamesIn(const std::wstring& folder) {
  std::vector<std::wstring> names;
  for (const FolderEntry& entry : ListFolder(folder).entries)
    if (!entry.IsFolder()) names.push_back(entry.name);
  return names;
}

}  // namespace

std::wstring NativePath(const std::wstring& path) {
  static const std::wstring windowsFolder = [] {
    BOOL wow64 = FALSE;
    if (!IsWow64Process(GetCurrentProcess(), &wow64) || !wow64) return std::wstring();
    wchar_t folder[MAX_PATH] = L"";
    // The system's own: GetWindowsDirectoryW gives a terminal server user a folder of his own.
    const UINT length = GetSystemWindowsDirectoryW(folder, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(folder, length) : std::wstring();
  }();
  return ThroughSysnative(path, windowsFolder);
}

std::vector<std::wstring> StartArguments() { return CommandLineArguments(GetCommandLineW()); }

std::vector<LicenceItem> ExpandLicencePaths(const std::vector<std::wstring>& paths) {
  std::vector<LicenceItem> items;
  for (const std::wstring& given : paths) {
    const std::wstring path = NativePath(given);
    // Device and pipe paths, wildcards, streams: refused before anything is opened.
    if (!IsPlainFullPath(path)) {
      items.push_back({path, false, true});
      continue;
    }
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      items.push_back({path});
      continue;
    }
    const std::vector<std::wstring> licences = LicenceFileNamesAsExplorer(FileNamesIn(path));
    if (licences.empty()) items.push_back({path, true});
    for (const std::wstring& name : licences) items.push_back({WithTrailingBackslash(path) + name});
  }
  return items;
}

}  // namespace orv
