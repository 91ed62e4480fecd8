#include "system/WorkingFolderClaim.h"

#include <windows.h>

#include <cstdint>

#include "core/Error.h"
#include "system/Ownership.h"
#include "system/SystemFunction.h"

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

// Everyone else may read whose it is, nothing more: with SYNCHRONIZE a stranger could own it.
constexpr const wchar_t* kClaimAccess = L"RC";

// The name is another user's: their instance on a shared TEMP, or an object put there to
// keep ours from starting. Either way the start cannot go on, and says whose it is.
[[noreturn]] void RaiseTaken(const std::wstring& folder, const std::wstring& name) {
  const Handle object(OpenMutexW(READ_CONTROL, FALSE, name.c_str()));
  const auto owner = object ? OwnerOfObject(object.Get(), SE_KERNEL_OBJECT) : std::nullopt;
  throw EInUseError(
      L"Рабочий каталог " + folder + L" занят: имя " + name +
      L", по которому копии программы узнают о нём, занято " +
      (owner ? L"объектом пользователя " + AccountName(owner->sid)
             : std::wstring(L"объектом другого пользователя")) +
      L". Запустите программу, когда он её закроет, или обратитесь к администратору компьютера");
}

// A claim lives while a thread of its instance owns it: anyone may keep the object itself by
// a handle, no one but its owner's instance can own it. A claim the process that made it left
// behind, ended or killed, is given up or abandoned.
enum class Liveness { Free, OwnedByAnother, OwnedHere };

Liveness LivenessOf(HANDLE claim) {
  struct MutantBasicInformation {
    LONG currentCount;
    BOOLEAN ownedByCaller;
    BOOLEAN abandonedState;
  } state{};
  using QueryMutant = LONG(NTAPI*)(HANDLE, int, void*, ULONG, ULONG*);
  static const auto query = SystemFunction<QueryMutant>(L"ntdll.dll", "NtQueryMutant");
  if (!query || query(claim, 0, &state, sizeof state, nullptr) < 0) return Liveness::OwnedByAnother;
  if (state.ownedByCaller) return Liveness::OwnedHere;
  return state.currentCount > 0 ? Liveness::Free : Liveness::OwnedByAnother;
}

}  // namespace

WorkingFolderClaim::~WorkingFolderClaim() {
  // Only its owning thread gives it up; from another one it goes with that thread's end.
  if (mutex_) ReleaseMutex(mutex_.Get());
}

std::optional<WorkingFolderClaim> WorkingFolderClaim::Take(const std::wstring& workingFolder) {
  OurSecurity security(kClaimAccess);
  const std::wstring name = ClaimName(workingFolder);
  // Owned from its making on: owned is what alive means.
  Handle claim(CreateMutexW(security.Attributes(), TRUE, name.c_str()));
  if (!claim) {
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED || error == ERROR_INVALID_HANDLE) RaiseTaken(workingFolder, name);
    return WorkingFolderClaim(Handle());  // without the namespace, run unguarded
  }
  if (GetLastError() != ERROR_ALREADY_EXISTS) return WorkingFolderClaim(std::move(claim));
  if (!ObjectOwnerIs(claim.Get(), IsCurrentUser)) RaiseTaken(workingFolder, name);
  // This user's: a live instance in another logon session (or this one), or a claim left
  // behind that some handle keeps, which is ours to take.
  if (LivenessOf(claim.Get()) != Liveness::Free) return std::nullopt;
  const DWORD waited = WaitForSingleObject(claim.Get(), 0);
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) return std::nullopt;  // taken just now
  return WorkingFolderClaim(std::move(claim));
}

ClaimHolder HolderOfClaim(const std::wstring& workingFolder) {
  const Handle claim(
      OpenMutexW(SYNCHRONIZE | READ_CONTROL | MUTANT_QUERY_STATE, FALSE, ClaimName(workingFolder).c_str()));
  if (!claim) return GetLastError() == ERROR_FILE_NOT_FOUND ? ClaimHolder::None : ClaimHolder::OtherUser;
  if (!ObjectOwnerIs(claim.Get(), IsCurrentUser)) return ClaimHolder::OtherUser;
  return LivenessOf(claim.Get()) == Liveness::Free ? ClaimHolder::None : ClaimHolder::ThisUser;
}

}  // namespace orv
