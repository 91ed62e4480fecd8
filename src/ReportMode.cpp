#include "ReportMode.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "actions/OpenLicences.h"
#include "core/Error.h"
#include "gui/Application.h"
#include "system/Console.h"
#include "system/Deploy.h"
#include "system/LicencePaths.h"
#include "system/RunCommand.h"
#include "uSplashScreen.h"

namespace orv {
namespace {

constexpr int kAllDecoded = 0, kSomeFailed = 1, kNothingDone = 2;

std::wstring Described(const std::exception_ptr& error) { return WithClosingDot(ErrorMessage(error)); }

// The splash while the tools are put in place, gone before the licences are decoded.
void Deploy(const BaseLocations& at) {
  App().Initialize();
  const auto splash = std::make_unique<TfSplashScreen>();
  fSplashScreen = splash.get();
  struct Forget {
    ~Forget() { fSplashScreen = nullptr; }
  } forget;
  splash->Show();
  splash->Paint();
  DeployTools(at, ExtractProgress);
  splash->Close();
}

int Decode(const std::vector<LicenceItem>& items, const ParentConsole& console) {
  TextReportPane pane;
  BatchHooks hooks;
  hooks.decoding = [](const std::wstring&) {};
  hooks.decode = DecodeHooks{[] { App().ProcessMessages(); }, nullptr, [] {}};
  hooks.failed = [&](const std::exception_ptr& error) { console.ErrorLine(Described(error)); };
  const std::vector<BatchEntry> entries = DecodeLicenceBatch(items, true, pane, hooks);
  for (const BatchEntry& entry : entries) console.Line(OverviewLine(entry));
  const bool all =
      std::all_of(entries.begin(), entries.end(), [](const BatchEntry& e) { return e.decoded.has_value(); });
  return all ? kAllDecoded : kSomeFailed;
}

// Ctrl+C, a closed console, a log-off or a shut-down end the process on the handler's thread:
// the tool that runs goes first, then the machine is restored, once, whoever gets there first.
struct CleanUp {
  std::mutex guard;
  const BaseLocations* at = nullptr;
};
CleanUp& Pending() {
  static CleanUp pending;
  return pending;
}

void CleanUpOnce() {
  const std::lock_guard lock(Pending().guard);
  if (Pending().at) RemoveTools(*Pending().at);
  Pending().at = nullptr;
}

BOOL WINAPI OnConsoleEnd(DWORD) {
  {
    const std::lock_guard lock(Pending().guard);
    if (!Pending().at) return FALSE;
  }
  EndCommands();
  CleanUpOnce();
  ExitProcess(STATUS_CONTROL_C_EXIT);
}

std::size_t Licences(const std::vector<LicenceItem>& items) {
  return std::count_if(items.begin(), items.end(), [](const LicenceItem& i) { return !i.emptyFolder; });
}

// The licences that are there. A missing one is not handed to the tools, which would then
// read an empty folder and find nothing wrong; it and every folder without licences are said.
std::vector<LicenceItem> PresentLicences(const std::vector<LicenceItem>& items,
                                         const ParentConsole& console) {
  std::vector<LicenceItem> present;
  for (const LicenceItem& item : items) {
    if (item.emptyFolder)
      console.ErrorLine(NoLicenceInFolderText(item.path));
    else if (GetFileAttributesW(item.path.c_str()) == INVALID_FILE_ATTRIBUTES)
      console.ErrorLine(L"Нет файла лицензии " + item.path + L".");
    else
      present.push_back(item);
  }
  return present;
}

}  // namespace

int ReportWithoutWindow(const std::vector<std::wstring>& paths, bool anotherInstanceRuns) {
  // No box of the system's either: a missing disk or a crash must not wait for a person.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  const ParentConsole console;
  if (anotherInstanceRuns) {
    console.ErrorLine(L"Orvandel уже запущен в этом сеансе: отчёт не построен.");
    return kNothingDone;
  }
  const std::vector<LicenceItem> named = ExpandLicencePaths(paths);
  const std::vector<LicenceItem> items = PresentLicences(named, console);
  if (items.empty()) {
    console.ErrorLine(L"Не найдено ни одного файла лицензии.");
    return kNothingDone;
  }
  const bool someMissing = items.size() < Licences(named);
  const BaseLocations at = TakeBaseLocations();
  // During deployment the handler lets the system end the process, as a kill would (the next
  // start recovers); a finished deployment is undone by whichever thread gets there first.
  SetConsoleCtrlHandler(OnConsoleEnd, TRUE);
  try {
    Deploy(at);
    const std::lock_guard lock(Pending().guard);
    Pending().at = &at;
  } catch (...) {
    // DeployTools has undone what it did.
    console.ErrorLine(Described(std::current_exception()));
    return kNothingDone;
  }
  int code = kSomeFailed;
  try {
    code = std::max(Decode(items, console), someMissing ? kSomeFailed : kAllDecoded);
  } catch (...) {
    console.ErrorLine(Described(std::current_exception()));
  }
  CleanUpOnce();
  return code;
}

}  // namespace orv
