#include "system/SharedRingConfig.h"

#include <windows.h>

#include <sddl.h>  // needs windows.h first

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "core/Error.h"
#include "core/Paths.h"
#include "core/RingConfig.h"
#include "core/Text.h"
#include "system/Encoding.h"
#include "system/Folders.h"
#include "system/Resources.h"
#include "system/Win32Error.h"

namespace orv {
namespace {

constexpr const wchar_t* kRingConfigFolder = L"1C\\1CE";
constexpr const wchar_t* kRingConfigName = L"1C\\1CE\\ring-commands.cfg";
constexpr DWORD kLockWait = 30000;

// A mutex name of the Global namespace for a folder: the same path in any case gives the same name.
std::wstring ClaimName(const std::wstring& folder) {
  std::wstring upper = folder;
  CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
  uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (const wchar_t c : upper) hash = (hash ^ static_cast<uint16_t>(c)) * 1099511628211ull;
  wchar_t hex[17];
  wsprintfW(hex, L"%08X%08X", static_cast<unsigned>(hash >> 32), static_cast<unsigned>(hash));
  return L"Global\\Orvandel.WorkingFolder." + std::wstring(hex);
}

std::map<std::wstring, HANDLE>& Claims() {
  static std::map<std::wstring, HANDLE> claims;
  return claims;
}

// Another user's claim cannot be opened, but it is there.
bool Claimed(const std::wstring& folder) {
  if (const HANDLE claim = OpenMutexW(SYNCHRONIZE, FALSE, ClaimName(folder).c_str())) {
    CloseHandle(claim);
    return true;
  }
  return GetLastError() == ERROR_ACCESS_DENIED;
}

// Held for the few file operations of an install or a restore. Everyone may wait on it; an
// instance killed while holding it abandons it, and the next one goes on.
class MachineLock {
 public:
  MachineLock() {
    PSECURITY_DESCRIPTOR everyone = nullptr;
    ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;;0x100001;;;WD)", SDDL_REVISION_1, &everyone,
                                                         nullptr);
    SECURITY_ATTRIBUTES attributes{sizeof attributes, everyone, FALSE};
    mutex_ = CreateMutexW(everyone ? &attributes : nullptr, FALSE, L"Global\\Orvandel.RingConfig");
    if (!mutex_) mutex_ = OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, L"Global\\Orvandel.RingConfig");
    LocalFree(everyone);
    // A holder that hangs must not hang every instance: after the wait, go on unlocked.
    const DWORD waited = mutex_ ? WaitForSingleObject(mutex_, kLockWait) : WAIT_FAILED;
    owned_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
  }
  ~MachineLock() {
    if (owned_) ReleaseMutex(mutex_);
    if (mutex_) CloseHandle(mutex_);
  }
  MachineLock(const MachineLock&) = delete;
  MachineLock& operator=(const MachineLock&) = delete;

 private:
  HANDLE mutex_ = nullptr;
  bool owned_ = false;
};

struct ConfigFiles {
  explicit ConfigFiles(const std::wstring& allUsersFolder)
      : folder(allUsersFolder + kRingConfigFolder),
        config(allUsersFolder + kRingConfigName),
        backup(config + L".bak"),
        users(config + L".orvandel-users"),
        fresh(config + L".orvandel-new") {}
  std::wstring folder, config, backup, users, fresh;
};

bool FileExists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring StoredTemplate() { return DecodeTextFile(ResourceData(L"CFG")); }

enum class Found { Nothing, Own, Foreign };

Found WhatIsAt(const std::wstring& path, const std::wstring& stored) {
  if (!FileExists(path)) return Found::Nothing;
  try {
    return IsOwnRingConfig(LoadTextFile(path), stored) ? Found::Own : Found::Foreign;
  } catch (const Exception&) {
    return Found::Foreign;  // unreadable: certainly not one of ours
  }
}

std::optional<std::wstring> NamedTempFolder(const std::wstring& path, const std::wstring& stored) {
  try {
    return FileExists(path) ? RingConfigTempFolder(LoadTextFile(path), stored) : std::nullopt;
  } catch (const Exception&) {
    return std::nullopt;
  }
}

