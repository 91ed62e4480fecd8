/*
 * Creates missing folder levels, picks unused names and deletes trees. Deletion is a mutual
 * recursion: DeleteTree handles one entry and calls DeleteContent for a real folder, which calls
 * DeleteTree for each entry inside.
 */
#include "system/Folders.h"

#include <shlwapi.h>

#include <vector>

#include "core/Paths.h"
#include "system/Attributes.h"
#include "system/Creation.h"
#include "system/FolderEntries.h"
#include "system/Handle.h"

namespace orv {
namespace {

// Normal attributes for the entry itself: opened without following a link, so a link's
// target keeps its attributes.
void ResetAttributes(const std::wstring& path, DWORD attributes) {
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    return;
  }
  // Opening a folder needs FILE_FLAG_BACKUP_SEMANTICS, and the reparse flag opens the link instead
  // of its target.
  const Handle link(CreateFileW(
      path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!link) return;
  // The times stay zero, which tells the file system to leave them unchanged.
  FILE_BASIC_INFO info{};
  info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  SetFileInformationByHandle(link.Get(), FileBasicInfo, &info, sizeof info);
}

// How much of the path is its root ("C:\", "\\server\share\"); 0 for a path without one.
size_t RootLength(const std::wstring& path) {
  // For "C:\Temp" the pointer lands after "C:\", giving 3.
  const wchar_t* below = PathSkipRootW(path.c_str());
  return below ? static_cast<size_t>(below - path.c_str()) : 0;
}

// The level above; empty for a level without a "\".
std::wstring LevelAbove(const std::wstring& level) {
  const size_t at = level.find_last_of(L'\\');
  return at == std::wstring::npos ? std::wstring() : level.substr(0, at);
}

void DeleteContent(const std::wstring& folder) {
  for (const FolderEntry& entry : ListFolder(folder).entries)
    DeleteTree(WithTrailingBackslash(folder) + entry.name);
}

}  // namespace

int CreateFolders(const std::wstring& path, SECURITY_ATTRIBUTES* security, const std::wstring& highest) {
  const std::wstring top = WithoutTrailingBackslash(highest);
  std::vector<std::wstring> missing;
  // Climbs from the deepest level until one exists: for "C:\a\b\c" with only "C:\a" present,
  // `missing` holds "C:\a\b\c", then "C:\a\b".
  for (std::wstring level = WithoutTrailingBackslash(path);
       level.size() > RootLength(level) && !Exists(level); level = LevelAbove(level)) {
    // Compares lengths only, so `highest` must lie on `path` itself; when empty, it never stops
    // the climb.
    if (level.size() < top.size()) break;
    missing.push_back(level);
  }
  int made = 0;
  // Taken in reverse, since CreateDirectoryW makes just one level and needs its parent. A level
  // that fails is not counted.
  for (auto level = missing.rbegin(); level != missing.rend(); ++level)
    if (CreateFolderWith(*level, security)) ++made;
  return made;
}

std::wstring UnusedNameBeside(const std::wstring& path, const std::wstring& mark) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  wchar_t stamp[32];
  wsprintfW(stamp, L"%04u%02u%02u-%02u%02u%02u", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
            now.wSecond);
  const std::wstring base = path + mark + stamp;
  std::wstring name = base;
  // Counting starts at 2 because the name without a number is the first candidate.
  for (int n = 2; Exists(name); ++n) name = base + L"-" + std::to_wstring(n);
  return name;
}

void DeleteTree(const std::wstring& path) {
  const std::optional<DWORD> found = AttributesOf(path);  // a link reports itself
  if (!found) return;
  const DWORD attributes = *found;
  // Must come before deletion: Windows refuses to delete a read-only file.
  ResetAttributes(path, attributes);
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    DeleteFileW(path.c_str());
    return;
  }
  // A link to a folder is not entered, so its target's content survives; RemoveDirectoryW then
  // removes the link itself. A real folder must be emptied first, and stays if anything inside
  // could not be deleted.
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) DeleteContent(path);
  RemoveDirectoryW(path.c_str());
}

}  // namespace orv
