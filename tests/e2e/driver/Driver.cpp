/*
 * Starts a program and works it from outside, as a person or a debugger would. A Program owns the
 * process handle, and its pid is what the window searches filter on; the handles they find then go
 * to the calls that read, click, type and close. Most waits poll through WaitUntil with a time
 * limit, so a program that stops answering makes a test fail instead of hang. For a debugged
 * start, one fetched event at a time is held and keeps the program stopped until it is answered.
 * Windows hands debug events only to the thread that created the process, so start, RunUntil and
 * Detach belong on one thread.
 */
#include "Driver.h"

#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <thread>

#include "TestSupport.h"
#include "Wine.h"

namespace orv::e2e {
namespace {

// Environment names compare without case, as Windows compares them.
struct NoCase {
  bool operator()(const std::wstring& a, const std::wstring& b) const {
    return _wcsicmp(a.c_str(), b.c_str()) < 0;
  }
};

// Lays the changes over a copy of this process's own environment. A change to a variable that
// exists under another case replaces its value but keeps the old spelling: "Path=a" changed by
// {"PATH", "b"} comes out as "Path=b". Each entry ends with a null and one more null ends the
// block, as CreateProcessW expects.
std::wstring EnvironmentBlock(const std::vector<std::pair<std::wstring, std::wstring>>& changes) {
  std::map<std::wstring, std::wstring, NoCase> variables;
  wchar_t* strings = GetEnvironmentStringsW();
  for (const wchar_t* entry = strings; *entry; entry += wcslen(entry) + 1) {
    const std::wstring line = entry;
    const size_t equals = line.find(L'=', 1);  // "=C:=C:\..." entries start with "="
    if (equals != std::wstring::npos) variables[line.substr(0, equals)] = line.substr(equals + 1);
  }
  FreeEnvironmentStringsW(strings);
  for (const auto& [name, value] : changes) variables[name] = value;
  std::wstring block;
  for (const auto& [name, value] : variables) block += name + L"=" + value + L'\0';
  block += L'\0';
  return block;
}

// Reads the caption without sending the window a message, so a program that is hung or stopped in
// the debugger cannot block a search. Captions are cut at 1023 characters.
std::wstring InternalText(HWND window) {
  wchar_t text[1024] = L"";
  InternalGetWindowText(window, text, 1024);
  return text;
}

}  // namespace

void BeDpiAware() {
  using SetContextFn = BOOL(WINAPI*)(HANDLE);
  // Looked up at run time because an older user32.dll lacks the function; SetProcessDPIAware is
  // the fallback both for that and for a refused call.
  const auto setContext = reinterpret_cast<SetContextFn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext")));
  if (!setContext || !setContext(reinterpret_cast<HANDLE>(-4) /* per monitor v2 */)) SetProcessDPIAware();
}

// A failed start returns before process_ is set, and Running, WaitExit and the destructor test it
// for that case.
Program::Program(const StartOptions& options) {
  // The quotes keep a path with spaces together as the program's first argument. CreateProcessW
  // may write into the command line, so it has to be a buffer of our own.
  std::wstring commandLine = L"\"" + options.exe + L"\"";
  if (!options.arguments.empty()) commandLine += L" " + options.arguments;
  std::wstring environment = EnvironmentBlock(options.environment);
  std::wstring desktop = options.desktop;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (options.showCommand) {
    startup.dwFlags |= STARTF_USESHOWWINDOW;
    startup.wShowWindow = *options.showCommand;
  }
  if (!desktop.empty()) startup.lpDesktop = desktop.data();
  HANDLE output = INVALID_HANDLE_VALUE;
  if (!options.outputFile.empty()) {
    // The handle must be inheritable for the child to write through it, and the sharing flags let
    // a test read the file while the child still has it open.
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    output = CreateFileW(options.outputFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         &inherited, CREATE_ALWAYS, 0, nullptr);
    startup.dwFlags |= STARTF_USESTDHANDLES;
    startup.hStdOutput = startup.hStdError = output;
  }
  PROCESS_INFORMATION info{};
  const DWORD flags = CREATE_UNICODE_ENVIRONMENT | (options.debugged ? DEBUG_ONLY_THIS_PROCESS : 0) |
                      (options.newProcessGroup ? CREATE_NEW_PROCESS_GROUP : 0);
  const wchar_t* folder = options.currentFolder.empty() ? nullptr : options.currentFolder.c_str();
  const BOOL started =
      CreateProcessW(options.exe.c_str(), commandLine.data(), nullptr, nullptr,
                     output != INVALID_HANDLE_VALUE, flags, environment.data(), folder, &startup, &info);
  // The child has its own inherited copy by now; ours would only keep the file open longer.
  if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
  if (!started) return;
  CloseHandle(info.hThread);
  process_ = info.hProcess;
  pid_ = info.dwProcessId;
  debugged_ = options.debugged;
}

Program::~Program() {
  if (!process_) return;
  // Detaching comes first: a process stopped at an unanswered debug event could not finish ending,
  // and the wait below would run to its limit.
  Detach();
  if (Running()) {
    TerminateProcess(process_, 255);
    WaitForSingleObject(process_, 10000);
  }
  CloseHandle(process_);
}

bool Program::Running() const { return process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }

// Empty stands for a time-out as well as for a start that failed. The code is read only after the
// process has ended, so STILL_ACTIVE is never returned as a placeholder for a running one.
std::optional<DWORD> Program::WaitExit(Millis limit) {
  if (!process_ || WaitForSingleObject(process_, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0)
    return {};
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  return code;
}

// Lets the program go on from the held event; held_ must be set. The file handles that come with
// process and library events belong to the debugger and would pile up if not closed here. An
// access violation (0xC0000005) is passed on to the program's own handlers, while a breakpoint is
// swallowed. Answering the exit event ends the debugging.
void Program::Answer() {
  const DEBUG_EVENT& event = *held_;
  if (event.dwDebugEventCode == CREATE_PROCESS_DEBUG_EVENT) CloseHandle(event.u.CreateProcessInfo.hFile);
  if (event.dwDebugEventCode == LOAD_DLL_DEBUG_EVENT) CloseHandle(event.u.LoadDll.hFile);
  // The program's own exceptions go on to its handlers; breakpoints and steps are the debugger's.
  const DWORD code =
      event.dwDebugEventCode == EXCEPTION_DEBUG_EVENT ? event.u.Exception.ExceptionRecord.ExceptionCode : 0;
  const bool theirs = code && code != EXCEPTION_BREAKPOINT && code != EXCEPTION_SINGLE_STEP;
  ContinueDebugEvent(event.dwProcessId, event.dwThreadId, theirs ? DBG_EXCEPTION_NOT_HANDLED : DBG_CONTINUE);
  if (event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT) debugged_ = false;
  held_.reset();
}

// On true the program is left stopped at the matching event, so the caller can act at that exact
// point; the next RunUntil or Detach lets it go on. False means the time ran out or the program
// ended. The exit event is never offered to the condition.
bool Program::RunUntil(const std::function<bool(const DEBUG_EVENT&)>& stop, Millis limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (held_) Answer();
    if (!debugged_) return false;
    const auto left = std::chrono::duration_cast<Millis>(end - std::chrono::steady_clock::now()).count();
    DEBUG_EVENT event{};
    if (left < 0 || !WaitForDebugEvent(&event, static_cast<DWORD>(left))) return false;
    held_ = event;
    if (event.dwDebugEventCode != EXIT_PROCESS_DEBUG_EVENT && stop(event)) return true;
  }
}

void Program::Detach() {
  if (!debugged_) return;
  // An event left unanswered would be lost to the detach, along with the choice of who handles an
  // exception.
  if (held_) Answer();
  DebugSetProcessKillOnExit(FALSE);
  DebugActiveProcessStop(pid_);
  debugged_ = false;
}

std::wstring Program::LoadedLibrary(const DEBUG_EVENT& event) const {
  if (event.dwDebugEventCode != LOAD_DLL_DEBUG_EVENT) return {};
  wchar_t path[MAX_PATH] = L"";
  GetMappedFileNameW(process_, event.u.LoadDll.lpBaseOfDll, path, MAX_PATH);
  // The mapped name is a device path, such as \Device\HarddiskVolume1\tools\7z.dll, of which
  // "7z.dll" is returned. If the lookup fails the path is empty, npos + 1 wraps to 0 and the
  // result is empty too.
  const std::wstring name = path;
  return name.substr(name.find_last_of(L'\\') + 1);
}

// The condition is tested before the clock, so it runs at least once even with a limit of zero. A
// slow condition can overrun the limit, since it is not interrupted.
bool WaitUntil(const std::function<bool()>& condition, Millis limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(10ms);
  }
}

