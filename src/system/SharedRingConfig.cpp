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
#include "system/WriteBeside.h"

namespace orv {
namespace {

constexpr DWORD kStartLockWait = 30000;
constexpr DWORD kCloseLockWait = 120000;  // no window waits for it any more
constexpr std::wstring_view kMadeLine = L"<made>", kBackupLine = L"<backup>", kRingLine = L"<ring>";
constexpr std::wstring_view kNoBackup = L"none";

// --- The machine lock -----------------------------------------------------------------------

// Held for the few file operations of an install or a restore. Everyone may wait on it; an
// instance killed while holding it abandons it, and the next one goes on. Never gone on without.
// A name that cannot be had is tried again until the wait is over.
class MachineLock {
 public:
  explicit MachineLock(DWORD wait) {
    const ULONGLONG deadline = GetTickCount64() + wait;
    for (;;) {
      Open();
      const ULONGLONG now = GetTickCount64();
      const DWORD left = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
      if (mutex_) {
        const DWORD waited = WaitForSingleObject(mutex_.Get(), left);
        owned_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
        return;
      }
      if (left == 0) return;
      Sleep(std::min<DWORD>(left, 1000));
    }
  }
  ~MachineLock() {
    if (owned_) ReleaseMutex(mutex_.Get());
  }
  MachineLock(const MachineLock&) = delete;
  MachineLock& operator=(const MachineLock&) = delete;
  bool Owned() const { return owned_; }

 private:
  void Open() {
    PSECURITY_DESCRIPTOR everyone = nullptr;
    ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;;0x100001;;;WD)", SDDL_REVISION_1, &everyone,
                                                         nullptr);
    SECURITY_ATTRIBUTES attributes{sizeof attributes, everyone, FALSE};
    mutex_ = Handle(CreateMutexW(everyone ? &attributes : nullptr, FALSE, L"Global\\Orvandel.RingConfig"));
    if (!mutex_)
      mutex_ = Handle(OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, L"Global\\Orvandel.RingConfig"));
    LocalFree(everyone);
  }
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
        freshPrefix(config + L".orvandel-new-") {}
  std::wstring parent, folder, config, backup, users;
  std::wstring freshPrefix;  // what earlier versions wrote beside
};

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool IsLink(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

struct FileRead {
  bool present = false, readable = false;
  std::string bytes;
  std::wstring identity;  // file ID and owner, which tell one file from another; empty: unknown
  std::optional<FileOwner> owner;
};

// Opened without following a link, and shared with everyone: reading disturbs no one.
FileRead ReadBytes(const std::wstring& path) {
  FileRead read;
  const Handle file(CreateFileW(path.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file) {
    const DWORD error = GetLastError();
    read.present = error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
    if (read.present) read.owner = OwnerOfFile(path);  // held unshared, or a folder: its owner still tells
    return read;
  }
  read.present = true;
  read.owner = OwnerOfObject(file.Get());
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file.Get(), &info)) return read;
  if (read.owner) {
    wchar_t id[32];
    wsprintfW(id, L"%08X-%08X%08X", static_cast<unsigned>(info.dwVolumeSerialNumber),
              static_cast<unsigned>(info.nFileIndexHigh), static_cast<unsigned>(info.nFileIndexLow));
    read.identity = std::wstring(id) + L" " + read.owner->sid;
  }
  if (!(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && info.nFileSizeHigh == 0 &&
      info.nFileSizeLow < (1u << 20)) {
    read.bytes.resize(info.nFileSizeLow);
    DWORD got = 0;
    read.readable =
        read.bytes.empty() || (ReadFile(file.Get(), read.bytes.data(), info.nFileSizeLow, &got, nullptr) &&
                               got == info.nFileSizeLow);
  }
  return read;
}

struct SeenFile {
  ConfigFile kind = ConfigFile::Absent;
  std::optional<std::wstring> names;  // the temporary folder an Ours file names
  std::wstring identity;
  std::optional<FileOwner> owner;
  std::wstring text;  // of an Ours file
};

SeenFile Classify(const std::wstring& path, const std::wstring& stored) {
  const FileRead read = ReadBytes(path);
  if (!read.present) return {};
  SeenFile seen{ConfigFile::Unknown, std::nullopt, read.identity, read.owner, L""};
  if (!read.readable) return seen;
  seen.kind = ConfigFile::Foreign;
  if (IsBlankFile(read.bytes)) {
    seen.kind = ConfigFile::Blank;
  } else if (const auto own = ReadOwnRingConfig(DecodeTextFile(read.bytes), stored)) {
    seen.kind = ConfigFile::Ours;
    seen.names = own->tempFolder;
    seen.text = DecodeTextFile(read.bytes);
  }
  return seen;
}

ConfigOwner OwnerOf(const SeenFile& seen) {
  return seen.kind == ConfigFile::Absent || (seen.owner && seen.owner->trusted) ? ConfigOwner::Trusted
                                                                                : ConfigOwner::OtherUser;
}

std::wstring NameOfOwner(const std::optional<FileOwner>& owner) {
  return owner ? AccountName(owner->sid) : std::wstring(L"(не удалось узнать)");
}

// Written beside, flushed and renamed over the file: a kill or a power cut leaves the old
// content or the whole new one. Ours alone, whatever the folder gives.
void ReplaceWhole(const std::wstring& path, const std::string& bytes) {
  OurSecurity security = RingFileSecurity();
  WriteFileBeside(path, bytes, security.Attributes());
}

std::wstring StoredTemplate() { return DecodeTextFile(ResourceData(L"CFG")); }

// A name beside the file that ring never reads: "<name>.orvandel-rejected-<date>-<time>".
std::wstring RejectedName(const ConfigFiles& files) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  wchar_t stamp[32];
  wsprintfW(stamp, L"%04u%02u%02u-%02u%02u%02u", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
            now.wSecond);
  const std::wstring base = files.config + L".orvandel-rejected-" + stamp;
  std::wstring name = base;
  for (int n = 2; Exists(name); ++n) name = base + L"-" + std::to_wstring(n);
  return name;
}

