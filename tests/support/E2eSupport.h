#pragma once
// What the end-to-end tests share: a scratch machine per started program, the program's
// main window found through its controls, and the texts a person expects to read.
#include <windows.h>

#include <string>

#include "Driver.h"
#include "TestSupport.h"

namespace orv::e2e {

inline constexpr const wchar_t* kDesktop = L"orvandel-e2e";

// DPI-aware, on the tests' virtual desktop. First thing in every test.
void PrepareDriver();

std::wstring OrvandelExe();

// TEMP, ALLUSERSPROFILE and a current folder of its own for one program, and a folder of
// licence files; all removed afterwards.
struct Machine {
  Machine();
  std::wstring WorkingFolder() const { return temp + L"\\tmp-1voro"; }
  std::wstring Library() const { return WorkingFolder() + L"\\7z.dll"; }
  std::wstring RingConfig() const { return allUsers + L"\\1C\\1CE\\ring-commands.cfg"; }
  // A ring configuration already there, as a user or an earlier run left it.
  void PutRingConfig(const std::string& bytes) const {
    test::MakeFolders(allUsers + L"\\1C\\1CE");
    test::WriteBytes(RingConfig(), bytes);
  }
  // A sample of samples/ copied into the licence folder; its full path.
  std::wstring AddLicence(const std::wstring& sample) const;
  // Orvandel.exe started on this machine.
  StartOptions Options() const;

  test::ScratchFolder root{L"e2e"};
  std::wstring temp, allUsers, current, licences;
};

// Another program (the helper hold_file, as a scanner would) holding `path` open without
// sharing (`readers`: letting others read it, no more) for up to two minutes, in `holder`,
// which ends it when it goes. Whether it said it holds the file: its own word, for a probe of
// ours could keep it from opening the file.
bool HoldUnshared(std::optional<Program>& holder, const Machine& machine, const std::wstring& path,
                  bool readers = false);

// Whether the file at `path` can be read and holds other bytes than `bytes`: polled for a
// file another program rewrites.
bool ReadableAndNot(const std::wstring& path, const std::string& bytes);

// The main window and its controls (IDs follow the layout's rows).
struct MainWindow {
  explicit MainWindow(HWND window);
  HWND window, open, decode, autoSave, save, about, pathLabel, pane, version, credit, findLicenses;
};

// Waits for the program to end, noting whether it ever showed a window (of that class).
struct Ending {
  std::optional<DWORD> code;
  bool showedAWindow = false;
};
Ending WaitEnding(Program& program, const wchar_t* windowClass = nullptr, Millis limit = 20s);

// The program's main window once it is shown; nullptr after the time limit.
HWND WaitMainWindow(const Program& program);

// Every control's place and size as the layout table gives them at 96 or 144 DPI, and the
// table's client area. `larger`: the window has more room (maximized) and the docked controls
// follow it: the top bars stretch, the pane fills, the status strip keeps to the bottom with
// its labels at the right end.
void ExpectMainWindowLayout(HWND window, int dpi, bool larger = false);

// The shell's rule for a taskbar and Alt+Tab entry: a visible top-level window that asks for
// one (WS_EX_APPWINDOW), or one without an owner that is no tool window.
bool HasTaskbarEntry(HWND window);

// Polls the pane until `done` holds for its text; that text, or the last one read after the
// time limit.
std::wstring WaitPane(const MainWindow& main, bool (*done)(const std::wstring& text));
// What WaitPane waits for most: any text (the legend at start-up), a report's auto-save
// line, a run's overview.
bool HoldsText(const std::wstring& text);
bool HoldsAutoSave(const std::wstring& text);
bool HoldsOverview(const std::wstring& text);

// Closes the main window as its close button does and expects exit code 0.
void CloseAndExpectZero(Program& program, HWND window);

// A program started, and its main window once shown (nullptr after the time limit): the
// first instance of most tests.
struct Running {
  explicit Running(const StartOptions& options);
  explicit Running(const Machine& machine, const std::wstring& arguments = L"");
  // The main window's controls, once its pane shows a first text (the legend at start-up).
  MainWindow WaitReady() const;
  void CloseAndExpectZero() { e2e::CloseAndExpectZero(program, window); }

  Program program;
  HWND window = nullptr;
};

// The texts of the report pane.
std::wstring Legend();
std::wstring ShopReport();
std::wstring TinyReport();   // samples/tiny.lic
std::wstring SevenReport();  // samples/seven.lic
std::wstring AutoSaveLine(const std::wstring& reportPath);
// The decoding error text and the line of its cause after it.
std::wstring DecodingErrorText(const std::wstring& licenceFileName, const std::wstring& cause);
// The cause of a damaged licence, and of a file that is not there.
inline const std::wstring kDamaged = L"команда license list завершилась с кодом 1";
inline const std::wstring kNotCopied = L"файл не скопирован в папку инструментов";

// Where screenshots go: <build>/e2e-shots/<name>.png (a Unix path).
std::string ShotPath(const std::string& name);

}  // namespace orv::e2e