// A null class name or caption matches any window.
struct TopSearch {
  DWORD pid;
  const wchar_t* className;
  const wchar_t* caption;
  std::vector<HWND> found;
};

// Returns TRUE for matches too, because FALSE would end the enumeration at the first one. Hidden
// windows are passed over.
BOOL CALLBACK CollectTop(HWND window, LPARAM data) {
  auto& s = *reinterpret_cast<TopSearch*>(data);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != s.pid || !IsWindowVisible(window)) return TRUE;
  if (s.className && ClassOf(window) != s.className) return TRUE;
  if (s.caption && InternalText(window) != s.caption) return TRUE;
  s.found.push_back(window);
  return TRUE;
}

std::vector<HWND> TopWindows(DWORD pid, const wchar_t* className, const wchar_t* caption) {
  TopSearch search{pid, className, caption, {}};
  EnumWindows(CollectTop, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND WaitWindow(DWORD pid, const wchar_t* className, const wchar_t* caption, Millis limit) {
  HWND found = nullptr;
  WaitUntil(
      [&] {
        const auto windows = TopWindows(pid, className, caption);
        found = windows.empty() ? nullptr : windows.front();
        return found != nullptr;
      },
      limit);
  return found;
}

// A window that is merely hidden counts as gone.
bool WaitGone(HWND window, Millis limit) {
  return WaitUntil([&] { return !IsWindow(window) || !IsWindowVisible(window); }, limit);
}

struct ChildSearch {
  const wchar_t* className;
  const wchar_t* text;
  std::vector<HWND> found;
};

// EnumChildWindows descends into children of children, so the matches may lie at any depth. Class
// names compare without case here, unlike in CollectTop.
BOOL CALLBACK CollectChild(HWND window, LPARAM data) {
  auto& s = *reinterpret_cast<ChildSearch*>(data);
  if (s.className && _wcsicmp(ClassOf(window).c_str(), s.className) != 0) return TRUE;
  if (s.text && InternalText(window) != s.text) return TRUE;
  s.found.push_back(window);
  return TRUE;
}

std::vector<HWND> Children(HWND parent, const wchar_t* className, const wchar_t* text) {
  ChildSearch search{className, text, {}};
  EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND Child(HWND parent, const wchar_t* className, const wchar_t* text) {
  const auto found = Children(parent, className, text);
  return found.empty() ? nullptr : found.front();
}

HWND ChildById(HWND parent, int id) {
  for (HWND child : Children(parent))
    if (GetDlgCtrlID(child) == id) return child;
  return nullptr;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[256] = L"";
  GetClassNameW(window, name, 256);
  return name;
}

// Asks the control itself by message, since GetWindowTextW does not fetch a control's text from
// another process. The extra character is room for the null, and the final resize drops it. If the
// second message times out, copied stays 0 and the text is empty.
std::wstring Text(HWND window) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 20000, &length))
    return L"<no answer>";
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()), SMTO_NORMAL,
                      20000, &copied);
  text.resize(copied);
  return text;
}

