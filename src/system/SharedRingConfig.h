#pragma once
#include <string>
#include <vector>

namespace orv {

// This process's part in ring's configuration, from its start to its close: kept in its
// deployment and handed to each call below.
struct RingConfigShare {
  // The temporary folder as the file names it and as the claim was taken on.
  std::wstring tempFolder;
  // How many folders this process made for the file; 0 once it has handed them to the users list.
  int madeHere = 0;
  // Whether this process's start was refused: it changed nothing, and its close must not either.
  bool refused = false;
  // Whether the file named this process's working folder when its start read it (a killed run
  // of the same folder): a refused start then leaves the tools there in place.
  bool namedHere = false;
  // What was set aside, and a close that could not finish, to be told to the user: each text
  // a box of its own, or a line on standard error.
  std::vector<std::wstring> notices;
};

// Ring's configuration file is shared by every instance on the machine, in any logon session.
// Under a machine-wide lock, the states of the file, its backup, the list of instances that
// installed it and their claims are read, and the decision of RingConfigProtocol is carried
// out.
// - Install raises, before it changes anything, when the start cannot go on: another user's
//   instance, a link or a squatter on the way, a lock time-out, a file that cannot be read.
// - Restore raises nothing; what it cannot settle stays for the next start or close, and is a
//   notice. It does nothing after a start that was refused. It answers whether the file may still name this
//   instance's tools, which must then stay where they are.
// Both hold 1C and 1C\1CE by handle from their check to the last write, and act in neither
// when it is a link or another user's folder (Install refuses, Restore gives a notice).
// Check raises Install's refusals, before a start puts anything in place; Install checks again.
void CheckRingConfig(const std::wstring& allUsersFolder, RingConfigShare& share);
void InstallRingConfig(const std::wstring& allUsersFolder, RingConfigShare& share);
bool RestoreRingConfig(const std::wstring& allUsersFolder, RingConfigShare& share);

}  // namespace orv
