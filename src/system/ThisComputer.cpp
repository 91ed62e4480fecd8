/*
 * Turns the environment and the disk into this computer's licence files. The two folder functions
 * gather raw inputs (variables, installed versions, configuration texts), leave the choice of
 * places to LicenceFolders and FallbackLicenceFolders, and pass them SameFolderOnDisk to compare
 * paths. FindThisComputersLicences then lists the folders in the order given, turning to the
 * fallback ones only when the first set yields no licence.
 */
#include "system/ThisComputer.h"

#include <shlwapi.h>
#include <windows.h>

#include <algorithm>

#include "core/Error.h"
#include "core/LicenceBatch.h"
#include "core/LicencePlaces.h"
#include "core/Paths.h"
#include "system/Attributes.h"
#include "system/Encoding.h"
#include "system/Environment.h"
#include "system/FolderEntries.h"
#include "system/Handle.h"
#include "system/LicencePaths.h"
#include "system/Win32Error.h"

namespace orv {
namespace {

// A folder that is not there, or a path that is no folder, is simply not a place in use.
bool MeansMissing(DWORD code) {
  // An unreachable share and a drive without a medium count as missing too; a code not listed
  // here, such as ERROR_ACCESS_DENIED, makes the folder unreadable and gets reported.
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_NOT_READY:
      return true;
    default:
      return false;
  }
}

// Volume serial number and both halves of the file index: equal when two paths reach one object,
// for instance through a junction.
struct FileId {
  DWORD volume = 0, high = 0, low = 0;
  bool operator==(const FileId&) const = default;
};

// No access right is asked for and all sharing is allowed, so a folder in use elsewhere can still
// be identified. CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS. `id` is written
// only on success.
bool IdentityOf(const std::wstring& path, FileId& id) {
  const Handle handle(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool ok = GetFileInformationByHandle(handle.Get(), &info);
  if (ok) id = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
  return ok;
}

std::vector<std::wstring> SubfolderNames(const std::wstring& folder) {
  std::vector<std::wstring> names;
  for (const FolderEntry& entry : ListFolder(folder).entries)
    if (entry.IsFolder()) names.push_back(entry.name);
  return names;
}

std::optional<std::wstring> TextOf(const std::wstring& path) {
  if (!Exists(path)) return std::nullopt;
  try {
    return LoadTextFile(path);
  } catch (const Exception&) {
    return std::nullopt;  // an unreadable configuration names no place
  }
}

// A version folder whose conf.cfg is absent or unreadable is still listed, with no text.
ProgramFilesRoot InstalledVersions(const std::wstring& root) {
  ProgramFilesRoot found{root, {}};
  const std::wstring platform = WithTrailingBackslash(root) + L"1cv8";
  for (const std::wstring& name : SubfolderNames(platform)) {
    if (!IsVersionName(name)) continue;
    found.versions.push_back({name, TextOf(platform + L"\\" + name + L"\\bin\\conf\\conf.cfg")});
  }
  return found;
}

// A folder named in a configuration file may lie in System32 too.
std::vector<std::wstring> NativePaths(std::vector<std::wstring> folders) {
  for (std::wstring& folder : folders) folder = NativePath(folder);
  return folders;
}

// Appends a folder's licences; says whether it held any.
bool Collect(const std::wstring& folder, FoundLicences& found) {
  // An unreadable folder brings no names, so it is recorded but counts as holding no licence: the
  // fallback search can still follow.
  const FolderListing listing = ListFolderFiles(folder);
  if (listing.state == FolderListing::State::Unreadable) found.unreadable.push_back({folder, listing.reason});
  const std::vector<std::wstring> names = LicenceFileNamesAsExplorer(listing.names);
  for (const std::wstring& name : names) found.paths.push_back(WithTrailingBackslash(folder) + name);
  return !names.empty();
}

}  // namespace

FolderListing ListFolderFiles(const std::wstring& folder) {
  FolderListing listing;
  const FolderEntries found = ListFolder(folder);
  // After an error no names are returned, even if some entries were read. A missing folder keeps
  // the default state and an empty reason.
  if (found.error != ERROR_SUCCESS) {
    if (!MeansMissing(found.error))
      listing = {FolderListing::State::Unreadable, {}, SystemErrorMessage(found.error) + L"."};
    return listing;
  }
  listing.state = FolderListing::State::Listed;
  for (const FolderEntry& entry : found.entries)
    if (!entry.IsFolder()) listing.names.push_back(entry.name);
  return listing;
}

void SortAsExplorer(std::vector<std::wstring>& names) {
  std::stable_sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
    return StrCmpLogicalW(a.c_str(), b.c_str()) < 0;
  });
}

