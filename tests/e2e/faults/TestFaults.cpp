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
//   report-uncaught   /report, once the tools are in place, raises on a thread of its own an
//                     error nothing catches
//   list-denied       a folder named "Unreadable", given or dropped, cannot be listed
//                     (ERROR_ACCESS_DENIED), as Wine running as root cannot make one
//   slow-ring-folders two seconds between the start's read of ring's files and the making
//                     of its folders: the gap another user aims at, wide enough for a test's link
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

}  // namespace

void FaultPoint(const wchar_t* where) {
  wchar_t wanted[64] = L"";
  GetEnvironmentVariableW(L"ORVANDEL_TEST_FAULT", wanted, 64);
  const std::wstring point = where, fault = wanted;
  if (point == L"entry") SetLowerFaultPoints(FaultPoint);
  if (point == L"extract-write" && fault == L"disk-full") throw EOSError(SystemErrorMessage(ERROR_DISK_FULL));
  if ((point == L"extract-worker" && fault == L"extract-worker") ||
      (point == L"read-worker" && fault == L"read-worker"))
    OwnFault();
  if (point == L"report" && fault == L"report-uncaught")
    std::thread([] { throw std::runtime_error("An error nothing caught"); }).join();
  if (point == L"list Unreadable" && fault == L"list-denied") SetLastError(ERROR_ACCESS_DENIED);
  if (point == L"ring-folders" && fault == L"slow-ring-folders") Sleep(2000);
  if (point == L"start-up" && fault == L"start-up") OwnFault();
  if (point == L"start-up" && fault == L"start-up-foreign") fill(nowhere, 0, 16);
  if (point == L"report" && fault == L"report") OwnFault();
  if (point == L"report" && fault == L"report-foreign") fill(nowhere, 0, 16);
  if (point == L"handler" && fault == L"handler") fMain->Button3.onClick = [] { OwnFault(); };
  if (point == L"handler" && fault == L"main-window") throw Exception(L"The main window could not be made");
}

}  // namespace orv
