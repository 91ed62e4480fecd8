#pragma once
// Drives a running Windows program through its real windows, as a person would: starts it,
// waits for its windows, finds controls, clicks by posted messages, reads what they show,
// and fills the common dialogs. Works on another process's windows and on this one's (from a
// second thread). Waits poll with a time limit instead of sleeping blindly.
#include <windows.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orv::e2e {

using namespace std::chrono_literals;
using Millis = std::chrono::milliseconds;

inline constexpr Millis kWindowLimit = 30s;

// Call first: the driver's own coordinates must not be scaled for it.
void BeDpiAware();

struct StartOptions {
  std::wstring exe;
  std::wstring arguments;
  std::wstring currentFolder;
  // Changed or added variables; the rest of the driver's environment is passed on.
  std::vector<std::pair<std::wstring, std::wstring>> environment;
  std::optional<WORD> showCommand;  // STARTUPINFO's wShowWindow
  std::wstring desktop;             // empty: the driver's desktop
  std::wstring outputFile;          // standard output and error into this file (created)
  bool debugged = false;            // the starting thread is its debugger: see Program::RunUntil
  bool newProcessGroup = false;     // CREATE_NEW_PROCESS_GROUP: a target for CTRL_BREAK_EVENT
};

// A started program; ended by force if it is still running when the object goes.
class Program {
 public:
  explicit Program(const StartOptions& options);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  DWORD Pid() const { return pid_; }
  HANDLE Handle() const { return process_; }
  bool Running() const;
  // The exit code, or nothing when the program is still running after `limit`.
  std::optional<DWORD> WaitExit(Millis limit = kWindowLimit);

  // A debugged program runs only in here: its debug events are answered until `stop` holds
  // for one, which is left unanswered, so that the program is held at that point of its work
  // until the next call. False when the program ended or `limit` passed first.
  bool RunUntil(const std::function<bool(const DEBUG_EVENT&)>& stop, Millis limit = kWindowLimit);
  // The debugging ends; the program runs on by itself.
  void Detach();
  // The file name of the library a LOAD_DLL_DEBUG_EVENT reports, e.g. "7z.dll".
  std::wstring LoadedLibrary(const DEBUG_EVENT& event) const;

 private:
  void Answer();

  HANDLE process_ = nullptr;
  DWORD pid_ = 0;
  bool debugged_ = false;
  std::optional<DEBUG_EVENT> held_;
};

// Polls `condition` until it holds or `limit` has passed; returns its last value.
bool WaitUntil(const std::function<bool()>& condition, Millis limit = kWindowLimit);

// Visible top-level windows of a process, optionally of one class and caption.
std::vector<HWND> TopWindows(DWORD pid, const wchar_t* className = nullptr, const wchar_t* caption = nullptr);
// The first such window, waiting for it; nullptr after `limit`.
HWND WaitWindow(DWORD pid, const wchar_t* className, const wchar_t* caption = nullptr,
                Millis limit = kWindowLimit);
// Waits until the window is gone or hidden.
bool WaitGone(HWND window, Millis limit = kWindowLimit);

// Descendants, depth first, by class and/or text (nullptr: any), or by control ID.
std::vector<HWND> Children(HWND parent, const wchar_t* className = nullptr, const wchar_t* text = nullptr);
HWND Child(HWND parent, const wchar_t* className, const wchar_t* text = nullptr);
HWND ChildById(HWND parent, int id);

std::wstring ClassOf(HWND window);
// WM_GETTEXT (answered by the window's own thread, so an edit gives its content).
std::wstring Text(HWND window);
void SetText(HWND window, const std::wstring& text);
bool Enabled(HWND window);
bool Checked(HWND checkBox);
// The keyboard focus of the window's thread.
HWND FocusOf(HWND window);
// The window's rectangle relative to the client area of `reference` (a parent, or itself
// for the client size).
RECT RectIn(HWND window, HWND reference);
SIZE ClientSize(HWND window);

// A button pressed without waiting for what its handler does (which may open a modal box).
void Click(HWND button);
// Closes a top-level window as its title bar's close button does.
void Close(HWND window);

// Real key input (SendInput) to the foreground window: `window` is brought to the front first
// unless a window of its thread is in front already,
// then the keys go down in order and up in reverse, as a person's chord (Alt+F4, Shift+Tab).
// False, and no key sent, when no window of its thread came to the front.
bool Activate(HWND window);
bool PressKeys(HWND window, const std::vector<WORD>& keys);

// The common dialogs (#32770): the file name box of an open or save dialog, its confirm and
// cancel, and the text and OK of a message box.
HWND WaitDialog(DWORD pid, const wchar_t* caption = nullptr, Millis limit = kWindowLimit);
HWND FileNameBox(HWND dialog);
void ConfirmFileDialog(HWND dialog, const std::wstring& name);
void CancelDialog(HWND dialog);
std::wstring MessageText(HWND box);
void PressOk(HWND box);

// Holds every thread of a process and lets them go again, so that what it last drew stays on
// screen to be looked at (its windows answer no message meanwhile). Holding again is cheap,
// so a program can be let run in short steps.
class Freezer {
 public:
  explicit Freezer(DWORD pid);
  ~Freezer();  // lets them go
  Freezer(const Freezer&) = delete;
  Freezer& operator=(const Freezer&) = delete;
  // Suspends every thread, also one started since the last hold, and returns without waiting
  // for each to have stopped: under Wine that wait never returns for a thread held by its
  // debugger.
  void Hold();
  void Release();

 private:
  DWORD pid_;
  std::vector<std::pair<DWORD, HANDLE>> threads_;
  bool held_ = false;
};

// The colours of one row of screen pixels, `y` and `left`..`right` in screen coordinates.
std::vector<COLORREF> ScreenRow(int y, int left, int right);

// Screenshot of the X display the tests run on (ImageMagick's import), into a Unix path.
bool Screenshot(const std::string& unixPath);

// A Wine virtual desktop of that size with Wine-drawn frames, shown on the X display; programs
// started on it with StartOptions::desktop show there. The driver's thread joins it too, so
// it sees the windows there.
void UseVirtualDesktop(const std::wstring& name, int width, int height);

}  // namespace orv::e2e