// Renamed, never deleted: what someone else put there is kept for whoever looks into it.
void SetAside(const ConfigFiles& files, const std::wstring& path, const SeenFile& seen, bool isConfig,
              RingConfigShare& share) {
  const std::wstring aside = RejectedName(files);
  if (!MoveFileExW(path.c_str(), aside.c_str(), MOVEFILE_WRITE_THROUGH))
    RaiseCreateError(aside, GetLastError());
  const std::wstring owner = NameOfOwner(seen.owner);
  share.notices.push_back(
      isConfig ? L"Файл настройки ring " + path + L" заменил, пока работала программа, пользователь " +
                     owner + L". Он не оставлен на месте: он переименован в " + aside +
                     L", а на место возвращён файл, бывший до запуска программы."
               : L"Копия файла настройки ring " + path +
                     L" появилась или изменилась, пока работала программа (владелец " + owner +
                     L"). Она не возвращена на место файла настройки: она переименована в " + aside + L".");
}

// --- The users list -------------------------------------------------------------------------

// One instance that installed the file: its temporary folder, and the file it wrote, its lines
// joined by tabs (empty from an earlier version), so that a close of another build writes it
// back as that instance had it.
struct Listed {
  std::wstring temp;
  std::wstring ring;
};

// UTF-16, so that any path comes back as it was; the folders start-up made go first, then the
// backup a start found or made (its identity, or "none"), then the instances.
struct Users {
  UsersList state = UsersList::Absent;
  int made = 0;  // the folders start-up made, counted up from 1CE
  std::optional<std::wstring> backup;
  std::vector<Listed> entries;
  std::optional<FileOwner> owner;
};

Users ReadUsers(const ConfigFiles& files) {
  Users users;
  const FileRead read = ReadBytes(files.users);
  if (!read.present) return users;
  users.owner = read.owner;
  // Only another user's list is not believed: one of ours that cannot be read is replaced.
  users.state = !read.owner || read.owner->trusted ? UsersList::Believed : UsersList::NotBelieved;
  if (!read.readable) return users;
  for (const std::wstring& line : SplitLines(DecodeTextFile(read.bytes))) {
    if (line.starts_with(kMadeLine))
      users.made = std::clamp(_wtoi(line.c_str() + kMadeLine.size()), 0, 64);
    else if (line.starts_with(kBackupLine))
      users.backup = line.substr(kBackupLine.size());
    else if (line.starts_with(kRingLine) && !users.entries.empty())
      users.entries.back().ring = line.substr(kRingLine.size());
    else if (!line.empty())
      users.entries.push_back({line, L""});
  }
  return users;
}

void WriteUsers(const ConfigFiles& files, const Users& users) {
  std::vector<std::wstring> lines{std::wstring(kMadeLine) + std::to_wstring(users.made)};
  if (users.backup) lines.push_back(std::wstring(kBackupLine) + *users.backup);
  for (const Listed& entry : users.entries) {
    lines.push_back(entry.temp);
    if (!entry.ring.empty()) lines.push_back(std::wstring(kRingLine) + entry.ring);
  }
  const std::wstring text = JoinLines(lines);
  std::string bytes = "\xFF\xFE";
  bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
  ReplaceWhole(files.users, bytes);
}

