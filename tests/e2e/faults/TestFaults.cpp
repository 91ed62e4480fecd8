#include "TestFaults.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "core/Error.h"
#include "uMain.h"

namespace orv::test {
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
  if (point == L"start-up" && fault == L"start-up") OwnFault();
  if (point == L"start-up" && fault == L"start-up-foreign") fill(nowhere, 0, 16);
  if (point == L"report" && fault == L"report") OwnFault();
  if (point == L"report" && fault == L"report-foreign") fill(nowhere, 0, 16);
  if (point == L"handler" && fault == L"handler") fMain->Button3.onClick = [] { OwnFault(); };
  if (point == L"handler" && fault == L"main-window") throw Exception(L"The main window could not be made");
}

}  // namespace orv::test
