#include "system/SharedRingConfig.h"

#include <windows.h>

#include <sddl.h>  // needs windows.h first

#include <algorithm>
#include <optional>
#include <vector>

#include "core/Error.h"
#include "core/Paths.h"
#include "core/RingConfig.h"
#include "core/RingConfigProtocol.h"
#include "core/Text.h"
#include "system/Encoding.h"
#include "system/FolderEntries.h"
#include "system/Handle.h"
#include "system/Ownership.h"
#include "system/Resources.h"
#include "system/Win32Error.h"
#include "system/WorkingFolderClaim.h"

namespace orv {
namespace {

constexpr DWORD kLockWait = 30000;
constexpr std::wstring_view kMadeLine = L"<made>";

constexpr const wchar_t* kFileAccess = L"0x130089";  // read and delete

// --- The machine lock -----------------------------------------------------------------------

// Held for the few file operations of an install or a restore. Everyone may wait on it; an
// instance killed while holding it abandons it, and the next one goes on. Never gone on without.
class MachineLock {
 public:
  MachineLock() {
    PSECURITY_DESCRIPTOR everyone = nullptr;
    ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;;0x100001;;;WD)", SDDL_REVISION_1, &everyone,
                                                         nullptr);
    SECURITY_ATTRIBUTES attributes{sizeof attributes, everyone, FALSE};
    mutex_ = Handle(CreateMutexW(everyone ? &attributes : nullptr, FALSE, L"Global\\Orvandel.RingConfig"));
    if (!mutex_)
      mutex_ = Handle(OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, L"Global\\Orvandel.RingConfig"));
    LocalFree(everyone);
    const DWORD waited = mutex_ ? WaitForSingleObject(mutex_.Get(), kLockWait) : WAIT_FAILED;
    owned_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
  }
  ~MachineLock() {
    if (owned_) ReleaseMutex(mutex_.Get());
  }
  MachineLock(const MachineLock&) = delete;
  MachineLock& operator=(const MachineLock&) = delete;
  bool Owned() const { return owned_; }

 private:
  Handle mutex_;
  bool owned_ = false;
};

// --- Files ----------------------------------------------------------------------------------

