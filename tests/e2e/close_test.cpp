// Closing the main window puts the machine back as it was before the start.
#include <gtest/gtest.h>

#include "E2eSupport.h"

using namespace orv;
using namespace orv::e2e;
using test::Utf8;

TEST(Closing, PutsTheMachineBackAsItWasAndExitsWithZero) {
  PrepareDriver();
  struct Case {
    const char* what;
    bool ownConfig;
  } cases[] = {{"a ring configuration of the user's", true}, {"no ring configuration", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Machine machine;
    const std::string own = "# the user's own\r\nlicense:\r\n-   file: C:\\elsewhere\\x.jar\r\n";
    if (c.ownConfig) {
      machine.PutRingConfig(own);
    }
    // Written by an older version and never deleted: the start removes it.
    test::WriteBytes(machine.temp + L"\\tools", "an older version's tools archive");
    Program program(machine.Options());
    const HWND window = WaitMainWindow(program);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(test::Exists(machine.Library())) << "the library goes once the extraction is done";
    EXPECT_TRUE(test::Exists(machine.WorkingFolder() + L"\\java\\bin\\java.exe"));
    EXPECT_NE(test::ReadBytes(machine.RingConfig()).find("tmp-1voro\\license-tools\\"), std::string::npos);
    EXPECT_FALSE(test::Exists(machine.temp + L"\\tools")) << "an older version's archive is deleted";

    Close(window);
    EXPECT_EQ(program.WaitExit(), std::optional<DWORD>(0));
    EXPECT_FALSE(test::Exists(machine.WorkingFolder()));
    EXPECT_FALSE(test::Exists(machine.RingConfig() + L".bak"));
    if (c.ownConfig)
      EXPECT_EQ(test::ReadBytes(machine.RingConfig()), own) << "the user's file is back";
    else
      EXPECT_FALSE(test::Exists(machine.RingConfig()));
  }
}

TEST(Closing, AltF4AndACloseCommandWhileTheSystemMenuIsOpenEndLikeTheCloseButton) {
  PrepareDriver();
  struct Case {
    const char* how;
    bool systemMenu;
  } cases[] = {{"Alt+F4", false}, {"SC_CLOSE with the system menu open", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    Machine machine;
    Program program(machine.Options());
    const HWND window = WaitMainWindow(program);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(test::Exists(machine.WorkingFolder()));
    // Keys go to the window in front: on a busy machine that may still be the one before it.
    ASSERT_TRUE(WaitUntil([&] {
      Activate(window);
      return GetForegroundWindow() == window && FocusOf(window) == MainWindow(window).pane;
    })) << "the window in front, with the focus, ready for keys";
    if (c.systemMenu) {
      // On a busy machine the menu may take seconds to show, or the keys may reach the
      // window before it takes them: pressed once more only after a long wait without it.
      HWND menuWindow = nullptr;
      for (int press = 0; press < 2 && menuWindow == nullptr; ++press) {
        ASSERT_TRUE(PressKeys(window, {VK_MENU, VK_SPACE}));
        menuWindow = WaitWindow(program.Pid(), L"#32768", nullptr, 20s);
      }
      ASSERT_NE(menuWindow, nullptr) << "Alt+Space opens the system menu";
      // What its Close item sends. The item itself is not chosen: under Wine the menu took no
      // key from here (neither SendInput nor keys posted to its loop), and its items cannot be
      // read from another process.
      Close(window);
    } else {
      ASSERT_TRUE(PressKeys(window, {VK_MENU, VK_F4}));
    }
    EXPECT_EQ(program.WaitExit(), std::optional<DWORD>(0)) << "closed";
    EXPECT_FALSE(test::Exists(machine.WorkingFolder())) << "the close clean-up ran";
    EXPECT_FALSE(test::Exists(machine.RingConfig()));
  }
}

TEST(Closing, DuringARunOnSeveralWorkersEndsItFirstAndLeavesNothingOfIt) {
  PrepareDriver();
  Machine machine;
  const std::string own = "# the user's own\r\nlicense:\r\n-   file: C:\\elsewhere\\x.jar\r\n";
  machine.PutRingConfig(own);
  struct Licence {
    const wchar_t *sample, *as;
    std::wstring report;
  };
  const Licence licences[] = {
      {L"shop.lic", L"a.lic", ShopReport()},   {L"tiny.lic", L"b.lic", TinyReport()},
      {L"seven.lic", L"c.lic", SevenReport()}, {L"shop.lic", L"d.lic", ShopReport()},
      {L"tiny.lic", L"e.lic", TinyReport()},   {L"seven.lic", L"f.lic", SevenReport()}};
  for (const Licence& licence : licences)
    CopyFileW(test::SourcePath(L"samples\\" + std::wstring(licence.sample)).c_str(),
              (machine.licences + L"\\" + licence.as).c_str(), FALSE);
  StartOptions options = machine.Options();
  options.arguments = L"\"" + machine.licences + L"\"";
  options.environment.push_back({L"ORVANDEL_STANDIN_DELAY_MS", L"1000"});
  Running running(options);
  ASSERT_NE(running.window, nullptr);
  const MainWindow main(running.window);
  ASSERT_TRUE(WaitUntil([&] { return Text(main.pathLabel).starts_with(machine.licences + L"\\"); }, 60s))
      << "the run has begun";
  // The label is set just before the workers' folders are made.
  ASSERT_TRUE(WaitUntil([&] { return test::Exists(machine.WorkingFolder() + L"\\w2"); }, 30s))
      << "it runs on workers";
  PostMessageW(running.window, WM_CLOSE, 0, 0);
  EXPECT_EQ(running.program.WaitExit(60s), std::optional<DWORD>(0));
  for (const Licence& licence : licences) {
    const std::wstring name = licence.as;
    const std::wstring report =
        machine.licences + L"\\" + name.substr(0, name.find(L'.')) + L"_DECODE_INFO.txt";
    EXPECT_EQ(test::Exists(report) ? test::ReadBytes(report) : "(none)", test::Cp1251(Utf8(licence.report)))
        << "the run met by the close ends and saves " << Utf8(name) << "'s report";
  }
  EXPECT_FALSE(test::Exists(machine.WorkingFolder()))
      << "the close removes the tools and every worker's folder";
  EXPECT_EQ(test::ReadBytes(machine.RingConfig()), own) << "the user's file is back";
}
