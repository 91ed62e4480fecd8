#pragma once
#include <optional>
#include <string>

#include "system/Handle.h"

namespace orv {

// Machine-wide claim of a working folder, held from start-up to the close: instances in other
// logon sessions (with the same TEMP) see it, and it goes with the process however that ends.
// It is a mutex owned by the thread that took it; its object's owner is this user, so that other
// instances can tell whose it is, and everyone else may only read that (READ_CONTROL). A claim
// is alive while it is owned: a handle a stranger keeps on it keeps the object, never its life.
// Given up when the object goes on the thread that took it, else when that thread ends.
class WorkingFolderClaim {
 public:
  // The claim of `workingFolder`. Nothing when a running instance of this user owns it
  // already (this process included); raises EInUseError, naming the owner, when another user
  // holds the name. Without access to the Global namespace the run goes unguarded, with a
  // claim that holds nothing.
  static std::optional<WorkingFolderClaim> Take(const std::wstring& workingFolder);
  ~WorkingFolderClaim();
  WorkingFolderClaim(WorkingFolderClaim&&) = default;
  WorkingFolderClaim& operator=(WorkingFolderClaim&&) = default;

 private:
  explicit WorkingFolderClaim(Handle mutex) : mutex_(std::move(mutex)) {}
  Handle mutex_;
};

// The claim's mutex name in the Global namespace for a working folder: the same path in any
// case gives the same name. Upper case by the system's table, as instances of every version
// name it.
std::wstring ClaimName(const std::wstring& workingFolder);

enum class ClaimHolder { None, ThisUser, OtherUser };

// Who holds the claim of `workingFolder`. A claim that cannot be opened, or has another owner,
// is another user's; one of this user's that no thread owns is nobody's.
ClaimHolder HolderOfClaim(const std::wstring& workingFolder);

}  // namespace orv