// Written beside and renamed over the file: a kill leaves the old content or the new one.
void ReplaceWhole(const ConfigFiles& files, const std::wstring& path, const std::string& bytes) {
  try {
    WriteWholeFile(files.fresh, bytes.data(), bytes.size());
  } catch (const Exception&) {
    DeleteFileW(files.fresh.c_str());
    throw;
  }
  if (!MoveFileExW(files.fresh.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = GetLastError();
    DeleteFileW(files.fresh.c_str());
    RaiseCreateError(path, error);
  }
}

void WriteConfigFor(const ConfigFiles& files, const std::wstring& stored, const std::wstring& tempFolder) {
  ReplaceWhole(files, files.config, EncodeTextFile(CompleteRingConfig(stored, tempFolder)));
}

// The temporary folders of the instances that installed the file and still hold their claim.
// UTF-16, so that any path comes back as it was.
std::vector<std::wstring> RunningUsers(const ConfigFiles& files) {
  std::vector<std::wstring> running;
  try {
    if (!FileExists(files.users)) return running;
    for (const std::wstring& temp : SplitLines(LoadTextFile(files.users)))
      if (!temp.empty() && Claimed(DeployWorkingFolder(temp))) running.push_back(temp);
  } catch (const Exception&) {
  }
  return running;
}

void WriteUsers(const ConfigFiles& files, const std::vector<std::wstring>& users) {
  const std::wstring text = JoinLines(users);
  std::string bytes = "\xFF\xFE";
  bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
  ReplaceWhole(files, files.users, bytes);
}

}  // namespace

bool ClaimWorkingFolder(const std::wstring& folder) {
  const HANDLE claim = CreateMutexW(nullptr, FALSE, ClaimName(folder).c_str());
  if (!claim) return GetLastError() != ERROR_ACCESS_DENIED;  // without the namespace, run unguarded
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(claim);
    return false;
  }
  Claims()[folder] = claim;
  return true;
}

void ReleaseWorkingFolder(const std::wstring& folder) {
  const auto found = Claims().find(folder);
  if (found == Claims().end()) return;
  CloseHandle(found->second);
  Claims().erase(found);
}

void InstallRingConfig(const std::wstring& allUsersFolder, const std::wstring& tempFolder) {
  const ConfigFiles files(allUsersFolder);
  const std::wstring stored = StoredTemplate();
  const MachineLock lock;
  std::vector<std::wstring> users = RunningUsers(files);
  if (WhatIsAt(files.config, stored) == Found::Foreign) {
    // The file found is what comes back at close, whatever older backup stands there.
    if (!MoveFileExW(files.config.c_str(), files.backup.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      RaiseCreateError(files.backup, GetLastError());
  } else if (WhatIsAt(files.backup, stored) == Found::Own) {
    DeleteFileW(files.backup.c_str());  // taken from a run that had no file before it
  }
  CreateFolders(files.folder);
  std::erase(users, tempFolder);  // a killed run of the same folder
  users.push_back(tempFolder);
  WriteUsers(files, users);  // listed first: a kill after this leaves a claim-less entry, dropped later
  WriteConfigFor(files, stored, tempFolder);
}

void RestoreRingConfig(const std::wstring& allUsersFolder, const std::wstring& tempFolder) {
  const ConfigFiles files(allUsersFolder);
  std::wstring stored;
  try {
    stored = StoredTemplate();
  } catch (const Exception&) {
    return;  // without the template nothing here can be told apart: leave it as it is
  }
  const MachineLock lock;
  std::vector<std::wstring> users = RunningUsers(files);
  std::erase(users, tempFolder);
  const Found config = WhatIsAt(files.config, stored);
  try {
    if (!users.empty()) {
      WriteUsers(files, users);
      const auto named = NamedTempFolder(files.config, stored);
      const bool namesARunningOne = named && std::find(users.begin(), users.end(), *named) != users.end();
      if (config != Found::Foreign && !namesARunningOne) WriteConfigFor(files, stored, users.front());
      return;
    }
  } catch (const Exception&) {
    return;  // the close reports nothing; the next close of a running instance tries again
  }
  DeleteFileW(files.users.c_str());
  DeleteFileW(files.fresh.c_str());
  if (config == Found::Foreign) {
    DeleteFileW(files.backup.c_str());  // a file put there meanwhile supersedes it
  } else if (!FileExists(files.backup) || WhatIsAt(files.backup, stored) == Found::Own) {
    DeleteFileW(files.backup.c_str());
    DeleteFileW(files.config.c_str());
  } else {
    MoveFileExW(files.backup.c_str(), files.config.c_str(),
                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  }
}

}  // namespace orv
