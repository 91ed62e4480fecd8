#include "ReportMode.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "FaultPoints.h"
#include "StartUp.h"
#include "actions/LicenceRun.h"
#include "core/Error.h"
#include "core/Paths.h"
#include "core/Text.h"
#include "core/Usage.h"
#include "gui/Application.h"
#include "gui/ProcessorFault.h"
#include "gui/Window.h"
#include "system/Console.h"
#include "system/Deploy.h"
#include "system/Encoding.h"
#include "system/Folders.h"
#include "system/Handle.h"
#include "system/LicencePaths.h"
#include "system/RunCommand.h"
#include "system/ThisComputer.h"
#include "system/WriteBeside.h"
#include "uSplashScreen.h"

namespace orv {
namespace {

constexpr int kAllDecoded = 0, kSomeFailed = 1, kNothingDone = 2;
// The licences' results stand, but the close could not put the machine back as it was (a file
// set aside, a close that could not finish, the configuration left naming our tools): the next
// run must. Above 0 and 1; "nothing could be done" stays 2, for there are no results to stand.
constexpr int kMachineNeedsNextRun = 3;

std::wstring Described(const std::exception_ptr& error) { return WithClosingDot(ErrorMessage(error)); }

// The run's host without a window: the reports only go to their files, and what the run
// meets besides them goes to the console.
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
  void LicenceFailed(const std::exception_ptr& error) override {
    // A processor fault is no licence's failure: it ends the run.
    try {
      std::rethrow_exception(error);
    } catch (const EProcessorFault&) {
      throw;
    } catch (...) {
      console_.ErrorLine(Described(error));
    }
  }
  // The report's only copy goes to the standard output, before the overview.
  void ReportNotSaved(const std::wstring& report) override { console_.Line(TrimControl(report)); }
  void PathSkipped(const std::wstring& said) override { console_.ErrorLine(said); }
  // Every licence has its line in the overview, one alone too.
  bool ShowsOneLicenceAlone() override { return false; }

 private:
  const ParentConsole& console_;
  TextReportPane pane_;
};

// The overview lines, then the table when one is asked for. Gives whether the table could
// be written.
bool Tell(const std::vector<OverviewEntry>& entries, const std::vector<UnreadableFolder>& unreadable,
          const StartRequest& request, const ParentConsole& console) {
  const bool fullPaths = !entries.empty() && CoversSeveralFolders(entries);
  for (const OverviewEntry& entry : entries) console.Line(OverviewLineOf(entry, fullPaths));
  for (const UnreadableFolder& folder : unreadable) console.ErrorLine(UnreadableFolderLine(folder));
  if (!request.csv) return true;
  std::vector<std::vector<std::wstring>> rows = {CsvHeader()};
  const std::wstring computer = ComputerName();
  for (const OverviewEntry& entry : entries) rows.push_back(CsvRowOf(computer, entry));
  try {
    const std::string table = CsvTable(rows, ListSeparator());
    WriteFileBeside(*request.csv, table);
    return true;
  } catch (...) {
    console.ErrorLine(Described(std::current_exception()));
    return false;
  }
}

// The run over the console host, then its overview. Gives the exit code.
int Decode(const RunItems& run, const StartRequest& request, const Deployment& deployment,
           const ParentConsole& console) {
  ConsoleHost host(console);
  const std::vector<OverviewEntry> entries = RunLicences(run, host, ToolsOf(deployment));
  const bool written = Tell(entries, run.unreadable, request, console);
  const bool all = std::all_of(entries.begin(), entries.end(), [](const OverviewEntry& e) {
    return e.decoded.has_value() && e.saveError.empty();
  });
  const bool refused =
      std::any_of(run.items.begin(), run.items.end(), [](const LicenceItem& i) { return i.refused; });
  if (!written) return kNothingDone;
  return all && run.unreadable.empty() && !refused ? kAllDecoded : kSomeFailed;
}

// What the clean-up could not settle, or set aside, is said on standard error. Whether there
// was any.
bool TellCloseNotices(Deployment& deployment) {
  const std::vector<std::wstring> notices = CloseNotices(deployment);
  for (const std::wstring& notice : notices) ParentConsole().ErrorLine(notice);
  return !notices.empty();
}

// The console's handler is called with no context of ours: it reaches the run's deployment
// here, as the session's window does, while the run holds it (ReachFromHandlers). The lock
// keeps the run from letting it go while a handler uses it.
std::mutex reachGuard;
Deployment* reachable = nullptr;

void Reach(Deployment* deployment) {
  const std::lock_guard lock(reachGuard);
  reachable = deployment;
}

struct ReachFromHandlers {
  explicit ReachFromHandlers(Deployment& deployment) { Reach(&deployment); }
  ~ReachFromHandlers() { Reach(nullptr); }
  ReachFromHandlers(const ReachFromHandlers&) = delete;
  ReachFromHandlers& operator=(const ReachFromHandlers&) = delete;
};

// The tool that runs goes first, then the machine is restored, once, whoever gets there first;
// with `tell`, what the clean-up could not settle is said. Whether the tools were in place.
bool EndTools(bool tell) {
  const std::lock_guard lock(reachGuard);
  if (!reachable || !reachable->InPlace()) return false;
  EndCommands();
  RemoveTools(*reachable);
  if (tell) TellCloseNotices(*reachable);
  return true;
}

// Ctrl+C or a closed console end the process on the handler's thread (a log-off or a shut-down
// comes to SessionWatch instead).
// During deployment the system ends the process, as a kill would (the next start recovers).
BOOL WINAPI OnConsoleEnd(DWORD) {
  if (!EndTools(true)) return FALSE;
  ExitProcess(STATUS_CONTROL_C_EXIT);
}

// A GUI process that has loaded user32 gets no log-off or shut-down event on its console: it
// hears of the end of the session only through a top-level window. Report mode keeps a hidden
// one on a thread of its own, which answers while the main thread waits for a tool; at the end
// the tools go and the machine is restored before it returns, as the main window does.
class SessionWatch {
 public:
  SessionWatch() : ready_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    thread_ = std::thread([this] { Run(); });
    WaitForSingleObject(ready_.Get(), INFINITE);
  }
  ~SessionWatch() {
    if (window_) PostMessageW(window_, WM_CLOSE, 0, 0);
    thread_.join();
  }
  SessionWatch(const SessionWatch&) = delete;
  SessionWatch& operator=(const SessionWatch&) = delete;

