#pragma once
#include <string>

namespace orv {

// Machine-wide claim of a working folder, held from start-up to the close: instances in other
// logon sessions (with the same TEMP) see it, and it goes with the process however that ends.
// False when a running instance holds it already.
bool ClaimWorkingFolder(const std::wstring& folder);
void ReleaseWorkingFolder(const std::wstring& folder);

// Ring's configuration file is shared by every instance on the machine, in any logon session.
// Under a machine-wide lock, the instances that installed it are listed beside it:
// - Install: a file found there that is not this program's is the one that comes back at the
//   last close (it supersedes an older backup); the file is then written anew, so that a kill
//   leaves the old content or the complete new one, naming `tempFolder`'s working folder.
// - Restore: while other listed instances run, the file is made to name one of their working
//   folders; the last one to go puts the backup back, or deletes the program's file.
// Instances whose claim is gone (killed) are dropped from the list on the way.
void InstallRingConfig(const std::wstring& allUsersFolder, const std::wstring& tempFolder);
void RestoreRingConfig(const std::wstring& allUsersFolder, const std::wstring& tempFolder);

}  // namespace orv
