// The entry point: one instance per logon, the splash screen while the tools are put in
// place, then the main window until it is closed.
#include <windows.h>

#include <optional>
#include <vector>

#include "FaultPoints.h"
#include "ReportMode.h"
#include "StartUp.h"
#include "core/CommandLine.h"
#include "core/HandOver.h"
#include "gui/Application.h"
#include "gui/ProcessorFault.h"
#include "gui/StartupError.h"
#include "system/Deploy.h"
#include "system/DllSearch.h"
#include "system/HandOver.h"
#include "system/LicencePaths.h"
#include "system/Registration.h"
#include "system/RunningInstance.h"
#include "uMain.h"

namespace orv {
namespace {

// Files and folders given at start, made full against the current directory of this start:
// a running instance may have another one.
StartRequest TakeStartRequest() {
  StartRequest request = ParseStartRequest(StartArguments());
  for (std::wstring& path : request.paths) path = FullPathOf(path);
  // The table goes where the 64-bit platform would see it too.
  if (request.csv) request.csv = NativePath(FullPathOf(*request.csv));
  return request;
}

// A second start with files gives them to the running instance and ends silently, once that
// instance's window can take them; when it cannot, the box says so and the files it left.
int HandOverToRunning(const std::vector<std::wstring>& paths) {
  if (paths.empty()) return 0;
  RunningInstance said = WaitForRunningInstance();
  if (said == RunningInstance::Ready) {
    const HWND running = RunningMainWindow();
    if (running && HandOver(running, paths)) return 0;
    said = RunningInstance::Silent;
  }
  const std::wstring text =
      HandOverRefusedText(said == RunningInstance::NoWindow, said == RunningInstance::Gone, paths);
  MessageBoxW(nullptr, text.c_str(), App().Title().c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
  return 1;
}

// The splash while the tools are put in place, then the main window until it is closed. The
// deployment is the window's: the main window removes it at its close or at the end of the
// session, the last chance of an error nobody handled before that.
int RunWindow(const StartRequest& request, const InstanceAnnouncer& announce) {
  Deployment deployment;
  const LastChanceRemoval lastChance(deployment,
                                     [](const std::wstring& notice) { App().ShowWarning(notice); });
  StartUpSplash splash;  // outside the try: it stays on screen, disabled, under the error box
  try {
    splash.Deploy(deployment, SplashNeed::Always);
    fMain = &App().CreateForm<TfMain>(deployment);
    FaultPoint(L"handler");
    fMain->QueueLicences(request.paths);  // decoded once the loop runs
    splash.Close();
  } catch (...) {
    announce.NoWindow();
    RemoveTools(deployment);  // the machine as it was before the box
    for (const std::wstring& notice : CloseNotices(deployment)) App().ShowWarning(notice);
    ShowStartupError(std::current_exception());
    return 1;
  }
  announce.WindowReady();
  App().Run();
  return 0;
}

int Start() {
  FaultPoint(L"entry");
  // From the first line: whatever nobody handles, on any thread, ends through the last chance,
  // which removes the tools once they are in place (LastChanceRemoval).
  InstallProcessorFaultHandling();
  HardenDllSearch();
  // A drive without a disk (an empty card reader) is an error of the call, not the system's box.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  const StartRequest request = TakeStartRequest();
  if (request.report) ReportFaultsWithoutBox();
  // Before anything is put in place, and whether or not another instance runs.
  if (request.usage) {
    PrintUsage();
    return 0;
  }
  if (request.registration != StartRequest::Registration::None)
    return RegistrationCommand(request.registration == StartRequest::Registration::Unregister);
  App();  // the application object: icon and title
  const bool anotherRuns = IsAlreadyRunning();
  if (anotherRuns) {
    if (request.report) return ReportWithoutWindow(request, true);
    return HandOverToRunning(request.paths);
  }
  const InstanceAnnouncer announce;
  if (request.report) {
    announce.NoWindow();
    return ReportWithoutWindow(request, false);
  }
  return RunWindow(request, announce);
}

}  // namespace
}  // namespace orv

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return orv::Start(); }