 private:
  // Top-level, never shown; without it the session's end would come as a kill.
  class Hidden : public Window {
   public:
    static constexpr const wchar_t* kClassName = L"OrvandelReportSession";
    Hidden() {
      RegisterClassOnce(kClassName, COLOR_BTNFACE);
      CreateCustom(kClassName, App().Title().c_str(), WS_POPUP, WS_EX_TOOLWINDOW, nullptr);
    }

   protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
      switch (message) {
        case WM_QUERYENDSESSION:
          return TRUE;
        case WM_ENDSESSION:
          if (wParam) EndTools(false);
          return 0;
        case WM_CLOSE:
          DestroyWindow(Handle());
          return 0;
        case WM_DESTROY:
          PostQuitMessage(0);
          return 0;
      }
      return Window::HandleMessage(message, wParam, lParam);
    }
  };

  // The window lives and goes on this thread, which owns it.
  void Run() {
    std::optional<Hidden> hidden;
    try {
      hidden.emplace();
      window_ = hidden->Handle();
    } catch (const EOSError&) {
      // No window to be had (no desktop yet): the run goes on without the watch.
    }
    SetEvent(ready_.Get());
    if (!window_) return;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  }

  Handle ready_;
  HWND window_ = nullptr;
  std::thread thread_;
};

}  // namespace

void ReportFaultsWithoutBox() {
  // No box of the system's either: a missing disk or a crash must not wait for a person.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  // What nobody handles (a fault in a module of others, which cannot be unwound; an error that
  // ends in std::terminate; either on any thread, at any time): said, the machine restored
  // where deployment got that far (LastChanceRemoval), and exit code 2.
  ReportUnhandledFaultsWithoutBox(
      [](const std::exception_ptr& error) { ParentConsole().ErrorLine(Described(error)); }, kNothingDone);
}

int ReportWithoutWindow(const StartRequest& request, bool anotherInstanceRuns) {
  FaultPoint(L"report-start");
  const ParentConsole console;
  if (anotherInstanceRuns) {
    console.ErrorLine(L"Orvandel уже запущен в этом сеансе: отчёт не построен.");
    return kNothingDone;
  }
  if (request.csvWithoutFile) {
    console.ErrorLine(L"После /csv не указан файл таблицы.");
    return kNothingDone;
  }
  // No path: this computer's licences, where the platform looks for them.
  const RunItems run =
      request.paths.empty() ? ThisComputersLicenceItems() : ExpandLicencePaths(request.paths);
  if (!HoldsLicence(run.items)) {
    // Nothing for the tools: the run says what it met without them in place.
    ConsoleHost host(console);
    RunLicences(run, host, ToolsAccess{});
    for (const UnreadableFolder& folder : run.unreadable) console.ErrorLine(UnreadableFolderLine(folder));
    console.ErrorLine(kNoLicenceFound);
    return kNothingDone;
  }
  Deployment deployment;
  // What the last chance's clean-up could not settle is said after it, as at every close.
  const LastChanceRemoval lastChance(deployment,
                                     [](const std::wstring& notice) { ParentConsole().ErrorLine(notice); });
  const ReachFromHandlers reach(deployment);
  SetConsoleCtrlHandler(OnConsoleEnd, TRUE);
  const SessionWatch session;
  try {
    // The splash while the tools are put in place, gone before the licences are decoded.
    StartUpSplash splash;
    splash.Deploy(deployment, SplashNeed::WhereAWindowCanBeMade);
    splash.Close();
  } catch (...) {
    // DeployTools has undone what it did.
    console.ErrorLine(Described(std::current_exception()));
    TellCloseNotices(deployment);
    return kNothingDone;
  }
  int code = kSomeFailed;
  try {
    FaultPoint(L"report");
    code = Decode(run, request, deployment, console);
  } catch (const EProcessorFault&) {
    console.ErrorLine(Described(std::current_exception()));
    code = kNothingDone;
  } catch (...) {
    console.ErrorLine(Described(std::current_exception()));
  }
  RemoveTools(deployment);
  // Also what a clean-up at the end of the session left untold.
  if (TellCloseNotices(deployment) && code != kNothingDone) code = kMachineNeedsNextRun;
  // Removed at the end of the session while workers still ran: what they left goes now.
  if (CommandsEnded()) DeleteWhatCommandsLeft(deployment);
  return code;
}

void PrintUsage() { ParentConsole().Line(TrimControl(UsageText())); }

}  // namespace orv