std::wstring TabJoined(const std::wstring& text) {
  std::wstring joined;
  for (const std::wstring& line : SplitLines(text)) joined += (joined.empty() ? L"" : L"\t") + line;
  return joined;
}

// The file an instance wrote: its own, as listed, when it is of our shape and names it;
// otherwise completed from this build's template.
std::wstring RingConfigFor(const Listed& entry, const std::wstring& stored) {
  std::vector<std::wstring> lines;
  for (size_t from = 0; !entry.ring.empty() && from <= entry.ring.size();) {
    const size_t tab = std::min(entry.ring.find(L'\t', from), entry.ring.size());
    lines.push_back(entry.ring.substr(from, tab - from));
    from = tab + 1;
  }
  const std::wstring listed = JoinLines(lines);
  const auto own = lines.empty() ? std::nullopt : ReadOwnRingConfig(listed, stored);
  return own && own->tempFolder == entry.temp ? listed : CompleteRingConfig(stored, entry.temp);
}

void WriteConfigFor(const ConfigFiles& files, const std::wstring& stored, const Listed& entry) {
  ReplaceWhole(files.config, EncodeTextFile(RingConfigFor(entry, stored)));
}

// --- States, decision, steps ----------------------------------------------------------------

struct MachineFiles {
  ConfigStates states;
  Users users;                   // believed entries only, this one left out
  std::vector<Listed> sameUser;  // live instances of this user, the others
  std::wstring untrustedPath;
  std::wstring othersOwner;  // the owner of another user's leftovers
  SeenFile config, backup;
};

// What tells the backup now from the one recorded: its identity, "none" when there is none;
// nothing when it cannot be read.
std::optional<std::wstring> BackupIdentity(const SeenFile& backup) {
  if (backup.kind == ConfigFile::Absent) return std::wstring(kNoBackup);
  if (backup.identity.empty()) return std::nullopt;
  return backup.identity;
}

BackupMatch MatchOf(const SeenFile& backup, const std::optional<std::wstring>& recorded) {
  const auto now = BackupIdentity(backup);
  if (!recorded || !now || backup.kind == ConfigFile::Unknown) return BackupMatch::Unrecorded;
  return *now == *recorded ? BackupMatch::Same : BackupMatch::Changed;
}

MachineFiles ReadMachine(const ConfigFiles& files, const std::wstring& stored, const std::wstring& self) {
  MachineFiles m;
  for (const std::wstring* path : {&files.parent, &files.folder, &files.config, &files.backup, &files.users})
    if (m.untrustedPath.empty() && IsLink(*path)) m.untrustedPath = *path;
  m.states.untrusted = !m.untrustedPath.empty();
  if (m.states.untrusted) return m;
  std::optional<FileOwner> folderOwner;
  for (const std::wstring* path : {&files.parent, &files.folder}) {
    if (!Exists(*path)) continue;
    const auto owner = OwnerOfFile(*path);
    if (owner && owner->trusted) continue;
    if (!m.states.foldersOtherUser) m.untrustedPath = *path, folderOwner = owner;
    m.states.foldersOtherUser = true;
  }
  m.states.elevated = ProcessIsElevated();

  m.config = Classify(files.config, stored);
  m.states.config = m.config.kind;
  m.states.configOwner = OwnerOf(m.config);
  m.backup = Classify(files.backup, stored);
  m.states.backup = m.backup.kind;
  const Users listed = ReadUsers(files);
  m.states.list = listed.state;
  // An elevated start recovers another user's leftovers as a start of theirs would.
  const bool believed =
      listed.state == UsersList::Believed || (listed.state == UsersList::NotBelieved && m.states.elevated);
  m.users.made = believed ? listed.made : 0;
  m.users.backup = believed ? listed.backup : std::nullopt;
  m.states.backupMatch = MatchOf(m.backup, m.users.backup);
  for (const Listed& entry : listed.entries) {
    if (entry.temp == self) continue;
    const ClaimHolder holder = HolderOfClaim(entry.temp);
    if (holder == ClaimHolder::OtherUser) m.states.otherUserLive = true;
    if (holder == ClaimHolder::ThisUser && believed) m.sameUser.push_back(entry);
  }
  m.users.entries = m.sameUser;
  m.states.sameUserLive = !m.sameUser.empty();
  if (m.config.names) {
    const ClaimHolder holder =
        *m.config.names == self ? ClaimHolder::ThisUser : HolderOfClaim(*m.config.names);
    m.states.named = *m.config.names == self            ? NamedInstance::This
                     : holder == ClaimHolder::ThisUser  ? NamedInstance::SameUser
                     : holder == ClaimHolder::OtherUser ? NamedInstance::OtherUser
                                                        : NamedInstance::None;
  }
  const auto& leftoverOwner = listed.state == UsersList::NotBelieved           ? listed.owner
                              : m.states.configOwner == ConfigOwner::OtherUser ? m.config.owner
                                                                               : folderOwner;
  m.othersOwner = NameOfOwner(leftoverOwner);
  return m;
}

