/*
 * Reaches from a test process to the Unix side of Wine. Paths are mapped through an export of
 * Wine's kernel32, and programs are run by leaving a request file in a served folder and polling
 * for its answer. UnixLink joins the two: it maps both paths, has `ln` make the link, and has `rm`
 * take it away. Without the served folder no command is requested, and without the export the
 * mapped path is empty.
 */
#include "Wine.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>

#include "TestSupport.h"
#include "system/Attributes.h"

namespace orv::test {
namespace {

// The folder scripts/unix-hand.sh serves, as a Windows path; empty without one.
std::wstring HandFolder() {
  wchar_t unix[MAX_PATH];
  const DWORD n = GetEnvironmentVariableW(L"ORVANDEL_UNIX_HAND", unix, MAX_PATH);
  // A value of MAX_PATH characters or more is not copied to the buffer, so it counts as no folder.
  if (n == 0 || n >= MAX_PATH) return {};
  return WinPath(Utf8(unix));
}

}  // namespace

bool UnderWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

std::wstring UnixPath(const std::wstring& path) {
  using ToUnix = char*(CDECL*)(const wchar_t*);
  const auto toUnix = reinterpret_cast<ToUnix>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  char* unix = toUnix ? toUnix(path.c_str()) : nullptr;
  if (!unix) return {};
  const std::wstring wide = FromUtf8(unix);
  HeapFree(GetProcessHeap(), 0, unix);
  return wide;
}

std::optional<int> RunUnix(const std::vector<std::wstring>& argv) {
  const std::wstring hand = HandFolder();
  if (hand.empty()) return {};
  static std::atomic<unsigned> requests{0};
  const std::wstring name =
      hand + L"\\" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++requests);
  std::string lines;
  for (const std::wstring& arg : argv) lines += Utf8(arg) + "\n";
  WriteBytes(name + L".tmp", lines);
  if (!MoveFileExW((name + L".tmp").c_str(), (name + L".req").c_str(), MOVEFILE_REPLACE_EXISTING)) return {};
  // The hand runs each command under a minute's timeout.
  std::optional<std::string> status;
  // 1800 waits of 50 ms make 90 seconds, longer than the hand's minute, so the answer for a
  // timed-out command is still awaited.
  for (int i = 0; i < 1800 && !(status = TryReadBytes(name + L".done")); ++i) Sleep(50);
  if (!status) return {};
  DeleteFileW((name + L".done").c_str());
  return std::atoi(status->c_str());
}

UnixLink::UnixLink(const std::wstring& path, const std::wstring& target) : at(path) {
  const std::wstring unixAt = UnixPath(at), unixTarget = UnixPath(target);
  made = !unixAt.empty() && !unixTarget.empty() && RunUnix({L"/bin/ln", L"-s", unixTarget, unixAt}) == 0 &&
         IsLink(at);
}

UnixLink::~UnixLink() {
  if (!IsLink(at)) return;
  RunUnix({L"/bin/rm", L"-f", UnixPath(at)});
}

}  // namespace orv::test
