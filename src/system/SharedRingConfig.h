#pragma once
#include <string>
#include <vector>

namespace orv {

// Ring's configuration file is shared by every instance on the machine, in any logon session.
// Under a machine-wide lock, the states of the file, its backup, the list of instances that
// installed it and their claims are read, and the decision of RingConfigProtocol is carried
// out. `tempFolder` is the folder as the file names it and as the claim was taken on.
// - Install raises, before it changes anything, when the start cannot go on: another user's
//   instance, a link or a squatter on the way, a lock time-out, a file that cannot be read.
// - Restore raises nothing; what it cannot settle stays for the next start or close. It does
//   nothing after a start that was refused. It answers whether the file may still name this
//   instance's tools, which must then stay where they are.
// - What was set aside, and a close that could not finish, are told by TakeRingConfigNotices.
// Install's refusals, before a start puts anything in place; Install checks again.
void CheckRingConfig(const std::wstring& allUsersFolder, const std::wstring& tempFolder);
void InstallRingConfig(const std::wstring& allUsersFolder, const std::wstring& tempFolder);
bool RestoreRingConfig(const std::wstring& allUsersFolder, const std::wstring& tempFolder);

// What the user must be told since the last call: each text a box of its own, or a line on
// standard error.
std::vector<std::wstring> TakeRingConfigNotices();

}  // namespace orv