[[noreturn]] void RaiseRefusal(Refusal why, const ConfigFiles& files, const MachineFiles& m) {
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
    case Refusal::Leftovers:
      throw Exception(L"Рядом с файлом настройки ring " + files.config +
                      L" остались файлы Orvandel пользователя " + m.othersOwner +
                      L", чья программа не была закрыта как следует: запуск прерван, ничего не изменено. "
                      L"Всё вернёт на место следующий запуск и закрытие программы этим пользователем "
                      L"или запуск от имени администратора");
    default:
      throw Exception(L"Файл настройки ring " + files.config +
                      L" или его копию сейчас нельзя прочитать: запуск прерван, ничего не изменено. "
                      L"Запустите программу снова");
  }
}

std::wstring ParentOf(const std::wstring& path) {
  const size_t at = path.find_last_of(L'\\');
  return at == std::wstring::npos ? std::wstring() : path.substr(0, at);
}

// 1C\1CE with whatever parents are missing; how many levels, counted up from 1CE, it made.
// 1C and 1CE made here are ours: nobody else creates anything in them.
int MakeFolders(const ConfigFiles& files) {
  std::vector<std::wstring> missing;
  for (std::wstring level = files.folder; !level.empty() && level.back() != L':' && !Exists(level);
       level = ParentOf(level))
    missing.push_back(level);
  OurSecurity ours = RingFolderSecurity();
  for (auto level = missing.rbegin(); level != missing.rend(); ++level) {
    const bool oneC = *level == files.parent || *level == files.folder;
    CreateDirectoryW(level->c_str(), oneC ? ours.Attributes() : nullptr);
  }
  return static_cast<int>(missing.size());
}

void MoveOrRaise(const std::wstring& from, const std::wstring& to) {
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    RaiseCreateError(to, GetLastError());
}

