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
      test::MakeFolders(machine.allUsers + L"\\1C\\1CE");
      test::WriteBytes(machine.RingConfig(), own);
    }
    Program program(machine.Options());
    const HWND window = WaitMainWindow(program);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(test::Exists(machine.Library())) << "the library goes once the extraction is done";
    EXPECT_TRUE(test::Exists(machine.WorkingFolder() + L"\\java\\bin\\java.exe"));
    EXPECT_NE(test::ReadBytes(machine.RingConfig()).find("tmp-1voro\\license-tools\\"), std::string::npos);
    EXPECT_FALSE(test::Exists(machine.temp + L"\\tools")) << "the archive is gone once extracted";

    Close(window);
    EXPECT_EQ(program.WaitExit(), std::optional<DWORD>(0));
    EXPECT_FALSE(test::Exists(machine.Library()));
    EXPECT_FALSE(test::Exists(machine.WorkingFolder()));
    EXPECT_FALSE(test::Exists(machine.RingConfig() + L".bak"));
    if (c.ownConfig) EXPECT_EQ(test::ReadBytes(machine.RingConfig()), own) << "the user's file is back";
    else EXPECT_FALSE(test::Exists(machine.RingConfig()));
  }
}

TEST(Closing, AltF4AndTheSystemMenuCloseThroughTheSamePathAsTheCloseButton) {
  PrepareDriver();
  struct Case {
    const char* how;
    bool systemMenu;
  } cases[] = {{"Alt+F4", false}, {"the system menu's Close", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    Machine machine;
    Program program(machine.Options());
    const HWND window = WaitMainWindow(program);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(test::Exists(machine.WorkingFolder()));
    ASSERT_TRUE(WaitUntil([&] { return FocusOf(window) == MainWindow(window).pane; })) << "ready for keys";
    if (c.systemMenu) {
      PressKeys(window, {VK_MENU, VK_SPACE});
      ASSERT_NE(WaitWindow(program.Pid(), L"#32768", nullptr, 5s), nullptr) << "Alt+Space opens the system menu";
      // Its Close item sends the window SC_CLOSE. (Wine's menu took no arrow key from
      // SendInput here, so the item is not chosen by keys.)
      Close(window);
    } else {
      PressKeys(window, {VK_MENU, VK_F4});
    }
    EXPECT_EQ(program.WaitExit(), std::optional<DWORD>(0)) << "closed";
    EXPECT_FALSE(test::Exists(machine.Library())) << "the close clean-up ran";
    EXPECT_FALSE(test::Exists(machine.WorkingFolder())) << "the close clean-up ran";
    EXPECT_FALSE(test::Exists(machine.RingConfig()));
  }
}
