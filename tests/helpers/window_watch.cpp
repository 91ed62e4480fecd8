// make run's eyes on the program (scripts/run.sh), where there is no display to look at:
//   window_watch DESKTOP CLASS SECONDS shown|close
// shown: waits until a visible top-level window of CLASS on the Wine desktop DESKTOP answers
//        messages and its pane (the child 1011) holds text, that is, it has had its first
//        paint; prints "caption=", "window=LEFT TOP WIDTH HEIGHT" and "pid=" lines.
// close: closes that window as its close button does (SC_CLOSE) and waits for its process to
//        end; prints "exit=CODE".
// Ends with 0, or 1 with the reason on standard error when SECONDS pass first. Asked from the
// window itself, not from Wine's trace, so nothing depends on when the trace reaches a file.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

constexpr int kPaneId = 1011;

DWORD Now() { return GetTickCount(); }

void Say(std::FILE* to, const char* format, const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(size > 0 ? size : 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, utf8.data(), size, nullptr, nullptr);
  std::fprintf(to, format, utf8.c_str());
}

bool Answers(HWND window) {
  DWORD_PTR result = 0;
  return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &result) != 0;
}

// The window once it is shown and ready, or nullptr when the time is up.
HWND WaitShown(const wchar_t* className, DWORD until) {
  while (Now() < until) {
    HWND window = FindWindowW(className, nullptr);
    const HWND pane = window ? GetDlgItem(window, kPaneId) : nullptr;
    if (window && IsWindowVisible(window) && Answers(window) && pane &&
        SendMessageW(pane, WM_GETTEXTLENGTH, 0, 0) > 0) {
      // What the first answer queued (the pane's text, its paint) is done by the next one.
      Sleep(500);
      if (Answers(window)) return window;
    }
    Sleep(100);
  }
  return nullptr;
}

int Shown(HWND window) {
  wchar_t caption[256] = L"";
  GetWindowTextW(window, caption, 256);
  RECT r{};
  GetWindowRect(window, &r);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  Say(stdout, "caption=%s\n", caption);
  std::printf("window=%ld %ld %ld %ld\npid=%lu\n", r.left, r.top, r.right - r.left, r.bottom - r.top, pid);
  return 0;
}

int Close(HWND window, DWORD until) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  const HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!process) {
    std::fprintf(stderr, "window_watch: cannot open the window's process %lu\n", pid);
    return 1;
  }
  PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  const DWORD left = until > Now() ? until - Now() : 0;
  DWORD code = STILL_ACTIVE;
  const bool ended =
      WaitForSingleObject(process, left) == WAIT_OBJECT_0 && GetExitCodeProcess(process, &code);
  CloseHandle(process);
  if (!ended) {
    std::fprintf(stderr, "window_watch: the program did not end after its close\n");
    return 1;
  }
  std::printf("exit=%lu\n", code);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: window_watch DESKTOP CLASS SECONDS shown|close\n");
    return 2;
  }
  const std::wstring action = argv[4];
  const DWORD until = Now() + static_cast<DWORD>(_wtoi(argv[3])) * 1000;
  // The desktop is made by the program's own start: wait for it too.
  HDESK desktop = nullptr;
  while (!(desktop = OpenDesktopW(argv[1], 0, FALSE, GENERIC_ALL)) && Now() < until) Sleep(100);
  if (!desktop || !SetThreadDesktop(desktop)) {
    Say(stderr, "window_watch: no desktop %s\n", argv[1]);
    return 1;
  }
  const HWND window = WaitShown(argv[2], until);
  if (!window) {
    Say(stderr, "window_watch: no ready window of class %s\n", argv[2]);
    return 1;
  }
  if (action == L"shown") return Shown(window);
  if (action == L"close") return Close(window, until);
  std::fprintf(stderr, "window_watch: unknown action\n");
  return 2;
}
