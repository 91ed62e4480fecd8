// Choosing a licence file with "Open" and decoding it, as a person does, through the real
// open dialog and the real tools (the stand-in).
#include <gtest/gtest.h>

#include "E2eSupport.h"

using namespace orv;
using namespace orv::e2e;
using test::Utf8;

namespace {

// Presses "Open", checks the dialog is modal over the main window, and types `name` (or
// cancels for an empty one). Returns what the dialog's file name box held at first.
std::wstring Open(const Program& program, const MainWindow& main, const std::wstring& name) {
  Click(main.open);
  const HWND dialog = WaitDialog(program.Pid());
  if (!dialog) {
    ADD_FAILURE() << "no open dialog";
    return {};
  }
  EXPECT_EQ(GetWindow(dialog, GW_OWNER), main.window) << "modal over the main window";
  EXPECT_FALSE(IsWindowEnabled(main.window));
  const std::wstring initial = Text(FileNameBox(dialog));
  if (name.empty()) CancelDialog(dialog);
  else ConfirmFileDialog(dialog, name);
  EXPECT_TRUE(WaitGone(dialog));
  EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(main.window) != FALSE; }));
  return initial;
}

bool EndsWithAutoSave(const std::wstring& text) { return text.find(L"Автосохранение") != std::wstring::npos; }
bool HoldsErrorText(const std::wstring& text) { return text.rfind(L"Ошибка декодирования", 0) == 0; }

}  // namespace

TEST(Decoding, OpenThenDecodeShowsTheReportSavesItAndOpenStartsOverAsAPersonSeesIt) {
  PrepareDriver();
  Machine machine;
  const std::wstring shop = machine.AddLicence(L"shop.lic");
  const std::wstring broken = machine.AddLicence(L"broken.lic");
  Program program(machine.Options());
  const HWND window = WaitMainWindow(program);
  ASSERT_NE(window, nullptr);
  const MainWindow main(window);
  WaitPane(main, [](const std::wstring& t) { return !t.empty(); });

  // Open a good licence.
  EXPECT_EQ(Open(program, main, shop), L"") << "nothing chosen yet";
  EXPECT_EQ(Utf8(Text(main.pathLabel)), Utf8(shop));
  EXPECT_TRUE(Enabled(main.decode));
  EXPECT_FALSE(Enabled(main.save));
  EXPECT_EQ(Utf8(Text(main.pane)), Utf8(Legend()));

  // Decode it: the report, and the same without the auto-save line in the file beside it.
  Click(main.decode);
  const std::wstring reportPath = machine.licences + L"\\shop_DECODE_INFO.txt";
  EXPECT_EQ(Utf8(WaitPane(main, EndsWithAutoSave)), Utf8(ShopReport() + AutoSaveLine(reportPath)));
  EXPECT_TRUE(WaitUntil([&] { return Enabled(main.save); })) << "SaveResult is enabled after a success";
  EXPECT_EQ(test::ReadBytes(reportPath), test::Cp1251(Utf8(ShopReport())));
  EXPECT_FALSE(test::Exists(machine.WorkingFolder() + L"\\shop.lic")) << "the licence copy is deleted";
  Sleep(300);  // let the pane's last paint reach the screen
  EXPECT_TRUE(Screenshot(ShotPath("main-window")));

  // Cancelling "Open" changes nothing.
  const std::wstring report = Text(main.pane);
  EXPECT_NE(Utf8(Open(program, main, L"")).find("shop.lic"), std::string::npos)
      << "the dialog starts with the last chosen file";
  EXPECT_EQ(Text(main.pane), report);
  EXPECT_EQ(Utf8(Text(main.pathLabel)), Utf8(shop));
  EXPECT_TRUE(Enabled(main.save));

  // A corrupt licence: the error text only, SaveResult as it was, nothing saved.
  Open(program, main, broken);
  EXPECT_EQ(Utf8(Text(main.pane)), Utf8(Legend())) << "Open replaces the report by the legend";
  EXPECT_FALSE(Enabled(main.save)) << "and disables SaveResult";
  Click(main.decode);
  EXPECT_EQ(Utf8(WaitPane(main, HoldsErrorText)), Utf8(DecodingErrorText(L"broken.lic")));
  EXPECT_FALSE(Enabled(main.save));
  EXPECT_FALSE(test::Exists(machine.licences + L"\\broken_DECODE_INFO.txt"));

  // A typed name of a file that does not exist is taken as it is.
  const std::wstring missing = machine.licences + L"\\missing.lic";
  Open(program, main, missing);
  EXPECT_EQ(Utf8(Text(main.pathLabel)), Utf8(missing));
  EXPECT_TRUE(Enabled(main.decode));

  Close(window);
  EXPECT_EQ(program.WaitExit(), std::optional<DWORD>(0));
}
