// The keyboard as a person uses it, with real key input: Tab and Shift+Tab along the tab
// order, Enter and Space on the focused button, Space on the check box.
#include <gtest/gtest.h>

#include "E2eSupport.h"

using namespace orv;
using namespace orv::e2e;
using test::Utf8;

namespace {

// Presses `keys` and waits for the focus to reach `expected`.
bool FocusAfter(const MainWindow& main, const std::vector<WORD>& keys, HWND expected) {
  PressKeys(main.window, keys);
  return WaitUntil([&] { return FocusOf(main.window) == expected; }, 5s);
}

}  // namespace

TEST(Keyboard, TabEnterAndSpaceWorkTheWindowAsTheyWorkADialog) {
  PrepareDriver();
  Machine machine;
  const std::wstring shop = machine.AddLicence(L"shop.lic");
  Program program(machine.Options());
  const HWND window = WaitMainWindow(program);
  ASSERT_NE(window, nullptr);
  const MainWindow main(window);
  ASSERT_TRUE(WaitUntil([&] { return FocusOf(window) == main.pane; })) << "the pane has the focus first";

  // The tab order, the disabled buttons skipped, round and back.
  struct Step {
    std::vector<WORD> keys;
    HWND focus;
    const char* where;
  } round[] = {{{VK_TAB}, main.open, "Open"},
               {{VK_TAB}, main.findLicenses, "FindLicenses"},
               {{VK_TAB}, main.about, "? (DecodeLicenseData and SaveResult are disabled)"},
               {{VK_TAB}, main.autoSave, "the check box"},
               {{VK_TAB}, main.pane, "the pane again"},
               {{VK_SHIFT, VK_TAB}, main.autoSave, "Shift+Tab: back to the check box"},
               {{VK_SHIFT, VK_TAB}, main.about, "Shift+Tab: back to ?"}};
  for (const Step& step : round) EXPECT_TRUE(FocusAfter(main, step.keys, step.focus)) << step.where;

  // Space toggles the check box, twice back to ticked.
  ASSERT_TRUE(FocusAfter(main, {VK_TAB}, main.autoSave));
  for (const bool ticked : {false, true}) {
    PressKeys(window, {VK_SPACE});
    EXPECT_TRUE(WaitUntil([&] { return Checked(main.autoSave) == ticked; }, 5s)) << "Space toggles the box";
  }

  // Enter and Space each press the focused "Open": the open dialog comes up.
  for (const WORD key : {WORD(VK_RETURN), WORD(VK_SPACE)}) {
    SCOPED_TRACE(key == VK_RETURN ? "Enter" : "Space");
    // Tab round to Open, wherever the focus came back to after the dialog.
    for (int i = 0; i < 6 && !FocusAfter(main, {}, main.open); ++i) PressKeys(window, {VK_TAB});
    ASSERT_EQ(FocusOf(window), main.open);
    PressKeys(window, {key});
    const HWND dialog = WaitDialog(program.Pid(), nullptr, 10s);
    ASSERT_NE(dialog, nullptr) << "the key pressed Open";
    if (key == VK_RETURN)
      CancelDialog(dialog);
    else
      ConfirmFileDialog(dialog, shop);
    EXPECT_TRUE(WaitGone(dialog));
    WaitUntil([&] { return IsWindowEnabled(window) != FALSE; });
  }
  ASSERT_TRUE(WaitUntil([&] { return Enabled(main.decode); })) << "the licence was chosen";

  // Now DecodeLicenseData is in the order, after FindLicenses; Enter on it decodes.
  ASSERT_TRUE(FocusAfter(main, {VK_TAB}, main.findLicenses));
  ASSERT_TRUE(FocusAfter(main, {VK_TAB}, main.decode));
  PressKeys(window, {VK_RETURN});
  const std::wstring report =
      WaitPane(main, [](const std::wstring& t) { return t.find(L"Автосохранение") != std::wstring::npos; });
  EXPECT_NE(report.find(L"Регистрационный номер"), std::wstring::npos) << "Enter pressed DecodeLicenseData";
  Close(window);
  EXPECT_EQ(program.WaitExit(), std::optional<DWORD>(0));
}
