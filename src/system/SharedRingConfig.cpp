#include "system/SharedRingConfig.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/Error.h"
#include "core/Paths.h"
#include "core/RingConfig.h"
#include "core/RingConfigProtocol.h"
#include "system/Attributes.h"
#include "system/FaultHook.h"
#include "system/FolderEntries.h"
#include "system/Folders.h"
#include "system/Ownership.h"
#include "system/PlaceChecks.h"
#include "system/RingConfigFiles.h"
#include "system/Win32Error.h"

namespace orv {
namespace {

using namespace ringconfig;

constexpr DWORD kStartLockWait = 30000;
constexpr DWORD kCloseLockWait = 120000;  // no window waits for it any more

// A name beside the file that ring never reads: "<name>.orvandel-rejected-<date>-<time>".
std::wstring RejectedName(const ConfigFiles& files) {
  return UnusedNameBeside(files.config, L".orvandel-rejected-");
}

enum class Aside { ConfigAtClose, ConfigAtStart, Backup };

// Renamed, never deleted: what someone else put there is kept for whoever looks into it. A
// rename that fails raises, saying what stays where it is.
void SetAside(const ConfigFiles& files, const std::wstring& path, const SeenFile& seen, Aside what,
              RingConfigShare& share) {
  const std::wstring aside = RejectedName(files);
  const std::wstring owner = NameOfOwner(seen.owner);
  if (!MoveFileExW(path.c_str(), aside.c_str(), MOVEFILE_WRITE_THROUGH))
    throw Exception(L"Файл " + path + L" (владелец " + owner + L") не удалось переименовать в " + aside +
                    L": " + SystemErrorMessage(GetLastError()));
  switch (what) {
    case Aside::ConfigAtClose:
      return share.notices.push_back(L"Файл настройки ring " + path +
                                     L" заменил, пока работала программа, пользователь " + owner +
                                     L". Он не оставлен на месте: он переименован в " + aside +
                                     L", а на место возвращён файл, бывший до запуска программы.");
    case Aside::ConfigAtStart:
      return share.notices.push_back(L"Файл настройки ring " + path +
                                     L" после работы программы, не закрытой как следует, заменил "
                                     L"пользователь " +
                                     owner + L". Копией файла пользователя он не стал: он переименован в " +
                                     aside + L", а копия " + files.backup + L" оставлена как была.");
    case Aside::Backup:
      return share.notices.push_back(L"Копия файла настройки ring " + path +
                                     L" появилась или изменилась, пока работала программа (владелец " +
                                     owner +
                                     L"). Она не возвращена на место файла настройки: она "
                                     L"переименована в " +
                                     aside + L".");
  }
}

// What a refused start says: what stands in its way, that nothing was changed, what to do.
std::wstring RefusalText(Refusal why, const ConfigFiles& files, const MachineFiles& m) {
  const std::wstring config = L"Файл настройки ring " + files.config;
  const auto untouched = [](const std::wstring& what, const wchar_t* then) {
    return what + L": запуск прерван, ничего не изменено. " + then;
  };
  constexpr const wchar_t* kAgain = L"Запустите программу снова";
  switch (why) {
    case Refusal::LockTimeout:
      return untouched(
          L"Общую блокировку Global\\Orvandel.RingConfig, под которой меняется файл настройки ring " +
              files.config + L", дольше 30 секунд держит другая программа",
          kAgain);
    case Refusal::Untrusted:
      return L"Путь " + m.untrustedPath +
             L" — ссылка или принадлежит другому пользователю: файл настройки ring не изменён, запуск "
             L"прерван. Обратитесь к администратору компьютера";
    case Refusal::OtherUser:
      return untouched(
          config + L" сейчас использует Orvandel, запущенный другим пользователем этого компьютера",
          L"Запустите программу, когда он её закроет");
    case Refusal::Leftovers:
      return untouched(
          L"Рядом с файлом настройки ring " + files.config + L" остались файлы Orvandel пользователя " +
              m.othersOwner + L", чья программа не была закрыта как следует",
          L"Всё вернёт на место следующий запуск и закрытие программы этим пользователем или запуск "
          L"от имени администратора");
    default:
      return untouched(config + L" или его копию сейчас нельзя прочитать", kAgain);
  }
}

// 1C\1CE with whatever parents are missing; how many levels, counted up from 1CE, it made.
// Only 1CE is ours alone: 1C and what is above it get what their parent gives, since the
// vendor's installer makes folders in 1C that users must write in.
int MakeFolders(const ConfigFiles& files) {
  OurSecurity ours = RingFolderSecurity();
  const int above = CreateFolders(files.parent);
  return above + CreateFolders(files.folder, ours.Attributes());
}

// 1C and 1C\1CE, as far as they are there, held from their check to the last write under the
// lock (HeldFolder): neither can become a link or be swapped meanwhile. Why not, naming the
// first that is not a plain folder of a trusted owner; nothing is held then.
struct HeldRingFolders {
  std::vector<HeldFolder> held;
  std::optional<std::wstring> refusal;
};

HeldRingFolders HoldRingFolders(const ConfigFiles& files) {
  HeldRingFolders ring;
  for (const std::wstring* path : {&files.parent, &files.folder}) {
    HeldFolder held(*path);
    if (!held.Found().exists) break;
    ring.refusal = RingFolderRefusal(*path, held.Found());
    if (ring.refusal) {
      ring.held.clear();
      break;
    }
    ring.held.push_back(std::move(held));
  }
  return ring;
}

void MoveOrRaise(const std::wstring& from, const std::wstring& to) {
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    RaiseCreateError(to, GetLastError());
}

// A file whose folder is not there (a start that failed before it made 1C\1CE) is gone too.
void DeleteOrRaise(const std::wstring& path) {
  if (DeleteFileW(path.c_str())) return;
  const DWORD error = GetLastError();
  if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
    throw Exception(L"Не удалось удалить файл " + path + L": " + SystemErrorMessage(error));
}

// Temporary files of earlier versions' processes killed while writing; none is being written
// under the lock. Ours of ended runs go with every write.
void DeleteLeftoverFresh(const ConfigFiles& files) {
  for (const FolderEntry& entry : FindEntries(files.freshPrefix + L"*").entries)
    DeleteFileW((files.folder + L"\\" + entry.name).c_str());  // a link goes itself
}

// Each only when empty: a folder someone put a file in meanwhile stays, and those above it. A
// link in the place of one is not ours and stays, with those above it.
void RemoveMadeFolders(const ConfigFiles& files, int made) {
  std::wstring level = files.folder;
  for (int i = 0; i < made && !IsLink(level) && RemoveDirectoryW(level.c_str()); ++i)
    level = WithoutTrailingBackslash(FolderOf(level));
}

// Raises the start's refusal, if any.
ConfigDecision StartDecision(const MachineLock& lock, const ConfigFiles& files, const std::wstring& stored,
                             RingConfigShare& share, MachineFiles& m) {
  m = ReadUnder(lock, files, stored, share.tempFolder);
  // What a refused start must keep: the tools a killed run of this folder left named.
  if (lock.Owned() && !m.states.untrusted) share.namedHere = m.states.named == NamedInstance::This;
  const ConfigDecision decision = Decide(ConfigEvent::Start, m.states);
  share.refused = decision.refusal != Refusal::None;
  if (share.refused) throw Exception(RefusalText(decision.refusal, files, m));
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
  LowerFaultPoint(L"ring-folders");
  share.madeHere = std::max(share.madeHere, MakeFolders(files));
  const HeldRingFolders held = HoldRingFolders(files);
  if (held.refusal) {
    RemoveMadeFolders(files, std::exchange(share.madeHere, 0));
    share.refused = true;
    throw Exception(
        *held.refusal +
        L": файл настройки ring не изменён, запуск прерван. Обратитесь к администратору компьютера");
  }
  if (decision.setConfigAside) SetAside(files, files.config, m.config, Aside::ConfigAtStart, share);
  if (decision.backup == BackupStep::SetAside) SetAside(files, files.backup, m.backup, Aside::Backup, share);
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
  if (share.refused) return share.namedHere;
  const ConfigFiles files(allUsersFolder);
  std::wstring stored;
  try {
    stored = StoredTemplate();
  } catch (const Exception& error) {
    // Without the template nothing here can be told apart: leave it as it is.
    CloseUnfinished(files, share, error.Message());
    return true;
  }
  const MachineLock lock(FaultSetting(L"close-lock-wait-ms", kCloseLockWait));
  HeldRingFolders held = HoldRingFolders(files);
  if (held.refusal) {
    // Nothing is done in it, nor through it: the user's file stays where it is.
    share.notices.push_back(*held.refusal + L": закрытие программы в ней ничего не изменило, инструменты в " +
                            DeployWorkingFolder(share.tempFolder) +
                            L" оставлены на месте. Обратитесь к администратору компьютера.");
    return true;
  }
  const MachineFiles m = ReadUnder(lock, files, stored, share.tempFolder);
  const ConfigDecision decision = Decide(ConfigEvent::Close, m.states);
  const int made = std::max(m.users.made, share.madeHere);
  std::wstring failure;
  try {
    if (decision.setConfigAside) SetAside(files, files.config, m.config, Aside::ConfigAtClose, share);
    if (decision.backup == BackupStep::SetAside)
      SetAside(files, files.backup, m.backup, Aside::Backup, share);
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
      held.held.clear();  // our own handles would keep the folders from going
      if (decision.removeMadeFolders) RemoveMadeFolders(files, made);
    }
  } catch (const Exception& error) {
    failure = error.Message();  // the next start or close of a running instance tries again
  }
  if (!NamesThis(files, stored, share.tempFolder)) {
    if (!failure.empty())
      share.notices.push_back(L"Файл настройки ring " + files.config +
                              L" не удалось вернуть в прежнее "
                              L"состояние (" +
                              failure +
                              L"). Восстановление завершит следующий запуск "
                              L"и закрытие программы.");
    return false;
  }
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
