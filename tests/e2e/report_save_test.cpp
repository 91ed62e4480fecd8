// "SaveResult" and "?" as a person uses them: the real save dialog filled and confirmed,
// the saved bytes read back, and the version report read off the pane.
#include <gtest/gtest.h>

#include "E2eSupport.h"

using namespace orv;
using namespace orv::e2e;
using test::Utf8;

namespace {

std::wstring StandinVersionReport() {
  return L"Используемые версии программ:\r\n"
         L"   Java - 1.8.0_212\r\n"
         L"   Ring - 0.17.0-1 (stand-in)\r\n"
         L"   LicenseTools - 0.12.0-3\r\n"
         L"\r\n" +
         test::AboutText() + L"\r\n";
}

struct Session {
  Session() : program((PrepareDriver(), machine.Options())) {}
  Machine machine;
  Program program;
};

// Presses "SaveResult" and returns the dialog with what it proposes; nullptr on failure.
HWND OpenSaveDialog(const Program& program, const MainWindow& main, std::wstring* proposedName) {
  Click(main.save);
  const HWND dialog = WaitDialog(program.Pid(), L"Сохранение данных");
  if (dialog) *proposedName = Text(FileNameBox(dialog));
  return dialog;
}

void Confirm(const MainWindow& main, HWND dialog, const std::wstring& name) {
  ConfirmFileDialog(dialog, name);
  EXPECT_TRUE(WaitGone(dialog));
  EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(main.window) != FALSE; }));
}

void OpenLicence(const Program& program, const MainWindow& main, const std::wstring& path) {
  Click(main.open);
  const HWND dialog = WaitDialog(program.Pid());
  ASSERT_NE(dialog, nullptr);
  Confirm(main, dialog, path);
}

// The file's bytes once it has the size of `expected`, or what it holds after the time limit:
// the program writes it after the dialog has closed. It creates the file for itself alone, so
// until then only the size is looked at: an open handle of ours would make that creation fail,
// as its handle makes our opening fail.
std::string BytesOnceWritten(const std::wstring& path, const std::string& expected) {
  WaitUntil(
      [&] {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) || data.nFileSizeHigh ||
            data.nFileSizeLow != expected.size())
          return false;
        const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) return false;  // the program is not done with it yet
        CloseHandle(file);
        return true;
      },
      std::chrono::seconds(10));
  return test::Exists(path) ? test::ReadBytes(path) : std::string();
}

bool HasAbout(const std::wstring& text) {
  static const std::wstring about = test::AboutText() + L"\r\n";
  return text.ends_with(about);
}

// "Open" a licence and decode it: the pane once the report has been auto-saved.
std::wstring OpenAndDecode(const Program& program, const MainWindow& main, const std::wstring& path) {
  OpenLicence(program, main, path);
  Click(main.decode);
  const std::wstring pane = WaitPane(main, HoldsAutoSave);
  EXPECT_TRUE(WaitUntil([&] { return Enabled(main.save); })) << "SaveResult is enabled after a decode";
  return pane;
}

}  // namespace

