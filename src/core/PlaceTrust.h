#pragma once
#include <optional>
#include <string>

namespace orv {

// Whose hand may steer what we write: the checks on the folders we write into, as pure rules
// over what the system layer read of them.

// Who owns a file or folder, as far as the checks care.
enum class Owner {
  ThisUser,
  Trusted,    // SYSTEM, Administrators or TrustedInstaller
  Other,      // any other account
  Unreadable  // the owner could not be read
};

// The working folder %TEMP%\tmp-1voro as a start finds it.
struct WorkingFolderFound {
  bool exists = false;
  bool folder = false;
  bool reparsePoint = false;  // a junction, symbolic link or mount point in its place
  Owner owner = Owner::Unreadable;
};

// Why a start may not use the working folder it found, naming it; nothing when it may (absent,
// or a plain folder this user owns). TEMP is shared on some servers: whatever another user put
// there could steer what the start deletes and unpacks.
std::optional<std::wstring> WorkingFolderRefusal(const std::wstring& path, const WorkingFolderFound& found);

// Why start-up or the close may not act in ring's folder 1C or 1C\1CE as it holds it, naming it;
// nothing when it is absent, or a plain folder of this user or a trusted owner. Everyone may
// create folders where 1C lies: one that became a link or another user's folder since the
// check would take our files where that user chooses.
std::optional<std::wstring> RingFolderRefusal(const std::wstring& path, const WorkingFolderFound& found);

// A folder of this computer's licence places where auto-save would write a report.
struct SavePlace {
  std::wstring linkOnTheWay;  // the first reparse point from the root down, the folder included
  std::wstring unopened;      // a level that could not be checked (with `reason`), when no link came first
  std::wstring reason;
  Owner owner = Owner::Unreadable;  // of the folder itself
};

// Why auto-save may not write into `folder`; nothing when it may: reached without a reparse
// point on the way and owned by this user or a trusted owner. Others may create folders, links
// and files in these places, and a report written through them goes where they choose.
std::optional<std::wstring> SavePlaceRefusal(const std::wstring& folder, const SavePlace& place);

}  // namespace orv
