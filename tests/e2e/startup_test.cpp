// Starting the program: the splash while the tools are put in place, the main window's first
// state, one instance per logon, the show command, and a start-up that fails.
#include <gtest/gtest.h>

#include <algorithm>

#include "E2eSupport.h"
#include "MainWindowLayout.h"
#include "system/Win32Error.h"

using namespace orv;
using namespace orv::e2e;
using test::Utf8;

namespace {

// How far the bar is filled: the rightmost column that differs from the empty bar.
double Filled(const std::vector<COLORREF>& row, const std::vector<COLORREF>& empty) {
  int last = -1;
  for (size_t x = 2; x + 2 < row.size(); ++x)
    if (row[x] != empty[x]) last = static_cast<int>(x);
  return last < 0 ? 0.0 : static_cast<double>(last + 3) / static_cast<double>(row.size());
}

bool CenteredInWorkArea(HWND window) {
  RECT r, work;
  GetWindowRect(window, &r);
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  return std::abs((r.left - work.left) - (work.right - r.right)) <= 1 &&
         std::abs((r.top - work.top) - (work.bottom - r.bottom)) <= 1;
}

std::string Hex8Tail(const std::wstring& text, const std::wstring& head) {
  return text.size() >= head.size() + 8 ? Utf8(text.substr(head.size(), 8)) : "";
}

}  // namespace

TEST(Startup, TheSplashShowsWhileTheToolsArePutInPlaceAndItsBarFollowsTheExtraction) {
  PrepareDriver();
  Machine machine;
  // Started maximized: that show command is the main window's alone.
  StartOptions options = machine.Options();
  options.showCommand = SW_SHOWMAXIMIZED;
  options.debugged = true;
  Program program(options);
  // Held from its creation at two points of its own work: 7-Zip's library is loaded once the
  // splash has been shown and painted, before anything is unpacked, and is unloaded once
  // everything is unpacked, before the main window is made.
  const void* library = nullptr;
  ASSERT_TRUE(program.RunUntil([&](const DEBUG_EVENT& e) {
    if (_wcsicmp(program.LoadedLibrary(e).c_str(), L"7z.dll") != 0) return false;
    library = e.u.LoadDll.lpBaseOfDll;
    return true;
  })) << "7-Zip's library is loaded";
  const auto unloaded = [&](const DEBUG_EVENT& e) {
    return e.dwDebugEventCode == UNLOAD_DLL_DEBUG_EVENT && e.u.UnloadDll.lpBaseOfDll == library;
  };
  const HWND splash = WaitWindow(program.Pid(), L"TfSplashScreen", nullptr, 0ms);
  ASSERT_NE(splash, nullptr) << "the splash screen is shown before the tools are unpacked";
  EXPECT_FALSE(GetWindowLongPtrW(splash, GWL_STYLE) & (WS_CAPTION | WS_BORDER | WS_THICKFRAME))
      << "caption-less";
  EXPECT_FALSE(IsZoomed(splash)) << "the start's show command is not the splash's";
  const HWND owner = GetWindow(splash, GW_OWNER);
  ASSERT_NE(owner, nullptr) << "the application owns the splash";
  DWORD ownerPid = 0;
  GetWindowThreadProcessId(owner, &ownerPid);
  EXPECT_EQ(ownerPid, program.Pid());
  EXPECT_FALSE(IsWindowVisible(owner)) << "the owner is never shown";
  for (const HWND window : TopWindows(program.Pid()))
    EXPECT_FALSE(HasTaskbarEntry(window))
        << "no taskbar or Alt+Tab entry during the splash: " << Utf8(ClassOf(window));
  const SIZE client = ClientSize(splash);
  EXPECT_EQ(client.cx, 325);
  EXPECT_EQ(client.cy, 128);
  EXPECT_TRUE(CenteredInWorkArea(splash));
  EXPECT_NE(Child(splash, L"Static", L"Orvandel"), nullptr);
  EXPECT_NE(Child(splash, L"Static", L"ver. 1.0.0.4"), nullptr);
  const HWND logo = Child(splash, L"OrvImage");
  ASSERT_NE(logo, nullptr) << "the logo";
  const RECT logoAt = RectIn(logo, splash);
  EXPECT_EQ(logoAt.left, 8);
  EXPECT_EQ(logoAt.top, 8);
  EXPECT_EQ(logoAt.right - logoAt.left, 90);
  const HWND bar = Child(splash, L"msctls_progress32");
  const RECT barAt = RectIn(bar, splash);
  EXPECT_EQ(barAt.left, 8);
  EXPECT_EQ(barAt.top, 104);
  EXPECT_EQ(barAt.right - barAt.left, 309);
  RECT at;
  GetWindowRect(bar, &at);
  const int middle = (at.top + at.bottom) / 2;
  const std::vector<COLORREF> empty = ScreenRow(middle, at.left, at.right);
  EXPECT_TRUE(std::all_of(empty.begin() + 2, empty.end() - 2, [&](COLORREF c) { return c == empty[2]; }))
      << "the bar is empty when deployment starts";
  // A splash not yet drawn would show the desktop there, as just left of the splash.
  RECT splashAt;
  GetWindowRect(splash, &splashAt);
  EXPECT_NE(ScreenRow(middle, splashAt.left - 4, splashAt.left - 3)[0], empty[2])
      << "the empty bar is the splash's own drawing, on screen";

  // Let it run in short steps, looking at the bar in between, up to the library's unloading.
  std::vector<double> filled{0.0};
  Freezer frozen(program.Pid());
  bool done = false;
  for (const auto until = std::chrono::steady_clock::now() + kWindowLimit;
       !done && program.Running() && std::chrono::steady_clock::now() < until;) {
    done = program.RunUntil(unloaded, 1ms);
    frozen.Hold();
    filled.push_back(Filled(ScreenRow(middle, at.left, at.right), empty));
    frozen.Release();
  }
  ASSERT_TRUE(done) << "7-Zip's library is unloaded";
  EXPECT_TRUE(std::is_sorted(filled.begin(), filled.end())) << "the bar only grows";
  EXPECT_GE(filled.back(), 0.95)
      << "full when the extraction is done, drawn before any message is dispatched";
  Screenshot(ShotPath("splash"));  // for the documentation only
  program.Detach();
  // The stand-in archive holds one big file, so the bar goes from empty to full in one report:
  // that its maximum is the unpacked total is checked with the splash itself in gui_tests.
  const HWND window = WaitMainWindow(program);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(WaitUntil([&] { return IsZoomed(window) != FALSE; }))
      << "the main window takes the show command";
}

