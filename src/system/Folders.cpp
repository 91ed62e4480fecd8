#include "system/Folders.h"

#include <windows.h>

#include "core/Paths.h"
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
  const Handle link(CreateFileW(
      path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!link) return;
  FILE_BASIC_INFO info{};
  info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  SetFileInformationByHandle(link.Get(), FileBasicInfo, &info, sizeof info);
}

void DeleteContent(const std::wstring& folder) {
  for (const FolderEntry& entry : ListFolder(folder).entries)
    DeleteTree(WithTrailingBackslash(folder) + entry.name);
}

}  // namespace

void CreateFolders(const std::wstring& path) {
  // Creating a level that exists, or a drive or server part, fails harmlessly.
  for (size_t at = path.find_first_of(L"\\/", 1); at != std::wstring::npos;
       at = path.find_first_of(L"\\/", at + 1))
    CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
  CreateDirectoryW(path.c_str(), nullptr);
}

void DeleteTree(const std::wstring& path) {
  // GetFileAttributesW does not follow links: a link reports itself, with the reparse flag.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  ResetAttributes(path, attributes);
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    DeleteFileW(path.c_str());
    return;
  }
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) DeleteContent(path);
  RemoveDirectoryW(path.c_str());
}

}  // namespace orv