TEST(ReportSaving, SaveResultProposesTheLicencesNameAndFolderAndSavesThePaneAsItIs) {
  Session s;
  const HWND window = WaitMainWindow(s.program);
  ASSERT_NE(window, nullptr);
  const MainWindow main(window);
  const std::wstring pane = OpenAndDecode(s.program, main, s.machine.AddLicence(L"shop.lic"));

  // First press: the proposal, then a name typed into another folder, without an extension.
  std::wstring proposed;
  HWND dialog = OpenSaveDialog(s.program, main, &proposed);
  ASSERT_NE(dialog, nullptr) << "the save dialog is titled \"Сохранение данных\"";
  EXPECT_EQ(Utf8(proposed), "shop_DECODE_INFO");
  const std::wstring elsewhere = s.machine.root / L"Elsewhere";
  test::MakeFolders(elsewhere);
  Confirm(main, dialog, elsewhere + L"\\copy");
  EXPECT_EQ(BytesOnceWritten(elsewhere + L"\\copy.txt", test::Cp1251(Utf8(pane))), test::Cp1251(Utf8(pane)))
      << "the pane's text, auto-save line included, under the name with .txt added";
  EXPECT_EQ(Text(main.pane), pane) << "saving appends nothing";

  // Second press proposes the same again: keeping it saves into the licence's folder,
  // replacing the auto-saved file without a question.
  dialog = OpenSaveDialog(s.program, main, &proposed);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(Utf8(proposed), "shop_DECODE_INFO") << "nothing of the first press is kept";
  Confirm(main, dialog, proposed);
  const std::wstring autoSaved = s.machine.licences + L"\\shop_DECODE_INFO.txt";
  EXPECT_EQ(BytesOnceWritten(autoSaved, test::Cp1251(Utf8(pane))), test::Cp1251(Utf8(pane)));

  // Cancel writes nothing.
  const std::string before = test::ReadBytes(elsewhere + L"\\copy.txt");
  dialog = OpenSaveDialog(s.program, main, &proposed);
  ASSERT_NE(dialog, nullptr);
  CancelDialog(dialog);
  EXPECT_TRUE(WaitGone(dialog));
  EXPECT_EQ(test::ReadBytes(elsewhere + L"\\copy.txt"), before);

  // A folder that does not exist: the error box, captioned with the application title.
  dialog = OpenSaveDialog(s.program, main, &proposed);
  ASSERT_NE(dialog, nullptr);
  const std::wstring missing = s.machine.root / L"NoSuchFolder\\report.txt";
  ConfirmFileDialog(dialog, missing);
  const HWND box = WaitDialog(s.program.Pid(), L"Orvandel");
  ASSERT_NE(box, nullptr) << "a failed save shows the error box";
  const std::wstring message = MessageText(box);
  EXPECT_EQ(Utf8(message).rfind("Cannot create file \"" + Utf8(missing) + "\". ", 0), 0u) << Utf8(message);
  EXPECT_TRUE(message.ends_with(L".")) << "the box's text ends with a dot";
  PressOk(box);
  EXPECT_TRUE(WaitGone(box));
  EXPECT_TRUE(Enabled(main.save)) << "the window goes on";
  EXPECT_EQ(Text(main.pane), pane);
  EXPECT_EQ(test::ReadBytes(elsewhere + L"\\copy.txt"), before)
      << "the cancelled press wrote nothing, even late";

  Close(window);
  EXPECT_EQ(s.program.WaitExit(), std::optional<DWORD>(0));
}

TEST(VersionReport, QuestionMarkShowsTheToolsVersionsAndSaveResultThenSavesThatReport) {
  Session s;
  const HWND window = WaitMainWindow(s.program);
  ASSERT_NE(window, nullptr);
  const MainWindow main(window);
  const std::wstring seven = s.machine.AddLicence(L"seven.lic");
  OpenAndDecode(s.program, main, seven);

  Click(main.about);
  EXPECT_EQ(Utf8(WaitPane(main, HasAbout)), Utf8(StandinVersionReport()));
  EXPECT_TRUE(Enabled(main.save)) << "? touches no button";
  EXPECT_TRUE(Enabled(main.decode));
  EXPECT_EQ(Utf8(Text(main.pathLabel)), Utf8(seven));
  Sleep(300);  // let the pane's last paint reach the screen
  EXPECT_TRUE(Screenshot(ShotPath("version-report")));

  std::wstring proposed;
  const HWND dialog = OpenSaveDialog(s.program, main, &proposed);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(Utf8(proposed), "seven_DECODE_INFO") << "the licence's name is still proposed";
  Confirm(main, dialog, proposed);
  const std::string report = test::Cp1251(Utf8(StandinVersionReport()));
  EXPECT_EQ(BytesOnceWritten(s.machine.licences + L"\\seven_DECODE_INFO.txt", report), report);

  // Asked again (after "Open" has put the legend back), the tools give the same report.
  OpenLicence(s.program, main, seven);
  ASSERT_FALSE(HasAbout(Text(main.pane)));
  Click(main.about);
  EXPECT_EQ(Utf8(WaitPane(main, HasAbout)), Utf8(StandinVersionReport()));

  Close(window);
  EXPECT_EQ(s.program.WaitExit(), std::optional<DWORD>(0));
}