TEST(Startup, TheMainWindowOpensAsItsTableSays) {
  PrepareDriver();
  Machine machine;
  Running running(machine.Options());
  ASSERT_NE(running.window, nullptr);
  const MainWindow main(running.window);
  EXPECT_TRUE(TopWindows(running.program.Pid(), L"TfSplashScreen").empty()) << "the splash is gone";
  EXPECT_EQ(Utf8(WaitPane(main, HoldsText)), Utf8(Legend()));
  EXPECT_TRUE(WaitUntil([&] { return FocusOf(running.window) == main.pane; })) << "the pane has the focus";
  EXPECT_FALSE(Enabled(main.decode));
  EXPECT_FALSE(Enabled(main.save));
  EXPECT_TRUE(Enabled(main.open));
  EXPECT_TRUE(Enabled(main.about));
  EXPECT_TRUE(Checked(main.autoSave));
  EXPECT_EQ(Text(main.pathLabel), L"");
  EXPECT_EQ(Text(main.open), L"Open");
  EXPECT_EQ(Text(main.decode), L"DecodeLicenseData");
  EXPECT_EQ(Text(main.save), L"SaveResult");
  EXPECT_EQ(Text(main.about), L"?");
  EXPECT_EQ(Text(main.version), L" ( ver. 1.0.0.4)");
  EXPECT_TRUE(CenteredInWorkArea(running.window));
  EXPECT_EQ(TopWindows(running.program.Pid()), std::vector<HWND>{running.window}) << "one window shown";
  EXPECT_TRUE(HasTaskbarEntry(running.window)) << "the program's one taskbar and Alt+Tab entry";
  const LONG_PTR style = GetWindowLongPtrW(running.window, GWL_STYLE);
  EXPECT_TRUE((style & WS_MINIMIZEBOX) && (style & WS_SYSMENU));
  EXPECT_FALSE(style & (WS_MAXIMIZEBOX | WS_THICKFRAME));
  ExpectMainWindowLayout(running.window, 96);
}

