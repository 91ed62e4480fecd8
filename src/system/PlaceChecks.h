#pragma once
#include <optional>
#include <string>
#include <vector>

#include "core/PlaceTrust.h"
#include "system/Handle.h"

namespace orv {

// The working folder as it is on the disk now, without following a link in its place.
WorkingFolderFound FindWorkingFolder(const std::wstring& path);

// Makes the working folder, or a worker's folder in it, with a DACL of ours alone (this user,
// SYSTEM, Administrators; nothing inherited). One that is there already is used only when
// WorkingFolderRefusal lets it; otherwise raises that refusal. A missing parent is not made.
void MakeOurFolder(const std::wstring& path);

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
