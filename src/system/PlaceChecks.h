#pragma once
#include <optional>
#include <string>
#include <vector>

#include "core/PlaceTrust.h"
#include "system/Handle.h"
#include "system/Ownership.h"

namespace orv {

// An entry opened as itself, never through a link in its place, and held without delete
// sharing: while it is held it cannot be renamed or deleted, nor a link put in its place. What
// it is, and its owner, are read on that handle. `access` beyond the attributes, the owner and
// the listing (which makes the open count against a rename).
class HeldFolder {
 public:
  explicit HeldFolder(const std::wstring& path, DWORD access = 0);
  const WorkingFolderFound& Found() const { return found_; }
  HANDLE Get() const { return handle_.Get(); }

 private:
  Handle handle_;
  WorkingFolderFound found_;
};

// The working folder as it is on the disk now, without following a link in its place.
WorkingFolderFound FindWorkingFolder(const std::wstring& path);

// Makes the working folder, or a worker's folder in it, with `security` (ours alone) at its
// creation, and holds it. One that is there already is kept only when WorkingFolderRefusal lets
// it, as read on the handle it is held by, and then gets the DACL of `security`, protected,
// through that same handle; otherwise raises that refusal. A missing parent is not made.
HeldFolder MakeOurFolder(const std::wstring& path, OurSecurity& security);
inline HeldFolder MakeOurFolder(const std::wstring& path) {
  OurSecurity ours = OursAlone();
  return MakeOurFolder(path, ours);
}

// Empties the working folder of what a run that never closed left there and makes it anew,
// ours alone (WorkingFolderSecurity), held. What cannot be deleted (a file held open) goes
// aside with the old folder, renamed "<folder>.orvandel-old-<date>-<time>"; when even that
// cannot be done, raises naming what is left. The folder was checked (WorkingFolderRefusal).
HeldFolder MakeFreshWorkingFolder(const std::wstring& path);

// A folder of this computer's licence places checked for auto-save and, when it passes, held
// until the object goes: every level below the root stays open without delete sharing, so
// none of them can be renamed or replaced by a link between the check and the write.
class HeldSavePlace {
 public:
  explicit HeldSavePlace(const std::wstring& folder);
  // Why no report may be written there (SavePlaceRefusal); nothing when it may.
  const std::optional<std::wstring>& Refusal() const { return refusal_; }

 private:
  std::vector<Handle> held_;
  std::optional<std::wstring> refusal_;
};

}  // namespace orv
