// The fault points of the faulting test build of the program, OrvandelFaults.exe: the
// environment variable ORVANDEL_TEST_FAULT chooses a deliberate processor fault. The shipped
// program links points that do nothing.
//   start-up          a write through a null pointer in our own code, before deployment
//   start-up-foreign  the same inside a library of the system, before deployment
//   handler           the "?" button's handler faults in our own code
//   report            /report faults in our own code once the tools are in place
//   report-foreign    the same inside a library of the system
//   main-window       an error once the main window is made, before the splash goes: a
//                     start-up that fails after deployment
//   disk-full         the extraction's output stream raises the full disk's error (a C++
//                     exception inside 7-Zip's call of ours)
//   extract-worker    an extraction worker faults in our own code
//   read-worker       a licence-reading worker faults in our own code
//   report-start      /report faults in our own code first thing, before anything is read
//   report-uncaught   /report, once the tools are in place, raises on a thread of its own an
//                     error nothing catches
//   report-uncaught-held  the same once the file ORVANDEL_TEST_FAULT_GO names is there (at most
//                     60 s later): the test holds ring's configuration first
//   list-denied       a folder named "Unreadable", given or dropped, cannot be listed
//                     (ERROR_ACCESS_DENIED), as Wine running as root cannot make one
//   window-uncaught   a second after the main window is made, a thread of its own raises an
//                     error nothing catches
//   window-foreign    the "?" button's handler faults inside a library of the system
//   save-hold         a save place of this computer, checked and held, waits there before the
//                     report is written: it sets the event Orvandel.Test.SavePlaceHeld and
//                     waits up to 30 s for Orvandel.Test.SavePlaceGo
//   slow-ring-folders two seconds between the start's read of ring's files and the making
//                     of its folders: the gap another user aims at, wide enough for a test's link
// and ORVANDEL_TEST_CLOSE_LOCK_WAIT_MS replaces the close's wait for the machine lock (two
// minutes), so that a test can run into its end.
#include <windows.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "FaultPoints.h"
#include "core/Error.h"
#include "system/FaultHook.h"
#include "system/Win32Error.h"
#include "uMain.h"

namespace orv {
namespace {

int* volatile nowhere = nullptr;
void* (*volatile fill)(void*, int, size_t) = std::memset;  // the C library's, not inlined

// With a local to destroy on the way out, as a real handler would have.
__attribute__((noinline)) void OwnFault() {
  const std::wstring local(L"destroyed while the fault unwinds");
  *nowhere = static_cast<int>(local.size());
}

DWORD TestSetting(const wchar_t* name, DWORD otherwise) {
  if (std::wstring(name) != L"close-lock-wait-ms") return otherwise;
  wchar_t value[16] = L"";
  return GetEnvironmentVariableW(L"ORVANDEL_TEST_CLOSE_LOCK_WAIT_MS", value, 16) ? wcstoul(value, nullptr, 10)
                                                                                 : otherwise;
}

void WaitForGo() {
  wchar_t go[MAX_PATH] = L"";
  GetEnvironmentVariableW(L"ORVANDEL_TEST_FAULT_GO", go, MAX_PATH);
  for (int i = 0; i < 600 && GetFileAttributesW(go) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(100);
}

}  // namespace

void FaultPoint(const wchar_t* where) {
  wchar_t wanted[64] = L"";
  GetEnvironmentVariableW(L"ORVANDEL_TEST_FAULT", wanted, 64);
  const std::wstring point = where, fault = wanted;
  if (point == L"entry") {
    SetLowerFaultPoints(FaultPoint);
    SetFaultSettings(TestSetting);
  }
  if (point == L"extract-write" && fault == L"disk-full") throw EOSError(SystemErrorMessage(ERROR_DISK_FULL));
  if ((point == L"extract-worker" && fault == L"extract-worker") ||
      (point == L"read-worker" && fault == L"read-worker"))
    OwnFault();
  if (point == L"report" && fault == L"report-uncaught-held") WaitForGo();
  if (point == L"report" && (fault == L"report-uncaught" || fault == L"report-uncaught-held"))
    std::thread([] { throw std::runtime_error("An error nothing caught"); }).join();
  if (point == L"report-start" && fault == L"report-start") OwnFault();
  if (point == L"list Unreadable" && fault == L"list-denied") SetLastError(ERROR_ACCESS_DENIED);
  if (point == L"save-place-held" && fault == L"save-hold") {
    const HANDLE held = CreateEventW(nullptr, TRUE, FALSE, L"Orvandel.Test.SavePlaceHeld");
    const HANDLE go = CreateEventW(nullptr, TRUE, FALSE, L"Orvandel.Test.SavePlaceGo");
    SetEvent(held);
    WaitForSingleObject(go, 30000);
    CloseHandle(go);
    CloseHandle(held);
  }
  if (point == L"ring-folders" && fault == L"slow-ring-folders") Sleep(2000);
  if (point == L"start-up" && fault == L"start-up") OwnFault();
  if (point == L"start-up" && fault == L"start-up-foreign") fill(nowhere, 0, 16);
  if (point == L"report" && fault == L"report") OwnFault();
  if (point == L"report" && fault == L"report-foreign") fill(nowhere, 0, 16);
  if (point == L"handler" && fault == L"handler") fMain->Button3.onClick = [] { OwnFault(); };
  if (point == L"handler" && fault == L"window-foreign")
    fMain->Button3.onClick = [] { fill(nowhere, 0, 16); };
  if (point == L"handler" && fault == L"window-uncaught")
    std::thread([] {
      Sleep(1000);
      throw std::runtime_error("An error nothing caught");
    }).detach();
  if (point == L"handler" && fault == L"main-window") throw Exception(L"The main window could not be made");
}

}  // namespace orv