std::vector<std::wstring> LicenceFileNamesAsExplorer(std::vector<std::wstring> namesInFolder) {
  std::vector<std::wstring> names = LicenceFilesInOrder(std::move(namesInFolder));
  SortAsExplorer(names);  // stable: names Explorer takes as equal keep the case-blind order
  return names;
}

bool SameFolderOnDisk(const std::wstring& a, const std::wstring& b) {
  // The text comparison comes first: it also answers for folders that do not exist. After it both
  // paths must open, so two that fail never match through their equal zero ids.
  if (SameFolderPath(a, b)) return true;
  FileId ia, ib;
  return IdentityOf(a, ia) && IdentityOf(b, ib) && ia == ib;
}

std::vector<std::wstring> ThisComputersLicenceFolders() {
  LicencePlaceInputs in;
  // In a 32-bit process on 64-bit Windows, ProgramFiles names the x86 folder; ProgramW6432 gives
  // the 64-bit one.
  for (const std::wstring& root :
       ProgramFilesRoots(GetEnvironment(L"ProgramW6432"), GetEnvironment(L"ProgramFiles(x86)"),
                         GetEnvironment(L"ProgramFiles"), SameFolderOnDisk))
    in.roots.push_back(InstalledVersions(root));
  in.localAppData = NativePath(GetEnvironment(L"LOCALAPPDATA"));  // SYSTEM's lies in System32
  in.allUsersProfile = GetEnvironment(L"ALLUSERSPROFILE");
  in.programData = GetEnvironment(L"ProgramData");
  return NativePaths(LicenceFolders(in, SameFolderOnDisk));
}

std::vector<std::wstring> ThisComputersFallbackFolders() {
  const std::wstring appData = NativePath(GetEnvironment(L"APPDATA"));
  const std::optional<std::wstring> locationCfg =
      appData.empty() ? std::nullopt : TextOf(WithTrailingBackslash(appData) + L"1C\\1cv8\\location.cfg");
  return NativePaths(FallbackLicenceFolders(appData, locationCfg, SameFolderOnDisk));
}

FoundLicences FindThisComputersLicences() {
  FoundLicences found;
  bool any = false;
  // Unlike ||, |= always evaluates Collect, so the folders after the first one with a licence are
  // searched too.
  for (const std::wstring& folder : ThisComputersLicenceFolders()) any |= Collect(folder, found);
  if (!any)
    for (const std::wstring& folder : ThisComputersFallbackFolders()) Collect(folder, found);
  return found;
}

std::wstring ListSeparator() {
  wchar_t separator[8] = L"";
  // The count includes the closing null: ";" gives 2, an empty separator 1 and a failure 0, and
  // the last two end in the comma.
  const int n = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SLIST, separator, 8);
  return n > 1 ? std::wstring(separator) : L",";
}

std::wstring ComputerName() {
  if (std::wstring name = GetEnvironment(L"COMPUTERNAME"); !name.empty()) return name;
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = L"";
  // Goes in as the buffer's size with the closing null, comes back as the name's length without
  // it.
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  return GetComputerNameW(name, &size) ? std::wstring(name, size) : L"";
}

}  // namespace orv
