/*
 * Lists directory entries through the Windows find functions into a vector, so the search handle
 * is already closed when the caller gets them.
 */
#include "system/FolderEntries.h"

#include "core/Paths.h"

namespace orv {

FolderEntries FindEntries(const std::wstring& pattern) {
  FolderEntries found;
  WIN32_FIND_DATAW data;
  const HANDLE search = FindFirstFileW(pattern.c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) {
    // Read at once, before another call can replace it; an error here comes with an empty list.
    found.error = GetLastError();
    return found;
  }
  do {
    const std::wstring_view name = data.cFileName;
    if (name != L"." && name != L"..") found.entries.push_back({std::wstring(name), data.dwFileAttributes});
  } while (FindNextFileW(search, &data));
  FindClose(search);
  return found;
}

FolderEntries ListFolder(const std::wstring& folder) {
  return FindEntries(WithTrailingBackslash(folder) + L"*");
}

}  // namespace orv
