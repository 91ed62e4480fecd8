#include "system/WorkingFolderClaim.h"

#include <windows.h>

#include <cstdint>

#include "core/Error.h"
#include "system/Ownership.h"

namespace orv {

std::wstring ClaimName(const std::wstring& workingFolder) {
  std::wstring upper = workingFolder;
  CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
  uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (const wchar_t c : upper) hash = (hash ^ static_cast<uint16_t>(c)) * 1099511628211ull;
  wchar_t hex[17];
  wsprintfW(hex, L"%08X%08X", static_cast<unsigned>(hash >> 32), static_cast<unsigned>(hash));
  return L"Global\\Orvandel.WorkingFolder." + std::wstring(hex);
}

namespace {

constexpr const wchar_t* kClaimAccess = L"0x120001";  // READ_CONTROL | SYNCHRONIZE | query

// The name is another user's: their instance on a shared TEMP, or an object put there to
// keep ours from starting. Either way the start cannot go on, and says whose it is.
[[noreturn]] void RaiseTaken(const std::wstring& folder, const std::wstring& name, HANDLE object) {
  const auto owner = object ? OwnerOfObject(object, SE_KERNEL_OBJECT) : std::nullopt;
  throw EInUseError(
      L"Рабочий каталог " + folder + L" занят: имя " + name +
      L", по которому копии программы узнают о нём, занято " +
      (owner ? L"объектом пользователя " + AccountName(owner->sid)
             : std::wstring(L"объектом другого пользователя")) +
      L". Запустите программу, когда он её закроет, или обратитесь к администратору компьютера");
}

}  // namespace

std::optional<WorkingFolderClaim> WorkingFolderClaim::Take(const std::wstring& workingFolder) {
  OurSecurity security(kClaimAccess);
  const std::wstring name = ClaimName(workingFolder);
  Handle claim(CreateMutexW(security.Attributes(), FALSE, name.c_str()));
  if (!claim) {
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED || error == ERROR_INVALID_HANDLE)
      RaiseTaken(workingFolder, name, nullptr);
    return WorkingFolderClaim(Handle());  // without the namespace, run unguarded
  }
  if (GetLastError() != ERROR_ALREADY_EXISTS) return WorkingFolderClaim(std::move(claim));
  if (!ObjectOwnerIs(claim.Get(), IsCurrentUser)) RaiseTaken(workingFolder, name, claim.Get());
  return std::nullopt;  // this user's instance in another logon session
}

ClaimHolder HolderOfClaim(const std::wstring& workingFolder) {
  const Handle claim(OpenMutexW(SYNCHRONIZE | READ_CONTROL, FALSE, ClaimName(workingFolder).c_str()));
  if (!claim) return GetLastError() == ERROR_FILE_NOT_FOUND ? ClaimHolder::None : ClaimHolder::OtherUser;
  return ObjectOwnerIs(claim.Get(), IsCurrentUser) ? ClaimHolder::ThisUser : ClaimHolder::OtherUser;
}

}  // namespace orv