void SetText(HWND window, const std::wstring& text) {
  DWORD_PTR result = 0;
  SendMessageTimeoutW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_NORMAL, 20000,
                      &result);
}

bool Enabled(HWND window) { return IsWindowEnabled(window); }

// A time-out leaves the state at 0, so it reads as not checked, as does the indeterminate state.
bool Checked(HWND checkBox) {
  DWORD_PTR state = 0;
  SendMessageTimeoutW(checkBox, BM_GETCHECK, 0, 0, SMTO_NORMAL, 20000, &state);
  return state == BST_CHECKED;
}

HWND FocusOf(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
  return info.hwndFocus;
}

RECT RectIn(HWND window, HWND reference) {
  RECT rect;
  GetWindowRect(window, &rect);
  // A RECT is mapped as two points. With the reference's client origin at (100, 50) on the screen,
  // a window at (110, 70) gets left 10 and top 20.
  MapWindowPoints(HWND_DESKTOP, reference, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

SIZE ClientSize(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  return SIZE{client.right, client.bottom};
}

// Posted, not sent: a click that opens a modal dialog would keep a sent message from returning
// until that dialog closed.
void Click(HWND button) { PostMessageW(button, BM_CLICK, 0, 0); }

void Close(HWND window) { PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0); }

bool Activate(HWND window) {
  const DWORD thread = GetWindowThreadProcessId(window, nullptr);
  return WaitUntil(
      [&] {
        // One of its thread's windows in front (an open menu, a box) is left there.
        if (GetWindowThreadProcessId(GetForegroundWindow(), nullptr) == thread) return true;
        // The request may be refused or take effect late, so success is judged by the next poll,
        // not by this call.
        SetForegroundWindow(window);
        return false;
      },
      5s);
}

// Keys go down in the given order and up in reverse: {VK_CONTROL, 'S'} gives Ctrl down, S down, S
// up, Ctrl up. Input goes to whatever is in front, hence the activation first; false also when not
// every event was accepted.
bool PressKeys(HWND window, const std::vector<WORD>& keys) {
  if (!Activate(window)) return false;
  std::vector<INPUT> inputs;
  auto key = [&](WORD vk, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    inputs.push_back(input);
  };
  for (WORD vk : keys) key(vk, false);
  for (auto vk = std::rbegin(keys); vk != std::rend(keys); ++vk) key(*vk, true);
  return SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) == inputs.size();
}

HWND WaitDialog(DWORD pid, const wchar_t* caption, Millis limit) {
  return WaitWindow(pid, L"#32770", caption, limit);
}