TEST(Startup, AnErrorThatEndsStartUpShowsTheApplicationErrorBoxAndExitsWithOne) {
  PrepareDriver();
  struct Case {
    const char* what;
    bool missingTemp;
    const wchar_t* errorClass;
  } cases[] = {
      // A leftover library held by another program no longer ends the start: it goes aside with
      // the old working folder (machine_test.cpp).
      {"TEMP names a missing folder", true, L"EFCreateError"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Machine machine;
    StartOptions options = machine.Options();
    std::wstring message;
    const std::wstring missing = machine.root / L"Missing";
    if (c.missingTemp) {
      options.environment[0].second = missing;
      message = L"Cannot create file \"" + missing + L"\\tmp-1voro\\7z.dll\". " +
                SystemErrorMessage(ERROR_PATH_NOT_FOUND);
    }
    Program program(options);
    const HWND box = WaitDialog(program.Pid(), L"Application Error");
    ASSERT_NE(box, nullptr);
    const std::wstring text = MessageText(box);
    const std::wstring head = L"Exception " + std::wstring(c.errorClass) + L" in module Orvandel.exe at ";
    EXPECT_EQ(Utf8(text.substr(0, head.size())), Utf8(head));
    const std::string offset = Hex8Tail(text, head);
    EXPECT_EQ(offset.find_first_not_of("0123456789ABCDEF"), std::string::npos) << offset;
    EXPECT_NE(offset, "00000000") << "the raise site inside the program";
    EXPECT_EQ(text.size() > head.size() + 8 ? Utf8(text.substr(head.size() + 8)) : "",
              Utf8(L".\r\n" + message + L".\r\n"));
    EXPECT_EQ(GetWindow(box, GW_OWNER), nullptr) << "no owner";
    const HWND splash = WaitWindow(program.Pid(), L"TfSplashScreen", nullptr, 1s);
    EXPECT_NE(splash, nullptr) << "the splash stays on screen";
    EXPECT_FALSE(splash && IsWindowEnabled(splash)) << "disabled under the task-modal box";
    EXPECT_TRUE(TopWindows(program.Pid(), L"TfMain").empty()) << "the main window is never created";
    PressOk(box);
    EXPECT_EQ(program.WaitExit(), std::optional<DWORD>(1));
    if (c.missingTemp) {
      EXPECT_FALSE(test::Exists(missing)) << "a missing TEMP is not made";
      Program next(machine.Options());
      EXPECT_NE(WaitMainWindow(next), nullptr) << "the next start runs normally";
      Close(WaitMainWindow(next));
      EXPECT_EQ(next.WaitExit(), std::optional<DWORD>(0));
    }
  }
}

TEST(Startup, TheShowCommandOfTheStartIsHonouredForMaximizedAndMinimized) {
  PrepareDriver();
  struct Case {
    WORD command;
    bool zoomed, iconic;
  } cases[] = {{SW_SHOWMAXIMIZED, true, false},
               {SW_SHOWMINNOACTIVE, false, true},
               {SW_SHOWMINIMIZED, false, false},
               {SW_HIDE, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    Machine machine;
    StartOptions options = machine.Options();
    options.showCommand = c.command;
    Program program(options);
    const HWND window = WaitMainWindow(program);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(static_cast<bool>(IsZoomed(window)), c.zoomed);
    EXPECT_EQ(static_cast<bool>(IsIconic(window)), c.iconic);
    if (c.zoomed) ExpectMainWindowLayout(window, 96, true);
    Close(window);
    EXPECT_EQ(program.WaitExit(), std::optional<DWORD>(0));
  }
}
