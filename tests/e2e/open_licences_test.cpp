// Licences handed to the program from outside, as Windows hands them: on the command line,
// from a second start, dropped onto the window, and for scripts without the window.
#include <gtest/gtest.h>

#include <windows.h>

#include "E2eSupport.h"
#include "core/HandOver.h"

using namespace orv;
using namespace orv::e2e;
using test::Utf8;

namespace {

std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

// A folder under the machine's root holding copies of samples, each under its own name or
// the one given; its full path.
std::wstring FolderWith(const Machine& machine, const std::wstring& name,
                        const std::vector<std::pair<std::wstring, std::wstring>>& samples) {
  const std::wstring folder = machine.root / name;
  test::MakeFolders(folder);
  for (const auto& [sample, as] : samples)
    CopyFileW(test::SourcePath(L"samples\\" + sample).c_str(),
              (folder + L"\\" + (as.empty() ? sample : as)).c_str(), FALSE);
  return folder;
}

// Sends what a second start would send, or anything else; the window's answer.
LRESULT SendCopyData(HWND window, ULONG_PTR tag, const void* data, DWORD size) {
  COPYDATASTRUCT copy{tag, size, const_cast<void*>(data)};
  DWORD_PTR answer = 0;
  SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy), SMTO_NORMAL, 10000, &answer);
  return static_cast<LRESULT>(answer);
}

// The shell's DROPFILES header, by its documented layout.
struct DropFilesHeader {
  DWORD pFiles;  // where the paths begin
  POINT pt;
  BOOL fNC;
  BOOL fWide;
};

// A WM_DROPFILES as the shell builds it: DROPFILES, then the wide paths, each ended by NUL,
// and one more NUL. The block is written into the window's own process, where DragQueryFile
// reads it, as a drop made there would have it.
void DropFiles(HWND window, const std::vector<std::wstring>& paths) {
  std::vector<unsigned char> block(sizeof(DropFilesHeader));
  DropFilesHeader header{};
  header.pFiles = sizeof(DropFilesHeader);
  header.pt = {40, 200};
  header.fWide = TRUE;
  memcpy(block.data(), &header, sizeof header);
  for (const std::wstring& path : paths) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(path.c_str());
    block.insert(block.end(), bytes, bytes + (path.size() + 1) * sizeof(wchar_t));
  }
  block.insert(block.end(), sizeof(wchar_t), 0);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  const HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, pid);
  ASSERT_NE(process, nullptr);
  void* remote = VirtualAllocEx(process, nullptr, block.size(), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  ASSERT_NE(remote, nullptr);
  WriteProcessMemory(process, remote, block.data(), block.size(), nullptr);
  CloseHandle(process);
  PostMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(remote), 0);
}

}  // namespace

