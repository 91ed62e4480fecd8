#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace orv {

struct FolderEntry {
  std::wstring name;
  DWORD attributes = 0;
  bool IsFolder() const { return attributes & FILE_ATTRIBUTE_DIRECTORY; }
};

struct FolderEntries {
  std::vector<FolderEntry> entries;
  DWORD error = ERROR_SUCCESS;  // FindFirstFileW's, when it found nothing
};

// The entries that match `pattern` (a folder's "\*", or a name with a wildcard), without
// "." and "..". Taken whole before anything is done with them: a caller may delete as it goes.
FolderEntries FindEntries(const std::wstring& pattern);

// Every entry directly in `folder` ("\" added when missing).
FolderEntries ListFolder(const std::wstring& folder);

}  // namespace orv
