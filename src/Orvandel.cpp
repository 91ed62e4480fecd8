// The entry point: one instance per logon, the splash screen while the tools are put in
// place, then the main window until it is closed.
#include <windows.h>

#include <memory>
#include <vector>

#include "ReportMode.h"
#include "core/CommandLine.h"
#include "gui/Application.h"
#include "gui/StartupError.h"
#include "system/Deploy.h"
#include "system/DllSearch.h"
#include "system/HandOver.h"
#include "system/LicencePaths.h"
#include "uMain.h"
#include "uSplashScreen.h"
#ifdef ORVANDEL_TEST_FAULTS
#include "TestFaults.h"  // the deliberately faulting build of the end-to-end tests only
#endif

namespace orv {
namespace {

// The mutex is never waited on: only its existence matters, and the handle stays open until
// the process ends, so the name lives exactly as long as the first instance.
bool IsAlreadyRunning() {
  if (OpenMutexW(MUTEX_ALL_ACCESS, FALSE, L"Proj")) return true;
  // Two starts at the same instant both fail the open: the later creation finds the mutex made.
  return CreateMutexW(nullptr, FALSE, L"Proj") && GetLastError() == ERROR_ALREADY_EXISTS;
}

// Files and folders given at start, made full against the current directory of this start:
// a running instance may have another one.
StartRequest TakeStartRequest() {
  StartRequest request = ParseStartRequest(StartArguments());
  for (std::wstring& path : request.paths) path = FullPathOf(path);
  if (request.csv) request.csv = FullPathOf(*request.csv);
  return request;
}

// A second start with files gives them to the running instance and ends silently.
int HandOverToRunning(const std::vector<std::wstring>& paths) {
  if (paths.empty()) return 0;
  if (const HWND running = RunningMainWindow()) HandOver(running, paths);
  return 0;
}

int Start() {
  HardenDllSearch();
  const StartRequest request = TakeStartRequest();
  // Before anything is put in place, and whether or not another instance runs.
  if (request.usage) {
    PrintUsage();
    return 0;
  }
  App();  // the application object: icon and title
  if (request.report) return ReportWithoutWindow(request, IsAlreadyRunning());
  if (IsAlreadyRunning()) return HandOverToRunning(request.paths);

  // Outside the try: the splash stays on screen, disabled, under the error box.
  std::unique_ptr<TfSplashScreen> splash;
  try {
    App().Initialize();
    splash = std::make_unique<TfSplashScreen>();
    fSplashScreen = splash.get();
    splash->Show();
    splash->Paint();
#ifdef ORVANDEL_TEST_FAULTS
    test::FaultPoint(L"start-up");
#endif
    const BaseLocations deployedAt = TakeBaseLocations();
    DeployTools(deployedAt, ExtractProgress);
    fMain = &App().CreateForm<TfMain>(deployedAt);
#ifdef ORVANDEL_TEST_FAULTS
    test::FaultPoint(L"handler");
#endif
    fMain->QueueLicences(request.paths);  // decoded once the loop runs
    splash->Close();
    splash.reset();
    fSplashScreen = nullptr;
  } catch (...) {
    ShowStartupError(std::current_exception());
    return 1;
  }
  App().Run();
  return 0;
}

}  // namespace
}  // namespace orv

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return orv::Start(); }