TEST(OpeningFromOutside, OneFileOnTheCommandLineGivesExactlyTheSingleDecodePane) {
  PrepareDriver();
  struct Case {
    const char* what;
    std::wstring folder, name;  // under the machine's root
    bool relative;
  } cases[] = {
      {"a path relative to the current folder at start", L"Licences", L"shop.lic", true},
      {"a quoted full path with blanks and Cyrillic", L"Мои лицензии", L"магазин 1.lic", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Machine machine;
    const std::wstring folder = FolderWith(machine, c.folder, {{L"shop.lic", c.name}}),
                       licence = folder + L"\\" + c.name;
    Running running(machine, Quoted(c.relative ? L"..\\" + c.folder + L"\\" + c.name : licence));
    ASSERT_NE(running.window, nullptr);
    const MainWindow main(running.window);

    const std::wstring reportPath =
        folder + L"\\" + c.name.substr(0, c.name.find(L'.')) + L"_DECODE_INFO.txt";
    EXPECT_EQ(Utf8(WaitPane(main, HoldsAutoSave)), Utf8(ShopReport() + AutoSaveLine(reportPath)))
        << "the pane of a single decode, with no overview";
    EXPECT_EQ(test::ReadBytes(reportPath), test::Cp1251(Utf8(ShopReport())));
    EXPECT_EQ(Utf8(Text(main.pathLabel)), Utf8(licence)) << "as if chosen with Open: the full path";
    EXPECT_TRUE(Enabled(main.decode));
    EXPECT_TRUE(Enabled(main.save));
    running.CloseAndExpectZero();
  }
}

TEST(OpeningFromOutside, FilesAndAFolderGiveTheReportsInOrderTheOverviewAndTheSavedFiles) {
  PrepareDriver();
  Machine machine;
  const std::wstring shop = machine.AddLicence(L"shop.lic"), broken = machine.AddLicence(L"broken.lic"),
                     tiny = machine.AddLicence(L"tiny.lic");
  const std::wstring folder = FolderWith(
      machine, L"Folder", {{L"seven.lic", L"a.lic"}, {L"tiny.lic", L"B.lic"}, {L"shop.lic", L"notes.txt"}});
  const std::wstring seven = folder + L"\\a.lic", second = folder + L"\\B.lic";

  Running running(machine,
                  Quoted(shop) + L" " + Quoted(broken) + L" " + Quoted(tiny) + L" " + Quoted(folder));
  ASSERT_NE(running.window, nullptr);
  const MainWindow main(running.window);
  const std::wstring pane = WaitPane(main, HoldsOverview);

  const auto report = [](const std::wstring& licence) {
    return licence.substr(0, licence.rfind(L'.')) + L"_DECODE_INFO.txt";
  };
  EXPECT_EQ(test::ReadBytes(report(shop)), test::Cp1251(Utf8(ShopReport()))) << "each report is saved alone";
  EXPECT_FALSE(test::Exists(report(broken)));
  EXPECT_EQ(test::ReadBytes(report(tiny)), test::Cp1251(Utf8(TinyReport())));
  EXPECT_EQ(test::ReadBytes(report(seven)), test::Cp1251(Utf8(SevenReport())));
  EXPECT_EQ(test::ReadBytes(report(second)), test::Cp1251(Utf8(TinyReport())));
  EXPECT_FALSE(test::Exists(folder + L"\\notes_DECODE_INFO.txt"))
      << "a folder stands for its *.lic files only";
  const std::wstring expected =
      ShopReport() + AutoSaveLine(report(shop)) + DecodingErrorText(L"broken.lic", kDamaged) + TinyReport() +
      AutoSaveLine(report(tiny)) + SevenReport() + AutoSaveLine(report(seven)) + TinyReport() +
      AutoSaveLine(report(second)) +
      L"\r\nИтог по файлам лицензий (5):\r\n"
      // Two folders: full paths; B.lic holds tiny.lic's licence again.
      L"   " +
      shop +
      L" - PIN-код 123-456-789-012-345, регистрационный номер 8100123456\r\n"
      L"   " +
      broken + L" - не декодирован: " + kDamaged +
      L"\r\n"
      L"   " +
      tiny +
      L" - PIN-код 987, регистрационный номер 4400000001\r\n"
      L"   " +
      seven +
      L" - PIN-код 765-432-1, регистрационный номер 800012345\r\n"
      L"   " +
      second + L" - PIN-код 987, регистрационный номер 4400000001; повтор: та же лицензия в файле " + tiny +
      L"\r\n";
  EXPECT_EQ(Utf8(pane), Utf8(expected)) << "each report as a single decode shows it, in the given order, the "
                                           "folder's in name order, then the overview";
  EXPECT_EQ(Utf8(Text(main.pathLabel)), Utf8(second)) << "the path label ends on the last licence";

  // SaveResult saves the whole pane under the last licence's name.
  EXPECT_TRUE(Enabled(main.save));
  Click(main.save);
  const HWND dialog = WaitDialog(running.program.Pid());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(Utf8(Text(FileNameBox(dialog))), "B_DECODE_INFO");
  const std::wstring whole = machine.root / L"whole.txt";
  ConfirmFileDialog(dialog, whole);
  EXPECT_TRUE(WaitUntil([&] { return test::Exists(whole); }));
  EXPECT_TRUE(WaitGone(dialog));
  EXPECT_EQ(test::ReadBytes(whole), test::Cp1251(Utf8(pane)));
  running.CloseAndExpectZero();
}

TEST(OpeningFromOutside, AFolderWithoutLicenceSaysSo) {
  PrepareDriver();
  Machine machine;
  const std::wstring empty = FolderWith(machine, L"Empty", {});
  Running running(machine, Quoted(empty));
  ASSERT_NE(running.window, nullptr);
  const MainWindow main(running.window);
  EXPECT_EQ(
      Utf8(WaitPane(main, [](const std::wstring& t) { return t.find(L"нет файлов") != std::wstring::npos; })),
      Utf8(L"В папке " + empty + L" нет файлов лицензий (*.lic).\r\n"));
  running.CloseAndExpectZero();
}

TEST(OpeningFromOutside, ASecondStartHandsItsFileToTheFirstAndEndsAtOnce) {
  PrepareDriver();
  Machine first, second;
  Running running(first);
  ASSERT_NE(running.window, nullptr);
  const MainWindow main = running.WaitReady();
  ShowWindow(running.window, SW_MINIMIZE);
  ASSERT_TRUE(WaitUntil([&] { return IsIconic(running.window) != FALSE; }));

  // Relative to the second start's own current folder, which the first does not share.
  const std::wstring shop = second.AddLicence(L"shop.lic");
  StartOptions options = second.Options();
  options.arguments = L"..\\Licences\\shop.lic";
  Program again(options);
  EXPECT_EQ(again.WaitExit(10s), std::optional<DWORD>(0)) << "the second start ends at once, with 0";
  EXPECT_FALSE(test::Exists(second.WorkingFolder())) << "and puts nothing in place";

  const std::wstring reportPath = second.licences + L"\\shop_DECODE_INFO.txt";
  EXPECT_EQ(Utf8(WaitPane(main, HoldsAutoSave)), Utf8(ShopReport() + AutoSaveLine(reportPath)));
  EXPECT_EQ(Utf8(Text(main.pathLabel)), Utf8(shop));
  EXPECT_FALSE(IsIconic(running.window)) << "the first instance restores itself";
  running.CloseAndExpectZero();
}

TEST(OpeningFromOutside, AMalformedHandOverIsIgnored) {
  PrepareDriver();
  Machine machine;
  const std::wstring shop = machine.AddLicence(L"shop.lic");
  Running running(machine);
  ASSERT_NE(running.window, nullptr);
  const MainWindow main(running.window);
  const std::wstring legend = WaitPane(main, HoldsText);

  const std::vector<unsigned char> good = EncodeHandOver({shop});
  const std::vector<unsigned char> oversized(kMaxHandOverBytes + 2, 'a');
  struct Case {
    const char* what;
    ULONG_PTR tag;
    const void* data;
    DWORD size;
  } cases[] = {
      {"another tag", kHandOverTag ^ 1, good.data(), static_cast<DWORD>(good.size())},
      {"no data", kHandOverTag, nullptr, 0},
      {"cut in the middle of a character", kHandOverTag, good.data(), static_cast<DWORD>(good.size() - 3)},
      {"more than the limit", kHandOverTag, oversized.data(), static_cast<DWORD>(oversized.size())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SendCopyData(running.window, c.tag, c.data, c.size), FALSE) << "refused";
  }
  Sleep(500);
  EXPECT_EQ(Text(main.pane), legend) << "nothing was opened";
  EXPECT_EQ(Text(main.pathLabel), L"");
  EXPECT_TRUE(running.program.Running());

  EXPECT_EQ(SendCopyData(running.window, kHandOverTag, good.data(), static_cast<DWORD>(good.size())), TRUE)
      << "a well-formed one is taken";
  EXPECT_EQ(Utf8(WaitPane(main, HoldsAutoSave)),
            Utf8(ShopReport() + AutoSaveLine(machine.licences + L"\\shop_DECODE_INFO.txt")));
  running.CloseAndExpectZero();
}

TEST(OpeningFromOutside, AFolderDroppedOntoTheWindowIsDecodedWithItsOverview) {
  PrepareDriver();
  Machine machine;
  const std::wstring folder =
      FolderWith(machine, L"Лицензии клиента", {{L"shop.lic", L""}, {L"seven.lic", L""}, {L"tiny.lic", L""}});
  Running running(machine);
  ASSERT_NE(running.window, nullptr);
  const MainWindow main = running.WaitReady();

  DropFiles(running.window, {folder});
  const std::wstring pane = WaitPane(main, HoldsOverview);
  EXPECT_NE(Utf8(pane).rfind("Итог по файлам лицензий (3):\r\n"
                             "   seven.lic - PIN-код 765-432-1, регистрационный номер 800012345\r\n"
                             "   shop.lic - PIN-код 123-456-789-012-345, регистрационный номер 8100123456\r\n"
                             "   tiny.lic - PIN-код 987, регистрационный номер 4400000001\r\n"),
            std::string::npos);
  for (const wchar_t* base : {L"seven", L"shop", L"tiny"})
    EXPECT_TRUE(test::Exists(folder + L"\\" + base + L"_DECODE_INFO.txt"))
        << "auto-saved next to each licence";
  Sleep(300);  // let the pane's last paint reach the screen
  EXPECT_TRUE(Screenshot(ShotPath("folder-overview")));
  running.CloseAndExpectZero();
}

TEST(OpeningFromOutside, AHandOverDuringARunWaitsForItsEnd) {
  PrepareDriver();
  Machine machine;
  const std::wstring folder = FolderWith(machine, L"Many",
                                         {{L"shop.lic", L"1.lic"},
                                          {L"seven.lic", L"2.lic"},
                                          {L"tiny.lic", L"3.lic"},
                                          {L"shop.lic", L"4.lic"},
                                          {L"seven.lic", L"5.lic"},
                                          {L"tiny.lic", L"6.lic"}});
  const std::wstring shop = machine.AddLicence(L"shop.lic");
  Running running(machine);
  ASSERT_NE(running.window, nullptr);
  const MainWindow main = running.WaitReady();

  DropFiles(running.window, {folder});
  ASSERT_TRUE(WaitUntil([&] { return Text(main.pathLabel).starts_with(folder); })) << "the run has begun";
  const std::vector<unsigned char> handed = EncodeHandOver({shop});
  EXPECT_EQ(SendCopyData(running.window, kHandOverTag, handed.data(), static_cast<DWORD>(handed.size())),
            TRUE);
  EXPECT_FALSE(HoldsOverview(Text(main.pane))) << "the hand-over came while the run went on";

  const std::wstring reportPath = machine.licences + L"\\shop_DECODE_INFO.txt";
  const std::wstring single = ShopReport() + AutoSaveLine(reportPath);
  EXPECT_TRUE(WaitUntil([&] { return Text(main.pane) == single; }))
      << "the handed licence is decoded after the run, alone: " << Utf8(Text(main.pane));
  for (const wchar_t* base : {L"1", L"2", L"3", L"4", L"5", L"6"})
    EXPECT_TRUE(test::Exists(folder + L"\\" + base + L"_DECODE_INFO.txt")) << "the run was not cut short";
  running.CloseAndExpectZero();
}