HWND FileNameBox(HWND dialog) {
  // Explorer-style dialogs keep the name in a combo box (cmb13) with an edit inside; older
  // ones in a plain edit (edt1).
  if (HWND combo = ChildById(dialog, 0x47C))
    if (HWND edit = Child(combo, L"Edit")) return edit;
  return ChildById(dialog, 0x480);
}

void ConfirmFileDialog(HWND dialog, const std::wstring& name) {
  // SetText waits for the control to take the name, so it is in place before the posted OK is
  // processed.
  SetText(FileNameBox(dialog), name);
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
               reinterpret_cast<LPARAM>(ChildById(dialog, IDOK)));
}

void CancelDialog(HWND dialog) {
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
               reinterpret_cast<LPARAM>(ChildById(dialog, IDCANCEL)));
}

std::wstring MessageText(HWND box) {
  // 0xFFFF is the id a standard message box gives its text. Failing that, the first label with
  // text is taken, which passes over an icon's empty one.
  if (HWND text = ChildById(box, 0xFFFF)) return Text(text);
  for (HWND label : Children(box, L"Static"))
    if (const std::wstring text = Text(label); !text.empty()) return text;
  return {};
}

void PressOk(HWND box) {
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(ChildById(box, IDOK)));
}

Freezer::Freezer(DWORD pid) : pid_(pid) {}

Freezer::~Freezer() {
  Release();
  for (const auto& [id, thread] : threads_) CloseHandle(thread);
}

// Suspend counts add up, so each thread must be suspended once per hold for the single
// ResumeThread in Release to set it going. Known threads are therefore stopped from the list and
// skipped in the snapshot, which covers the whole system and is filtered by process.
void Freezer::Hold() {
  if (held_) return;
  for (const auto& [id, thread] : threads_) SuspendThread(thread);
  // Threads started since the last hold too.
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    const DWORD id = entry.th32ThreadID;
    if (entry.th32OwnerProcessID != pid_ ||
        std::any_of(threads_.begin(), threads_.end(), [&](const auto& known) { return known.first == id; }))
      continue;
    if (const HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, id)) {
      SuspendThread(thread);
      threads_.emplace_back(id, thread);
    }
  }
  CloseHandle(snapshot);
  // No GetThreadContext to wait for each stop: under Wine it never returns for a thread that
  // waits on its debugger (a thread-start event not yet fetched), and the test is that debugger.
  held_ = true;
}

void Freezer::Release() {
  if (!held_) return;
  for (const auto& [id, thread] : threads_) ResumeThread(thread);
  held_ = false;
}

// The right edge is exclusive: left 10 and right 14 give four colours, for x 10 to 13. Copying the
// row in one go first keeps the pixels from being read off a screen that changes meanwhile.
std::vector<COLORREF> ScreenRow(int y, int left, int right) {
  std::vector<COLORREF> row;
  const HDC screen = GetDC(nullptr);
  const HDC memory = CreateCompatibleDC(screen);
  const HBITMAP bitmap = CreateCompatibleBitmap(screen, right - left, 1);
  const HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, right - left, 1, screen, left, y, SRCCOPY);
  for (int x = 0; x < right - left; ++x) row.push_back(GetPixel(memory, x, 0));
  // A bitmap still selected into a device context cannot be deleted, so the old one goes back
  // first.
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return row;
}

bool Screenshot(const std::string& unixPath) {
  const std::wstring winPath = test::WinPath(unixPath);
  // A picture left from an earlier run would otherwise pass the existence check below.
  DeleteFileW(winPath.c_str());
  return test::RunUnix({L"/usr/bin/import", L"-window", L"root", test::FromUtf8(unixPath)}) == 0 &&
         GetFileAttributesW(winPath.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void UseVirtualDesktop(const std::wstring& name, int width, int height) {
  std::wstring commandLine =
      L"explorer.exe /desktop=" + name + L"," + std::to_wstring(width) + L"x" + std::to_wstring(height);
  // The desktop outlives this test program: it must not hold the test's output open, neither
  // as its standard handles (Wine gives the Unix side of the ones passed here) nor as an
  // inherited copy, which the server keeps open for it.
  const HANDLE nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = startup.hStdOutput = startup.hStdError = nul;
  PROCESS_INFORMATION info{};
  if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                     &info)) {
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
  }
  CloseHandle(nul);
  HDESK desktop = nullptr;
  // The other process creates the desktop in its own time, so opening it is retried.
  // SetThreadDesktop moves only the calling thread and fails once that thread has windows, so call
  // this before creating any. The handle stays open because the thread goes on using it.
  WaitUntil([&] { return (desktop = OpenDesktopW(name.c_str(), 0, FALSE, GENERIC_ALL)) != nullptr; }, 10s);
  if (desktop) SetThreadDesktop(desktop);
}

}  // namespace orv::e2e
