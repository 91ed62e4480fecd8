#include "system/HandOver.h"

#include <shellapi.h>

#include "core/HandOver.h"

namespace orv {

namespace {

constexpr const wchar_t* kReadyEvent = L"Orvandel-Window-Ready";
constexpr const wchar_t* kNoWindowEvent = L"Orvandel-No-Window";
constexpr const wchar_t* kInstanceMutex = L"Proj";

// Made by whichever of the two starts comes first, manual-reset, not set.
HANDLE Event(const wchar_t* name) { return CreateEventW(nullptr, TRUE, FALSE, name); }

}  // namespace

InstanceAnnouncer::InstanceAnnouncer() : ready_(Event(kReadyEvent)), noWindow_(Event(kNoWindowEvent)) {}

InstanceAnnouncer::~InstanceAnnouncer() {
  if (ready_) CloseHandle(ready_);
  if (noWindow_) CloseHandle(noWindow_);
}

RunningInstance WaitForRunningInstance(DWORD limit) {
  const HANDLE ready = Event(kReadyEvent), noWindow = Event(kNoWindowEvent);
  const HANDLE instance = OpenMutexW(SYNCHRONIZE, FALSE, kInstanceMutex);
  RunningInstance said = RunningInstance::Gone;
  if (ready && noWindow && instance) {
    const HANDLE objects[] = {ready, noWindow, instance};
    switch (WaitForMultipleObjects(3, objects, FALSE, limit)) {
      case WAIT_OBJECT_0: said = RunningInstance::Ready; break;
      case WAIT_OBJECT_0 + 1: said = RunningInstance::NoWindow; break;
      case WAIT_TIMEOUT: said = RunningInstance::Silent; break;
      default: said = RunningInstance::Gone; break;  // abandoned (or released): its end
    }
  }
  for (const HANDLE h : {ready, noWindow, instance})
    if (h) CloseHandle(h);
  return said;
}

HWND RunningMainWindow() {
  // Ready is set right after the window was made; a moment's grace all the same.
  for (int waited = 0; waited < 2000; waited += 100) {
    if (const HWND window = FindWindowW(L"TfMain", L"Orvandel")) return window;
    Sleep(100);
  }
  return nullptr;
}

bool HandOver(HWND running, const std::vector<std::wstring>& fullPaths) {
  const std::vector<unsigned char> bytes = EncodeHandOver(fullPaths);
  COPYDATASTRUCT data{kHandOverTag, static_cast<DWORD>(bytes.size()),
                      const_cast<unsigned char*>(bytes.data())};
  DWORD pid = 0;
  GetWindowThreadProcessId(running, &pid);
  // We were started by the user, so we may hand the right to come to the front on.
  AllowSetForegroundWindow(pid);
  DWORD_PTR taken = 0;
  // A decode blocks the running window while the tools run; give it time to answer.
  return SendMessageTimeoutW(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, 120000,
                             &taken) &&
         taken == TRUE;
}

std::optional<std::vector<std::wstring>> ReceiveHandOver(LPARAM copyData) {
  const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(copyData);
  if (!data) return std::nullopt;
  return DecodeHandOver(data->dwData, static_cast<const unsigned char*>(data->lpData), data->cbData);
}

void BringToFront(HWND window) {
  if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
  SetForegroundWindow(window);
}

std::vector<std::wstring> TakeDroppedFiles(HDROP drop) {
  std::vector<std::wstring> files;
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    std::wstring file(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
    file.resize(DragQueryFileW(drop, i, file.data(), static_cast<UINT>(file.size())));
    if (!file.empty()) files.push_back(std::move(file));
  }
  DragFinish(drop);
  return files;
}

}  // namespace orv
