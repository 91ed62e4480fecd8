#include "system/RunningInstance.h"

namespace orv {

namespace {

constexpr const wchar_t* kReadyEvent = L"Orvandel-Window-Ready";
constexpr const wchar_t* kNoWindowEvent = L"Orvandel-No-Window";
// The one instance of a logon owns a mutex of this name, which other programs know it by.
constexpr const wchar_t* kInstanceMutex = L"Proj";

// Made by whichever of the two starts comes first, manual-reset, not set.
Handle Event(const wchar_t* name) { return Handle(CreateEventW(nullptr, TRUE, FALSE, name)); }

}  // namespace

// The handle stays open until the process ends, so the name lives exactly as long as the
// first instance. The first instance owns it and never lets go: a second start that waits
// on it learns of that instance's end.
bool IsAlreadyRunning() {
  if (const Handle running(OpenMutexW(MUTEX_ALL_ACCESS, FALSE, kInstanceMutex)); running) return true;
  // Two starts at the same instant both fail the open: the later creation finds the mutex made.
  return CreateMutexW(nullptr, TRUE, kInstanceMutex) && GetLastError() == ERROR_ALREADY_EXISTS;
}

InstanceAnnouncer::InstanceAnnouncer() : ready_(Event(kReadyEvent)), noWindow_(Event(kNoWindowEvent)) {}

RunningInstance WaitForRunningInstance(DWORD limit) {
  const Handle ready = Event(kReadyEvent), noWindow = Event(kNoWindowEvent);
  const Handle instance(OpenMutexW(SYNCHRONIZE, FALSE, kInstanceMutex));
  if (!ready || !noWindow || !instance) return RunningInstance::Gone;
  const HANDLE objects[] = {ready.Get(), noWindow.Get(), instance.Get()};
  switch (WaitForMultipleObjects(3, objects, FALSE, limit)) {
    case WAIT_OBJECT_0:
      return RunningInstance::Ready;
    case WAIT_OBJECT_0 + 1:
      return RunningInstance::NoWindow;
    case WAIT_TIMEOUT:
      return RunningInstance::Silent;
    default:
      return RunningInstance::Gone;  // abandoned (or released): its end
  }
}

HWND RunningMainWindow() {
  // Ready is set right after the window was made; a moment's grace all the same.
  for (int waited = 0; waited < 2000; waited += 100) {
    if (const HWND window = FindWindowW(L"TfMain", L"Orvandel")) return window;
    Sleep(100);
  }
  return nullptr;
}

}  // namespace orv
