#include "system/PlaceChecks.h"

#include <shlwapi.h>
#include <windows.h>

#include <aclapi.h>

#include <vector>

#include "core/Error.h"
#include "core/Paths.h"
#include "system/Attributes.h"
#include "system/Creation.h"
#include "system/FaultHook.h"
#include "system/FolderEntries.h"
#include "system/Folders.h"
#include "system/Ownership.h"
#include "system/Win32Error.h"

namespace orv {
namespace {

constexpr const wchar_t* kAsideMark = L".orvandel-old-";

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

// A few of the entries left under `folder`, by their full paths, for the refusal.
std::wstring LeftIn(const std::wstring& folder) {
  std::vector<std::wstring> left;
  std::vector<std::wstring> pending{folder};
  while (!pending.empty() && left.size() < 3) {
    const std::wstring at = pending.back();
    pending.pop_back();
    for (const FolderEntry& entry : ListFolder(at).entries) {
      const std::wstring full = WithTrailingBackslash(at) + entry.name;
      if (entry.IsFolder() && !(entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        pending.push_back(full);
      else if (left.size() < 3)
        left.push_back(full);
    }
  }
  std::wstring text;
  for (const std::wstring& entry : left) text += (text.empty() ? L"" : L", ") + entry;
  return text.empty() ? folder : text;
}

}  // namespace

HeldFolder::HeldFolder(const std::wstring& path, DWORD access)
    : handle_(OpenItself(path, access | FILE_LIST_DIRECTORY)) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!handle_ || !GetFileInformationByHandle(handle_.Get(), &info)) {
    const DWORD error = GetLastError();
    // Only an entry that is surely not there counts as absent; one held unshared is there, and
    // so is a link whose target is not.
    found_.reparsePoint = IsLink(path);
    found_.exists = found_.reparsePoint || (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND);
    handle_ = Handle();
    return;
  }
  found_.exists = true;
  found_.folder = info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
  // Wine tells a Unix link by its path alone: the handle's attributes are its target's.
  found_.reparsePoint = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || IsLink(path);
  found_.owner = OwnerOf(handle_.Get());
}

WorkingFolderFound FindWorkingFolder(const std::wstring& path) { return HeldFolder(path).Found(); }

HeldFolder MakeOurFolder(const std::wstring& path, OurSecurity& security) {
  const bool made = CreateFolderWith(path, security.Attributes());
  const DWORD error = GetLastError();
  HeldFolder held(path, WRITE_DAC);
  if (made || error != ERROR_ALREADY_EXISTS) return held;  // one not made shows when it is used
  if (const std::optional<std::wstring> refusal = WorkingFolderRefusal(path, held.Found()))
    throw Exception(*refusal);
  const DWORD set = SetSecurityInfo(held.Get(), SE_FILE_OBJECT,
                                    DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                    nullptr, security.Dacl(), nullptr);
  if (set != ERROR_SUCCESS)
    throw Exception(L"Не удалось сделать папку " + path + L" доступной только этому пользователю: " +
                    SystemErrorMessage(set));
  return held;
}

HeldFolder MakeFreshWorkingFolder(const std::wstring& path) {
  // What earlier starts set aside goes once it can: only this user's plain folders, a link itself.
  for (const FolderEntry& entry : FindEntries(path + kAsideMark + L"*").entries) {
    const std::wstring aside = WithTrailingBackslash(FolderOf(path)) + entry.name;
    if (!WorkingFolderRefusal(aside, FindWorkingFolder(aside))) DeleteTree(aside);
  }
  DeleteTree(path);
  if (Exists(path)) {
    const std::wstring aside = UnusedNameBeside(path, kAsideMark);
    if (!MoveFileExW(path.c_str(), aside.c_str(), 0)) {
      const DWORD error = GetLastError();
      throw Exception(L"В рабочем каталоге " + path + L" осталось то, что не удалось удалить (" +
                      LeftIn(path) + L"), и отложить его как " + aside + L" не удалось: " +
                      SystemErrorMessage(error) +
                      L". Запуск прерван: инструменты не распакованы рядом с чужими файлами. Закройте "
                      L"программу, которая держит эти файлы, и запустите программу снова");
    }
  }
  OurSecurity ours = WorkingFolderSecurity();
  return MakeOurFolder(path, ours);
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
