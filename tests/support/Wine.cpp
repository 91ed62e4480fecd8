#include "Wine.h"

#include <windows.h>

#include <functional>

namespace orv::test {
namespace {

bool IsReparsePoint(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Polls for up to five seconds.
bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 100 && !done(); ++i) Sleep(50);
  return done();
}

}  // namespace

bool UnderWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

std::wstring UnixPath(const std::wstring& path) {
  using ToUnix = char*(CDECL*)(const wchar_t*);
  const auto toUnix = reinterpret_cast<ToUnix>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  char* unix = toUnix ? toUnix(path.c_str()) : nullptr;
  if (!unix) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, unix, -1, nullptr, 0);
  std::wstring wide(n > 0 ? n - 1 : 0, L'\0');
  if (n > 1) MultiByteToWideChar(CP_UTF8, 0, unix, -1, wide.data(), n);
  HeapFree(GetProcessHeap(), 0, unix);
  return wide;
}

bool StartUnix(const std::wstring& commandLine) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::wstring line = commandLine;
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return false;
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return true;
}

UnixLink::UnixLink(const std::wstring& path, const std::wstring& target) : at(path) {
  const std::wstring unixAt = UnixPath(at), unixTarget = UnixPath(target);
  made = !unixAt.empty() && !unixTarget.empty() &&
         StartUnix(L"Z:\\bin\\ln -s \"" + unixTarget + L"\" \"" + unixAt + L"\"") &&
         WaitFor([&] { return IsReparsePoint(at); });
}

UnixLink::~UnixLink() {
  if (!IsReparsePoint(at)) return;
  StartUnix(L"Z:\\bin\\rm -f \"" + UnixPath(at) + L"\"");
  WaitFor([&] { return !IsReparsePoint(at); });
}

}  // namespace orv::test
