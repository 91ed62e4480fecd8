#include "system/Folders.h"

#include <windows.h>

namespace orv {
namespace {

// Normal attributes for the entry itself: opened without following a link, so a link's
// target keeps its attributes.
void ResetAttributes(const std::wstring& path, DWORD attributes) {
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    return;
  }
  const HANDLE link = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                  nullptr);
  if (link == INVALID_HANDLE_VALUE) return;
  FILE_BASIC_INFO info{};
  info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  SetFileInformationByHandle(link, FileBasicInfo, &info, sizeof info);
  CloseHandle(link);
}

void DeleteContent(const std::wstring& folder) {
  WIN32_FIND_DATAW entry;
  const HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = entry.cFileName;
    if (name != L"." && name != L"..") DeleteTree(folder + L"\\" + name);
  } while (FindNextFileW(find, &entry));
  FindClose(find);
}

}  // namespace

void CreateFolders(const std::wstring& path) {
  // Creating a level that exists, or a drive or server part, fails harmlessly.
  for (size_t at = path.find_first_of(L"\\/", 1); at != std::wstring::npos; at = path.find_first_of(L"\\/", at + 1))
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
