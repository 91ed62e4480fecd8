#include "system/LicencePaths.h"

#include <windows.h>

#include "core/CommandLine.h"
#include "core/HandOver.h"
#include "core/Paths.h"
#include "system/Attributes.h"
#include "system/FaultHook.h"
#include "system/ThisComputer.h"
#include "system/Win32Error.h"

namespace orv {
namespace {

// A folder named on the way in, listed as this computer's folders are. Wine lets root list any
// folder: there the fault test program stands for one that may not be listed, by leaving
// ERROR_ACCESS_DENIED as the last error at the point "list <folder's name>".
FolderListing ListNamedFolder(const std::wstring& folder) {
  SetLastError(ERROR_SUCCESS);
  LowerFaultPoint((L"list " + FileNameOf(folder)).c_str());
  if (GetLastError() == ERROR_ACCESS_DENIED)
    return {FolderListing::State::Unreadable, {}, SystemErrorMessage(ERROR_ACCESS_DENIED) + L"."};
  return ListFolderFiles(folder);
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

RunItems ExpandLicencePaths(const std::vector<std::wstring>& paths) {
  RunItems run;
  for (const std::wstring& given : paths) {
    const std::wstring path = NativePath(given);
    // Device and pipe paths, wildcards, streams: refused before anything is opened.
    if (!IsPlainFullPath(path)) {
      run.items.push_back({path, false, true});
      continue;
    }
    if (!IsFolder(path)) {
      run.items.push_back({path});
      continue;
    }
    // Never taken for an empty folder: the overview names it with the reason.
    const FolderListing listing = ListNamedFolder(path);
    if (listing.state == FolderListing::State::Unreadable) {
      run.unreadable.push_back({path, listing.reason});
      continue;
    }
    const std::vector<std::wstring> licences = LicenceFileNamesAsExplorer(listing.names);
    if (licences.empty()) run.items.push_back({path, true});
    // A listed name that is a device's is refused as a given one is: opened, it would be the device.
    for (const std::wstring& name : licences)
      run.items.push_back({WithTrailingBackslash(path) + name, false, IsDeviceName(name)});
  }
  return run;
}

RunItems ThisComputersLicenceItems() {
  const FoundLicences found = FindThisComputersLicences();
  RunItems run{{}, found.unreadable};
  for (const std::wstring& path : found.paths)
    run.items.push_back(
        {.path = path, .refused = IsDeviceName(FileNameOf(path)), .thisComputersPlace = true});
  return run;
}

}  // namespace orv
