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
  if (name.empty())
    CancelDialog(dialog);
  else
    ConfirmFileDialog(dialog, name);
  EXPECT_TRUE(WaitGone(dialog));
  EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(main.window) != FALSE; }));
  return initial;
}

bool HoldsErrorText(const std::wstring& text) { return text.rfind(L"Ошибка декодирования", 0) == 0; }

}  // namespace

TEST(Decoding, OpenThenDecodeShowsTheReportSavesItAndOpenStartsOverAsAPersonSeesIt) {
  PrepareDriver();
  Machine machine;
  const std::wstring shop = machine.AddLicence(L"shop.lic");
  const std::wstring broken = machine.AddLicence(L"broken.lic");
  Running running(machine.Options());
  ASSERT_NE(running.window, nullptr);
  const MainWindow main = running.WaitReady();

  // Open a good licence.
  EXPECT_EQ(Open(running.program, main, shop), L"") << "nothing chosen yet";
  EXPECT_EQ(Utf8(Text(main.pathLabel)), Utf8(shop));
  EXPECT_TRUE(Enabled(main.decode));
  EXPECT_FALSE(Enabled(main.save));
  EXPECT_EQ(Utf8(Text(main.pane)), Utf8(Legend()));

  // Decode it: the report, and the same without the auto-save line in the file beside it.
  Click(main.decode);
  const std::wstring reportPath = machine.licences + L"\\shop_DECODE_INFO.txt";
  EXPECT_EQ(Utf8(WaitPane(main, HoldsAutoSave)), Utf8(ShopReport() + AutoSaveLine(reportPath)));
  EXPECT_TRUE(WaitUntil([&] { return Enabled(main.save); })) << "SaveResult is enabled after a success";
  EXPECT_EQ(test::ReadBytes(reportPath), test::Cp1251(Utf8(ShopReport())));
  EXPECT_FALSE(test::Exists(machine.WorkingFolder() + L"\\shop.lic")) << "the licence copy is deleted";
  Sleep(300);  // let the pane's last paint reach the screen
  EXPECT_TRUE(Screenshot(ShotPath("main-window")));

  // Cancelling "Open" changes nothing.
  const std::wstring report = Text(main.pane);
  EXPECT_NE(Utf8(Open(running.program, main, L"")).find("shop.lic"), std::string::npos)
      << "the dialog starts with the last chosen file";
  EXPECT_EQ(Text(main.pane), report);
  EXPECT_EQ(Utf8(Text(main.pathLabel)), Utf8(shop));
  EXPECT_TRUE(Enabled(main.save));

  // A corrupt licence: the error text only, SaveResult as it was, nothing saved.
  Open(running.program, main, broken);
  EXPECT_EQ(Utf8(Text(main.pane)), Utf8(Legend())) << "Open replaces the report by the legend";
  EXPECT_FALSE(Enabled(main.save)) << "and disables SaveResult";
  Click(main.decode);
  EXPECT_EQ(Utf8(WaitPane(main, HoldsErrorText)), Utf8(DecodingErrorText(L"broken.lic", kDamaged)));
  EXPECT_FALSE(Enabled(main.save));
  EXPECT_FALSE(test::Exists(machine.licences + L"\\broken_DECODE_INFO.txt"));

  // A typed name of a file that does not exist is taken as it is.
  const std::wstring missing = machine.licences + L"\\missing.lic";
  Open(running.program, main, missing);
  EXPECT_EQ(Utf8(Text(main.pathLabel)), Utf8(missing));
  EXPECT_TRUE(Enabled(main.decode));

  running.CloseAndExpectZero();
}

namespace {

// The report in the pane up to the auto-save line: what the file beside the licence holds.
std::wstring SavedPart(const std::wstring& pane) { return pane.substr(0, pane.find(L"Автосохранение")); }

bool IsBusyWith(const MainWindow& main) { return Text(main.pane).empty(); }

// How many of the commands the tools took up (the stand-in's command log) begin with `head`.
int CommandsLogged(const std::wstring& log, const std::string& head) {
  const std::string lines = test::Exists(log) ? test::ReadBytes(log) : std::string();
  int count = 0;
  for (size_t at = 0; at < lines.size();) {
    const size_t end = lines.find('\n', at);
    count += lines.compare(at, head.size(), head) == 0;
    at = end == std::string::npos ? lines.size() : end + 1;
  }
  return count;
}

}  // namespace

