#pragma once
#include <string>

namespace orv {

// Creates the folder together with any missing parent folders. Reports nothing: a folder that
// could not be made shows when it is used.
void CreateFolders(const std::wstring& path);

// Deletes a file or a folder with everything in it, depth first: every entry, hidden and
// system ones included, gets normal attributes, then a file is deleted and a folder removed
// after its content. A junction or symbolic link is removed itself, never what it points at.
// Reports nothing; what cannot be deleted stays, and a missing path is nothing to do.
void DeleteTree(const std::wstring& path);

}  // namespace orv