struct ConfigFiles {
  explicit ConfigFiles(const std::wstring& allUsersFolder)
      : parent(allUsersFolder + L"1C"),
        folder(parent + L"\\1CE"),
        config(folder + L"\\ring-commands.cfg"),
        backup(config + L".bak"),
        users(config + L".orvandel-users"),
        freshPrefix(config + L".orvandel-new-"),
        fresh(freshPrefix + std::to_wstring(GetCurrentProcessId())) {}
  std::wstring parent, folder, config, backup, users, freshPrefix, fresh;
};

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool IsLink(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Absent, or there, no link, and owned by this user, SYSTEM or Administrators.
bool Trusted(const std::wstring& path) {
  if (!Exists(path)) return true;
  return !IsLink(path) && FileOwnerIs(path, TrustedOwner);
}

struct Read {
  bool present = false, readable = false;
  std::string bytes;
};

// Opened without following a link, and shared with everyone: reading disturbs no one.
Read ReadBytes(const std::wstring& path) {
  Read read;
  const Handle file(CreateFileW(path.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file) {
    const DWORD error = GetLastError();
    read.present = error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
    return read;
  }
  read.present = true;
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(file.Get(), &info) &&
      !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && info.nFileSizeHigh == 0 &&
      info.nFileSizeLow < (1u << 20)) {
    read.bytes.resize(info.nFileSizeLow);
    DWORD got = 0;
    read.readable =
        read.bytes.empty() || (ReadFile(file.Get(), read.bytes.data(), info.nFileSizeLow, &got, nullptr) &&
                               got == info.nFileSizeLow);
  }
  return read;
}

struct Seen {
  ConfigFile kind = ConfigFile::Absent;
  std::optional<std::wstring> names;  // the temporary folder an Ours file names
};

Seen Classify(const std::wstring& path, const std::wstring& stored) {
  const Read read = ReadBytes(path);
  if (!read.present) return {};
  if (!read.readable) return {ConfigFile::Unknown, std::nullopt};
  if (IsBlankFile(read.bytes)) return {ConfigFile::Blank, std::nullopt};
  const auto own = ReadOwnRingConfig(DecodeTextFile(read.bytes), stored);
  if (!own) return {ConfigFile::Foreign, std::nullopt};
  return {ConfigFile::Ours, own->tempFolder};
}

// Written under a name of this process's own, flushed, and renamed over the file with
// write-through: a kill or a power cut leaves the old content or the whole new one.
void ReplaceWhole(const ConfigFiles& files, const std::wstring& path, const std::string& bytes) {
  DeleteFileW(files.fresh.c_str());  // a killed process of the same id; a link goes itself
  OurSecurity security(kFileAccess);
  Handle file(CreateFileW(files.fresh.c_str(), GENERIC_WRITE, 0, security.Attributes(), CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) RaiseCreateError(files.fresh, GetLastError());
  DWORD written = 0;
  const bool ok = WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                  written == bytes.size() && FlushFileBuffers(file.Get());
  const DWORD error = GetLastError();
  file.Close();
  if (ok &&
      MoveFileExW(files.fresh.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return;
  const DWORD failure = ok ? GetLastError() : error;
  DeleteFileW(files.fresh.c_str());
  RaiseCreateError(path, failure);
}

std::wstring StoredTemplate() { return DecodeTextFile(ResourceData(L"CFG")); }

void WriteConfigFor(const ConfigFiles& files, const std::wstring& stored, const std::wstring& tempFolder) {
  ReplaceWhole(files, files.config, EncodeTextFile(CompleteRingConfig(stored, tempFolder)));
}

// --- The users list -------------------------------------------------------------------------

// UTF-16, so that any path comes back as it was; the folders start-up made go first.
struct Users {
  UsersList state = UsersList::Absent;
  int made = 0;  // the folders start-up made, counted up from 1CE
  std::vector<std::wstring> temps;
};

Users ReadUsers(const ConfigFiles& files) {
  Users users;
  const Read read = ReadBytes(files.users);
  if (!read.present) return users;
  users.state = Trusted(files.users) && read.readable ? UsersList::Believed : UsersList::NotBelieved;
  if (!read.readable) return users;
  for (const std::wstring& line : SplitLines(DecodeTextFile(read.bytes))) {
    if (line.starts_with(kMadeLine))
      users.made = std::clamp(_wtoi(line.c_str() + kMadeLine.size()), 0, 64);
    else if (!line.empty())
      users.temps.push_back(line);
  }
  return users;
}

void WriteUsers(const ConfigFiles& files, const Users& users) {
  std::vector<std::wstring> lines{std::wstring(kMadeLine) + std::to_wstring(users.made)};
  lines.insert(lines.end(), users.temps.begin(), users.temps.end());
  const std::wstring text = JoinLines(lines);
  std::string bytes = "\xFF\xFE";
  bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
  ReplaceWhole(files, files.users, bytes);
}

// --- States, decision, steps ----------------------------------------------------------------

struct Machine {
  ConfigStates states;
  Users users;                         // believed entries only, this one left out
  std::vector<std::wstring> sameUser;  // live instances of this user, the others
  std::wstring untrustedPath;
};

Machine ReadMachine(const ConfigFiles& files, const std::wstring& stored, const std::wstring& self) {
  Machine m;
  for (const std::wstring* path : {&files.parent, &files.folder})
    if (m.untrustedPath.empty() && !Trusted(*path)) m.untrustedPath = *path;
  for (const std::wstring* path : {&files.config, &files.backup, &files.users})
    if (m.untrustedPath.empty() && IsLink(*path)) m.untrustedPath = *path;
  m.states.untrusted = !m.untrustedPath.empty();
  if (m.states.untrusted) return m;

  const Seen config = Classify(files.config, stored);
  m.states.config = config.kind;
  m.states.backup = Classify(files.backup, stored).kind;
  const Users listed = ReadUsers(files);
  m.states.list = listed.state;
  m.users.made = listed.state == UsersList::Believed ? listed.made : 0;
  for (const std::wstring& temp : listed.temps) {
    if (temp == self) continue;
    const ClaimHolder holder = HolderOfClaim(temp);
    if (holder == ClaimHolder::OtherUser) m.states.otherUserLive = true;
    if (holder == ClaimHolder::ThisUser && listed.state == UsersList::Believed) m.sameUser.push_back(temp);
  }
  m.users.temps = m.sameUser;
  m.states.sameUserLive = !m.sameUser.empty();
  if (config.names) {
    const ClaimHolder holder = *config.names == self ? ClaimHolder::ThisUser : HolderOfClaim(*config.names);
    m.states.named = *config.names == self              ? NamedInstance::This
                     : holder == ClaimHolder::ThisUser  ? NamedInstance::SameUser
                     : holder == ClaimHolder::OtherUser ? NamedInstance::OtherUser
                                                        : NamedInstance::None;
  }
  return m;
}

[[noreturn]] void RaiseRefusal(Refusal why, const ConfigFiles& files, const Machine& m) {
  switch (why) {
    case Refusal::LockTimeout:
      throw Exception(L"Файл настройки ring " + files.config +
                      L" дольше 30 секунд занят другой копией программы: запуск прерван, ничего не изменено. "
                      L"Запустите программу снова");
    case Refusal::Untrusted:
      throw Exception(L"Путь " + m.untrustedPath +
                      L" — ссылка или принадлежит другому пользователю: файл настройки ring не изменён, "
                      L"запуск прерван. Обратитесь к администратору компьютера");
    case Refusal::OtherUser:
      throw Exception(L"Файл настройки ring " + files.config +
                      L" сейчас использует Orvandel, запущенный другим пользователем этого компьютера: "
                      L"запуск прерван, ничего не изменено. Запустите программу, когда он её закроет");
    default:
      throw Exception(L"Файл настройки ring " + files.config +
                      L" или его копию сейчас нельзя прочитать: запуск прерван, ничего не изменено. "
                      L"Запустите программу снова");
  }
}

// How many folders this process made for the file; 0 once it has handed them to the users list.
int& MadeHere() {
  static int made = 0;
  return made;
}

// Whether this process's start was refused: it changed nothing, and its close must not either.
bool& Refused() {
  static bool refused = false;
  return refused;
}

std::wstring ParentOf(const std::wstring& path) {
  const size_t at = path.find_last_of(L'\\');
  return at == std::wstring::npos ? std::wstring() : path.substr(0, at);
}

// 1C\1CE with whatever parents are missing; how many levels, counted up from 1CE, it made.
void MakeFolders(const ConfigFiles& files) {
  std::vector<std::wstring> missing;
  for (std::wstring level = files.folder; !level.empty() && level.back() != L':' && !Exists(level);
       level = ParentOf(level))
    missing.push_back(level);
  for (auto level = missing.rbegin(); level != missing.rend(); ++level)
    CreateDirectoryW(level->c_str(), nullptr);
  MadeHere() = std::max(MadeHere(), static_cast<int>(missing.size()));
}

void MoveOrRaise(const std::wstring& from, const std::wstring& to) {
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    RaiseCreateError(to, GetLastError());
}

// Temporary files of processes killed while writing; none is being written under the lock.
void DeleteLeftoverFresh(const ConfigFiles& files) {
  for (const FolderEntry& entry : FindEntries(files.freshPrefix + L"*").entries)
    DeleteFileW((files.folder + L"\\" + entry.name).c_str());  // a link goes itself
}

// Each only when empty: a folder someone put a file in meanwhile stays, and those above it.
void RemoveMadeFolders(const ConfigFiles& files, int made) {
  std::wstring level = files.folder;
  for (int i = 0; i < made && RemoveDirectoryW(level.c_str()); ++i) level = ParentOf(level);
}

Machine ReadUnder(const MachineLock& lock, const ConfigFiles& files, const std::wstring& stored,
                  const std::wstring& self) {
  Machine m;
  m.states.lockTimedOut = !lock.Owned();
  if (lock.Owned()) m = ReadMachine(files, stored, self);
  return m;
}

// Raises the start's refusal, if any.
ConfigDecision StartDecision(const MachineLock& lock, const ConfigFiles& files, const std::wstring& stored,
                             const std::wstring& self, Machine& m) {
  m = ReadUnder(lock, files, stored, self);
  const ConfigDecision decision = Decide(ConfigEvent::Start, m.states);
  Refused() = decision.refusal != Refusal::None;
  if (Refused()) RaiseRefusal(decision.refusal, files, m);
  return decision;
}

}  // namespace

void CheckRingConfig(const std::wstring& allUsersFolder, const std::wstring& tempFolder) {
  const ConfigFiles files(allUsersFolder);
  const MachineLock lock;
  Machine m;
  StartDecision(lock, files, StoredTemplate(), tempFolder, m);
}

void InstallRingConfig(const std::wstring& allUsersFolder, const std::wstring& tempFolder) {
  const ConfigFiles files(allUsersFolder);
  const std::wstring stored = StoredTemplate();
  const MachineLock lock;
  Machine m;
  const ConfigDecision decision = StartDecision(lock, files, stored, tempFolder, m);
  MakeFolders(files);
  if (decision.backup == BackupStep::Delete) DeleteFileW(files.backup.c_str());
  if (decision.config == ConfigStep::MoveToBackup) MoveOrRaise(files.config, files.backup);
  Users users = m.users;
  users.made = std::max(users.made, MadeHere());
  users.temps.push_back(tempFolder);
  WriteUsers(files, users);  // listed first: a kill after this leaves a claim-less entry, dropped later
  MadeHere() = 0;
  WriteConfigFor(files, stored, tempFolder);
}

void RestoreRingConfig(const std::wstring& allUsersFolder, const std::wstring& tempFolder) {
  if (Refused()) return;
  const ConfigFiles files(allUsersFolder);
  std::wstring stored;
  try {
    stored = StoredTemplate();
  } catch (const Exception&) {
    return;  // without the template nothing here can be told apart: leave it as it is
  }
  const MachineLock lock;
  const Machine m = ReadUnder(lock, files, stored, tempFolder);
  const ConfigDecision decision = Decide(ConfigEvent::Close, m.states);
  const int made = std::max(m.users.made, MadeHere());
  try {
    if (decision.list == ListStep::RemoveThis && m.states.list != UsersList::NotBelieved)
      WriteUsers(files, m.users);
    if (decision.config == ConfigStep::WriteForOther && !m.sameUser.empty())
      WriteConfigFor(files, stored, m.sameUser.front());
  } catch (const Exception&) {
    return;  // the close reports nothing; the next close of a running instance tries again
  }
  if (decision.list != ListStep::Delete) return;
  DeleteFileW(files.users.c_str());
  DeleteLeftoverFresh(files);
  if (decision.backup == BackupStep::Delete) DeleteFileW(files.backup.c_str());
  if (decision.config == ConfigStep::Delete) DeleteFileW(files.config.c_str());
  if (decision.config == ConfigStep::RestoreBackup)
    MoveFileExW(files.backup.c_str(), files.config.c_str(),
                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (decision.removeMadeFolders) RemoveMadeFolders(files, made);
}

}  // namespace orv