TEST(Decoding, EveryReportIsThatLicencesOwnAndNoReportFileIsLostInOneRun) {
  PrepareDriver();
  Machine machine;
  const std::wstring broken = machine.AddLicence(L"broken.lic"), shop = machine.AddLicence(L"shop.lic"),
                     tiny = machine.AddLicence(L"tiny.lic");
  SetFileAttributesW(shop.c_str(), FILE_ATTRIBUTE_READONLY);
  StartOptions options = machine.Options();
  // A managed machine's Java options, and tools slow enough to act while they run.
  options.environment.push_back({L"JAVA_TOOL_OPTIONS", L"-Dfile.encoding=UTF-8 -Duser.language=en"});
  options.environment.push_back({L"ORVANDEL_STANDIN_DELAY_MS", L"3500"});
  const std::wstring commandLog = machine.root / L"commands.log";
  options.environment.push_back({L"ORVANDEL_STANDIN_COMMAND_LOG", commandLog});
  Running running(options);
  ASSERT_NE(running.window, nullptr);
  const MainWindow main = running.WaitReady();
  const std::wstring shopReportPath = machine.licences + L"\\shop_DECODE_INFO.txt",
                     tinyReportPath = machine.licences + L"\\tiny_DECODE_INFO.txt";

  // A corrupt licence, then a good read-only one.
  Open(running.program, main, broken);
  Click(main.decode);
  EXPECT_EQ(Utf8(WaitPane(main, HoldsErrorText)), Utf8(DecodingErrorText(L"broken.lic", kDamaged)));
  Open(running.program, main, shop);
  Click(main.decode);
  EXPECT_EQ(Utf8(WaitPane(main, HoldsAutoSave)), Utf8(ShopReport() + AutoSaveLine(shopReportPath)))
      << "the good licence after a corrupt one, with JAVA_TOOL_OPTIONS set, is read as itself";
  EXPECT_EQ(test::ReadBytes(shopReportPath), test::Cp1251(Utf8(ShopReport())));

  // Another licence after the read-only one; the window answers while the tools run.
  Open(running.program, main, tiny);
  Click(main.decode);
  ASSERT_TRUE(WaitUntil([&] { return IsBusyWith(main); }));
  DWORD_PTR ignored = 0;
  EXPECT_NE(SendMessageTimeoutW(running.window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &ignored), 0u)
      << "the window answers while a tool runs";
  Sleep(5500);
  EXPECT_FALSE(IsHungAppWindow(running.window)) << "the window is not marked hung during a slow command";
  const std::wstring tinyPane = WaitPane(main, HoldsAutoSave);
  EXPECT_NE(tinyPane.find(L"Использованный PIN-код : 987\r\n"), std::wstring::npos) << Utf8(tinyPane);
  EXPECT_EQ(tinyPane.find(L"123456789012345"), std::wstring::npos) << "nothing of the read-only licence";
  const std::string tinyReport = test::ReadBytes(tinyReportPath);
  EXPECT_EQ(tinyReport, test::Cp1251(Utf8(SavedPart(tinyPane))));

  // Two quick presses: one decode, counted by the tools' runs (a second decode nested in the
  // first would leave one report in the pane too).
  Open(running.program, main, shop);
  DeleteFileW(commandLog.c_str());
  Click(main.decode);
  Click(main.decode);
  EXPECT_EQ(Utf8(WaitPane(main, HoldsAutoSave)), Utf8(ShopReport() + AutoSaveLine(shopReportPath)));
  Sleep(1500);  // a second decode would have taken up its first command by now
  EXPECT_EQ(CommandsLogged(commandLog, "license list"), 1) << "the second press started no decode";
  EXPECT_EQ(CommandsLogged(commandLog, "license info"), 1) << "the second press started no decode";
  EXPECT_TRUE(HoldsAutoSave(Text(main.pane)));
  EXPECT_EQ(test::ReadBytes(shopReportPath), test::Cp1251(Utf8(ShopReport()))) << "the report is there once";

  // A close posted during a decode, so that the decode's own message processing meets it:
  // carried out once the decode is complete, which writes the report anew.
  Open(running.program, main, tiny);
  ASSERT_TRUE(DeleteFileW(tinyReportPath.c_str()));
  Click(main.decode);
  PostMessageW(running.window, WM_CLOSE, 0, 0);
  EXPECT_EQ(running.program.WaitExit(), std::optional<DWORD>(0));
  EXPECT_EQ(test::ReadBytes(tinyReportPath), tinyReport)
      << "the decode met by the close ends and saves its report";
  EXPECT_FALSE(test::Exists(machine.WorkingFolder())) << "the close still removes the tools";
  SetFileAttributesW(shop.c_str(), FILE_ATTRIBUTE_NORMAL);
}
