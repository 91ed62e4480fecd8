#include "ReportMode.h"

#include <windows.h>

#include <algorithm>
#include <memory>

#include "actions/LicenceRun.h"
#include "core/Error.h"
#include "gui/Application.h"
#include "system/Console.h"
#include "system/Deploy.h"
#include "system/LicencePaths.h"
#include "system/ToolsFolder.h"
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

// The decode path's host without a window: the reports only go to their files, and what
// fails goes to the console.
class ConsoleHost : public LicenceHost {
 public:
  explicit ConsoleHost(const ParentConsole& console) : console_(console) {}
  ReportPane& Pane() override { return pane_; }
  void ProcessMessages() override { App().ProcessMessages(); }
  std::wstring ChosenLicence() override { return {}; }
  bool AutoSave() override { return true; }
  void Choose(const std::wstring&) override {}
  void Decoding(const std::wstring&) override {}
  void ReportComplete() override {}
  void LicenceFailed(const std::exception_ptr& error) override { console_.ErrorLine(Described(error)); }

 private:
  const ParentConsole& console_;
  TextReportPane pane_;
};

int Decode(const std::vector<LicenceItem>& items, const BaseLocations& at, const ParentConsole& console) {
  ConsoleHost host(console);
  const std::vector<BatchEntry> entries =
      DecodeLicenceBatch(items, host.AutoSave(), host, {ToolsWorkingFolder(at.tempFolder)});
  for (const BatchEntry& entry : entries) console.Line(OverviewLine(entry));
  const bool all =
      std::all_of(entries.begin(), entries.end(), [](const BatchEntry& e) { return e.decoded.has_value(); });
  return all ? kAllDecoded : kSomeFailed;
}

std::size_t Licences(const std::vector<LicenceItem>& items) {
  return std::count_if(items.begin(), items.end(), [](const LicenceItem& i) { return !i.emptyFolder; });
}

// The licences that are there. A missing one is not handed to the tools, which would then
// read an empty folder and find nothing wrong; it and every folder without licences are said.
std::vector<LicenceItem> PresentLicences(const std::vector<LicenceItem>& items, const ParentConsole& console) {
  std::vector<LicenceItem> present;
  for (const LicenceItem& item : items) {
    if (item.emptyFolder) console.ErrorLine(NoLicenceInFolderText(item.path));
    else if (GetFileAttributesW(item.path.c_str()) == INVALID_FILE_ATTRIBUTES)
      console.ErrorLine(L"Нет файла лицензии " + item.path + L".");
    else present.push_back(item);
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
  try {
    Deploy(at);
  } catch (...) {
    // Left as a failed start of the window leaves it: the clean-up is only sound once
    // deployment has taken the ring configuration over.
    console.ErrorLine(Described(std::current_exception()));
    return kNothingDone;
  }
  int code = kSomeFailed;
  try {
    code = std::max(Decode(items, at, console), someMissing ? kSomeFailed : kAllDecoded);
  } catch (...) {
    console.ErrorLine(Described(std::current_exception()));
  }
  RemoveTools(at);
  return code;
}

}  // namespace orv
