#include "system/Deploy.h"

#include <windows.h>

#include <optional>
#include <thread>
#include <utility>

#include "core/Error.h"
#include "core/Paths.h"
#include "core/WorkShares.h"
#include "system/AnsiPaths.h"
#include "system/Environment.h"
#include "system/Folders.h"
#include "system/PlaceChecks.h"
#include "system/Resources.h"
#include "system/SharedRingConfig.h"
#include "system/WorkingFolderClaim.h"

namespace orv {
namespace {

constexpr const wchar_t* kLibraryFileName = L"7z.dll";
constexpr const wchar_t* kToolsArchiveName = L"tools";

// The library lies in the working folder, ours alone, and is loaded by that full path: the
// current directory, often the program's own (maybe read-only) folder, is never touched.
std::wstring LibraryFile(const BaseLocations& at) {
  return DeployWorkingFolder(at.tempFolder) + L"\\" + kLibraryFileName;
}

// 7-Zip reads the archive where it lies in the loaded image: writing it to TEMP first only
// to read it back cost a quarter of a second and as much room again as the tools.
void ExtractTools(const BaseLocations& at, T7zProgressCallback progress, unsigned workers) {
  const auto archive = CreateInArchive(kZipFormatClassId, LibraryFile(at));
  archive->OpenBytes(ResourceData(L"TOOLS"));
  archive->SetProgressCallback(nullptr, progress);
  archive->SetWorkers(workers);
  archive->OnlyIntoFoldersItMakes();  // the working folder is made fresh for it
  archive->ExtractTo(DeployWorkingFolder(at.tempFolder));
}  // released here, once: the handlers and the library go

void UnpackTools(const BaseLocations& at, T7zProgressCallback progress, unsigned workers) {
  ExtractTools(at, progress, workers);
  // A tools archive that an earlier version wrote, and a run of it never deleted, goes as before.
  DeleteFileW((at.tempFolder + kToolsArchiveName).c_str());
  // Unloaded now and needed no more; the tools read every file at the working folder's top.
  DeleteFileW(LibraryFile(at).c_str());
}

// The temporary folder as ring reads it from its configuration file, in the ANSI code page:
// its short form where that cannot write it.
std::wstring ToolsTempFolder(const BaseLocations& at) { return AnsiFolder(at.tempFolder); }

// A working folder this start may not use (a link, another user's): raised before anything in
// it is touched.
void CheckWorkingFolder(const std::wstring& work) {
  if (const std::optional<std::wstring> refusal = WorkingFolderRefusal(work, FindWorkingFolder(work)))
    throw Exception(*refusal);
}

// `touched`: set once the working folder is about to change; a start refused before that leaves
// it as it was.
void PutToolsInPlace(const BaseLocations& at, RingConfigShare& ring, T7zProgressCallback progress,
                     unsigned workers, bool& touched) {
  const std::wstring work = DeployWorkingFolder(at.tempFolder);
  // A start that cannot have the ring configuration ends before it puts anything in place.
  CheckRingConfig(at.allUsersFolder, ring);
  touched = true;
  // Nothing a run that never reached its close left takes part, and the tools are unpacked into
  // a folder made now, ours alone (a missing TEMP is not made, and the extraction says so).
  const HeldFolder held = MakeFreshWorkingFolder(work);
  OurSecurity ours = OursAlone();
  ExtractResource(L"7ZIP", work + L"\\", kLibraryFileName, ours.Attributes());
  UnpackTools(at, progress, workers);
  InstallRingConfig(at.allUsersFolder, ring);
}

// What the close does, and a failed start-up too: the machine left as the close would. The
// working folder goes unless the configuration may still name the tools, or it was never
// touched; whether it went.
bool TakeAway(const BaseLocations& at, RingConfigShare& ring, std::optional<WorkingFolderClaim>& claim,
              bool touched = true) {
  const bool gone = !RestoreRingConfig(at.allUsersFolder, ring) && touched;
  if (gone) DeleteTree(DeployWorkingFolder(at.tempFolder));
  claim.reset();
  return gone;
}

// Relative or unset, a location would follow the current directory, which the Open dialog
// moves: it is made full once, here. The variable is set to it too, for the tool commands and
// the tools, which read it.
std::wstring FullFolder(const wchar_t* variable) {
  const std::wstring value = GetEnvironment(variable);
  if (IsFullPath(value)) return WithTrailingBackslash(value);
  const std::wstring full = WithTrailingBackslash(FullPathOf(value.empty() ? L"\\" : value));
  SetEnvironment(variable, full.size() > 3 ? full.substr(0, full.size() - 1) : full);
  return full;
}

}  // namespace

BaseLocations TakeBaseLocations() { return {FullFolder(L"TEMP"), FullFolder(L"ALLUSERSPROFILE")}; }

unsigned MachineWorkers() { return ExtractionWorkers(std::thread::hardware_concurrency()); }

bool Deployment::InPlace() const {
  const std::lock_guard lock(guard_);
  return inPlace_;
}

void DeployTools(Deployment& deployment, const BaseLocations& at, T7zProgressCallback progress,
                 unsigned workers) {
  if (AnsiPath(at.tempFolder).empty())
    throw Exception(L"Путь временной папки \"" + at.tempFolder +
                    L"\" нельзя записать в кодовой странице ANSI, и у него нет короткого имени: "
                    L"инструменты лицензий не смогут его прочитать. Укажите в переменной TEMP другую папку");
  const std::wstring work = DeployWorkingFolder(at.tempFolder);
  // Written without the lock: until the tools are in place, no other thread reads any of it.
  deployment.at_ = at;
  deployment.ring_ = RingConfigShare();
  deployment.ring_.tempFolder = ToolsTempFolder(at);
  deployment.claim_ = WorkingFolderClaim::Take(DeployWorkingFolder(deployment.ring_.tempFolder));
  if (!deployment.claim_)
    throw EInUseError(
        L"Рабочий каталог " + work +
        L" занят программой, уже запущенной в другом сеансе. Закройте её и запустите программу снова");
  try {
    CheckWorkingFolder(work);  // refused: nothing is undone, since nothing was done
  } catch (...) {
    deployment.claim_.reset();
    throw;
  }
  bool touched = false;
  try {
    PutToolsInPlace(at, deployment.ring_, progress, workers, touched);
  } catch (...) {
    TakeAway(at, deployment.ring_, deployment.claim_, touched);
    throw;
  }
  const std::lock_guard lock(deployment.guard_);
  deployment.inPlace_ = true;
}

void RemoveTools(Deployment& deployment) {
  const std::lock_guard lock(deployment.guard_);
  if (!std::exchange(deployment.inPlace_, false)) return;
  deployment.gone_ = TakeAway(deployment.at_, deployment.ring_, deployment.claim_);
}

void DeleteWhatCommandsLeft(Deployment& deployment) {
  const std::lock_guard lock(deployment.guard_);
  if (deployment.gone_) DeleteTree(DeployWorkingFolder(deployment.at_.tempFolder));
}

std::vector<std::wstring> CloseNotices(Deployment& deployment) {
  const std::lock_guard lock(deployment.guard_);
  return std::exchange(deployment.ring_.notices, {});
}

}  // namespace orv
