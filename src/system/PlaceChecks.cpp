#include "system/PlaceChecks.h"

#include <shlwapi.h>
#include <windows.h>

#include "core/Error.h"
#include "core/Paths.h"
#include "system/Attributes.h"
#include "system/FaultHook.h"
#include "system/Ownership.h"
#include "system/Win32Error.h"

namespace orv {
namespace {

bool AnyOwner(PSID owner) { return owner != nullptr; }

Owner OwnerOf(HANDLE object) {
  if (ObjectOwnerIs(object, IsCurrentUser)) return Owner::ThisUser;
  if (ObjectOwnerIs(object, TrustedOwner)) return Owner::Trusted;
  return ObjectOwnerIs(object, AnyOwner) ? Owner::Other : Owner::Unreadable;
}

// The entry itself, never what a link in its place points at. `access` beyond the attributes
// and the owner: FILE_LIST_DIRECTORY makes the open count against a rename or deletion.
Handle OpenItself(const std::wstring& path, DWORD access) {
  return Handle(CreateFileW(path.c_str(), access | FILE_READ_ATTRIBUTES | READ_CONTROL,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

}  // namespace

WorkingFolderFound FindWorkingFolder(const std::wstring& path) {
  WorkingFolderFound found;
  const std::optional<DWORD> attributes = AttributesOf(path);  // a link reports itself
  if (!attributes) {
    // Only a folder that is surely not there is made anew.
    const DWORD error = GetLastError();
    found.exists = error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
    return found;
  }
  found.exists = true;
  found.folder = *attributes & FILE_ATTRIBUTE_DIRECTORY;
  found.reparsePoint = *attributes & FILE_ATTRIBUTE_REPARSE_POINT;
  if (const Handle itself = OpenItself(path, 0)) found.owner = OwnerOf(itself.Get());
  return found;
}

void MakeOurFolder(const std::wstring& path) {
  OurSecurity ours(nullptr);
  if (CreateDirectoryW(path.c_str(), ours.Attributes()) || GetLastError() != ERROR_ALREADY_EXISTS) return;
  if (const std::optional<std::wstring> refusal = WorkingFolderRefusal(path, FindWorkingFolder(path)))
    throw Exception(*refusal);
}

HeldSavePlace::HeldSavePlace(const std::wstring& folder) {
  const std::wstring path = WithoutTrailingBackslash(folder);
  SavePlace place;
  const wchar_t* below = PathSkipRootW(path.c_str());
  if (!below) {
    place.unopened = path;
    place.reason = SystemErrorMessage(ERROR_INVALID_NAME) + L".";
  }
  // The root (a drive's, a share's) cannot be renamed or made a link; every level below it is
  // checked and held from the top down.
  for (size_t end = below ? below - path.c_str() : path.size(); end < path.size();) {
    end = path.find(L'\\', end + 1);
    if (end == std::wstring::npos) end = path.size();
    const std::wstring level = path.substr(0, end);
    Handle held = OpenItself(level, FILE_LIST_DIRECTORY);
    BY_HANDLE_FILE_INFORMATION info;
    if (!held || !GetFileInformationByHandle(held.Get(), &info)) {
      place.unopened = level;
      place.reason = SystemErrorMessage(GetLastError()) + L".";
      break;
    }
    // Held first, so the path names that same entry now. Wine tells a Unix link by its path
    // alone: the handle's attributes are its target's.
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || IsLink(level)) {
      place.linkOnTheWay = level;
      break;
    }
    held_.push_back(std::move(held));
  }
  if (place.linkOnTheWay.empty() && place.unopened.empty()) {
    const Handle root = held_.empty() ? OpenItself(path, 0) : Handle();
    place.owner = OwnerOf(held_.empty() ? root.Get() : held_.back().Get());
  }
  refusal_ = SavePlaceRefusal(path, place);
  if (refusal_) held_.clear();
  LowerFaultPoint(L"save-place-held");
}

}  // namespace orv