void DeleteOrRaise(const std::wstring& path) {
  if (!DeleteFileW(path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
    throw Exception(L"Не удалось удалить файл " + path + L": " + SystemErrorMessage(GetLastError()));
}

// Temporary files of earlier versions' processes killed while writing; none is being written
// under the lock. Ours of ended runs go with every write.
void DeleteLeftoverFresh(const ConfigFiles& files) {
  for (const FolderEntry& entry : FindEntries(files.freshPrefix + L"*").entries)
    DeleteFileW((files.folder + L"\\" + entry.name).c_str());  // a link goes itself
}

// Each only when empty: a folder someone put a file in meanwhile stays, and those above it.
void RemoveMadeFolders(const ConfigFiles& files, int made) {
  std::wstring level = files.folder;
  for (int i = 0; i < made && RemoveDirectoryW(level.c_str()); ++i) level = ParentOf(level);
}

MachineFiles ReadUnder(const MachineLock& lock, const ConfigFiles& files, const std::wstring& stored,
                       const std::wstring& self) {
  MachineFiles m;
  m.states.lockTimedOut = !lock.Owned();
  if (lock.Owned()) m = ReadMachine(files, stored, self);
  return m;
}

// Raises the start's refusal, if any.
ConfigDecision StartDecision(const MachineLock& lock, const ConfigFiles& files, const std::wstring& stored,
                             RingConfigShare& share, MachineFiles& m) {
  m = ReadUnder(lock, files, stored, share.tempFolder);
  const ConfigDecision decision = Decide(ConfigEvent::Start, m.states);
  share.refused = decision.refusal != Refusal::None;
  if (share.refused) RaiseRefusal(decision.refusal, files, m);
  return decision;
}

// Whether the file may still name this instance's tools: ours naming it, or unreadable.
bool NamesThis(const ConfigFiles& files, const std::wstring& stored, const std::wstring& self) {
  const SeenFile config = Classify(files.config, stored);
  return config.kind == ConfigFile::Unknown || (config.names && *config.names == self);
}

void CloseUnfinished(const ConfigFiles& files, RingConfigShare& share, const std::wstring& why) {
  share.notices.push_back(L"Файл настройки ring " + files.config +
                          L" не удалось вернуть в прежнее состояние (" + why +
                          L"). Он указывает на инструменты в " + DeployWorkingFolder(share.tempFolder) +
                          L", и они оставлены на месте. Восстановление завершит следующий запуск и "
                          L"закрытие программы.");
}

}  // namespace

void CheckRingConfig(const std::wstring& allUsersFolder, RingConfigShare& share) {
  const ConfigFiles files(allUsersFolder);
  const MachineLock lock(kStartLockWait);
  MachineFiles m;
  StartDecision(lock, files, StoredTemplate(), share, m);
}

void InstallRingConfig(const std::wstring& allUsersFolder, RingConfigShare& share) {
  const ConfigFiles files(allUsersFolder);
  const std::wstring stored = StoredTemplate();
  const MachineLock lock(kStartLockWait);
  MachineFiles m;
  const ConfigDecision decision = StartDecision(lock, files, stored, share, m);
  share.madeHere = std::max(share.madeHere, MakeFolders(files));
  if (decision.backup == BackupStep::SetAside) SetAside(files, files.backup, m.backup, false, share);
  if (decision.backup == BackupStep::Delete) DeleteFileW(files.backup.c_str());
  if (decision.config == ConfigStep::MoveToBackup) MoveOrRaise(files.config, files.backup);
  Users users = m.users;
  users.made = std::max(users.made, share.madeHere);
  // The backup as this start leaves it is the user's: the close compares with it.
  if (const auto now = BackupIdentity(Classify(files.backup, stored))) users.backup = now;
  // The file found names a live instance that an earlier version listed: its own file is kept
  // with it, as that instance wrote it.
  for (Listed& entry : users.entries)
    if (entry.ring.empty() && m.config.names == entry.temp) entry.ring = TabJoined(m.config.text);
  const Listed self{share.tempFolder, TabJoined(CompleteRingConfig(stored, share.tempFolder))};
  users.entries.push_back(self);
  WriteUsers(files, users);  // listed first: a kill after this leaves a claim-less entry, dropped later
  share.madeHere = 0;
  WriteConfigFor(files, stored, self);
}

bool RestoreRingConfig(const std::wstring& allUsersFolder, RingConfigShare& share) {
  if (share.refused) return false;
  const ConfigFiles files(allUsersFolder);
  std::wstring stored;
  try {
    stored = StoredTemplate();
  } catch (const Exception& error) {
    // Without the template nothing here can be told apart: leave it as it is.
    CloseUnfinished(files, share, error.Message());
    return true;
  }
  const MachineLock lock(kCloseLockWait);
  const MachineFiles m = ReadUnder(lock, files, stored, share.tempFolder);
  const ConfigDecision decision = Decide(ConfigEvent::Close, m.states);
  const int made = std::max(m.users.made, share.madeHere);
  std::wstring failure;
  try {
    if (decision.setConfigAside) SetAside(files, files.config, m.config, true, share);
    if (decision.backup == BackupStep::SetAside) SetAside(files, files.backup, m.backup, false, share);
    if (decision.list == ListStep::RemoveThis && m.states.list != UsersList::NotBelieved)
      WriteUsers(files, m.users);
    if (decision.config == ConfigStep::WriteForOther && !m.sameUser.empty())
      WriteConfigFor(files, stored, m.sameUser.front());
    if (decision.list == ListStep::Delete) {
      DeleteLeftoverFresh(files);
      if (decision.backup == BackupStep::Delete) DeleteOrRaise(files.backup);
      if (decision.config == ConfigStep::Delete) DeleteOrRaise(files.config);
      if (decision.config == ConfigStep::RestoreBackup) MoveOrRaise(files.backup, files.config);
      // Last: while a step above has not been done, the list keeps what the next close needs.
      DeleteOrRaise(files.users);
      if (decision.removeMadeFolders) RemoveMadeFolders(files, made);
    }
  } catch (const Exception& error) {
    failure = error.Message();  // the next start or close of a running instance tries again
  }
  if (!NamesThis(files, stored, share.tempFolder)) return false;
  CloseUnfinished(files, share,
                  !failure.empty() ? failure
                  : m.states.lockTimedOut
                      ? L"другая копия программы дольше двух минут не давала к нему доступа"
                  : m.states.untrusted ? L"на пути к нему ссылка: " + m.untrustedPath
                  : m.config.kind == ConfigFile::Unknown ? L"его нельзя прочитать"
                                                         : L"его заняла другая программа");
  return true;
}

}  // namespace orv
