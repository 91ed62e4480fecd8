#pragma once
#include <windows.h>

#include <string>

namespace orv {

// Creates the folder `path` ("\" between levels) with whichever levels of it are missing, top
// down; never a drive's or a share's root, and, when `highest` is given, no level above it
// (a level shorter than it). Each level made gets `security` (nullptr: what its parent
// gives). Returns how many levels it made. Reports nothing else: a level that could not be
// made shows when it is used.
int CreateFolders(const std::wstring& path, SECURITY_ATTRIBUTES* security = nullptr,
                  const std::wstring& highest = {});

// Deletes a file or a folder with everything in it, depth first: every entry, hidden and
// system ones included, gets normal attributes, then a file is deleted and a folder removed
// after its content. A junction or symbolic link is removed itself, never what it points at.
// Reports nothing; what cannot be deleted stays, and a missing path is nothing to do.
void DeleteTree(const std::wstring& path);

// A name beside `path` that nothing has: "<path><mark><date>-<time>", "-2", "-3"... added when
// that one is taken.
std::wstring UnusedNameBeside(const std::wstring& path, const std::wstring& mark);

}  // namespace orv
