#pragma once
#include <windows.h>

#include <optional>
#include <string>

namespace orv {

// What the system says of the entry at `path` itself: a link reports itself, with
// FILE_ATTRIBUTE_REPARSE_POINT, never its target. Nothing when it cannot be had; the last
// error then says why.
std::optional<DWORD> AttributesOf(const std::wstring& path);

// Whether there is an entry at `path` (a file, a folder or a link); false too when its
// attributes cannot be read.
bool Exists(const std::wstring& path);
bool IsFolder(const std::wstring& path);
// There and not a folder.
bool IsFile(const std::wstring& path);
// A junction, a symbolic link or a mount point (any reparse point) in place of the entry.
bool IsLink(const std::wstring& path);

}  // namespace orv
