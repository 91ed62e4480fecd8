// Links another user of the machine may put where the program works or writes: a working
// folder in a shared TEMP, a licence place of this computer. Wine shows a Unix folder link as
// a reparse point (tests/README.md).
#include <gtest/gtest.h>

#include "E2eSupport.h"
#include "Wine.h"
#include "system/Encoding.h"

using namespace orv;
using namespace orv::e2e;
using test::Utf8;

namespace {

// `/report` with these arguments: how it ended and what it wrote to standard output and error.
std::pair<std::optional<DWORD>, std::wstring> Report(StartOptions options, const std::wstring& arguments,
                                                     const std::wstring& outputFile) {
  options.arguments = arguments;
  options.outputFile = outputFile;
  Program program(options);
  const Ending ending = WaitEnding(program, L"#32770", 60s);
  EXPECT_FALSE(ending.showedAWindow) << "no box in /report";
  return {ending.code, AnsiToWide(test::ReadBytes(outputFile))};
}

}  // namespace

TEST(Links, AWorkingFolderThatIsALinkRefusesTheStartAndLeavesItsTargetAlone) {
  PrepareDriver();
  Machine machine;
  const std::wstring elsewhere = machine.root / L"Elsewhere";
  test::MakeFolders(elsewhere);
  test::WriteBytes(elsewhere + L"\\keep.txt", "another user's file");
  const test::UnixLink link(machine.WorkingFolder(), elsewhere);
  ASSERT_TRUE(link.made) << "a link Wine shows as a reparse point";
  const std::wstring licence = machine.AddLicence(L"shop.lic");

  const auto [code, output] =
      Report(machine.Options(), L"/report \"" + licence + L"\"", machine.root / L"output.txt");
  EXPECT_EQ(code, std::optional<DWORD>(2)) << Utf8(output);
  EXPECT_NE(output.find(L"Рабочий каталог " + machine.WorkingFolder() + L" — ссылка"), std::wstring::npos)
      << "the start names the folder and why: " << Utf8(output);
  EXPECT_EQ(test::FilesUnder(elsewhere),
            (std::map<std::wstring, std::string>{{L"keep.txt", "another user's file"}}))
      << "the file behind the link is still there, and nothing was unpacked beside it";
  EXPECT_TRUE(test::FoldersUnder(elsewhere).empty());
  EXPECT_FALSE(test::Exists(machine.RingConfig())) << "nothing was put in place";
  EXPECT_FALSE(test::Exists(machine.licences + L"\\shop_DECODE_INFO.txt"));
}

// A link at any level of the place, not only its last: each level is asked whether it is a link.
// %ALLUSERSPROFILE%\1C holds ring's folder too: a link there refuses the start itself.
TEST(Links, ALicencePlaceThatIsALinkOrIsReachedThroughOneIsListedButGetsNoReport) {
  PrepareDriver();
  struct Case {
    const char* label;
    bool programData;        // the place under %ProgramData% (a folder of its own), else %ALLUSERSPROFILE%
    const wchar_t* link;     // below that folder
    const wchar_t* planted;  // below the link's target: the folder that holds the licence
    bool startRefused;
  } cases[] = {
      {"licenses itself is the link", false, L"1C\\licenses", L"", false},
      {"%ProgramData%\\1C above it is the link, licenses a real folder under its target", true, L"1C",
       L"\\licenses", false},
      {"%ALLUSERSPROFILE%\\1C above it is the link", false, L"1C", L"\\licenses", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Machine machine;
    const std::wstring planted = machine.root / L"Planted";
    test::MakeFolders(planted + c.planted);
    test::WriteBytes(
        planted + c.planted + L"\\shared.lic",
        "orvandel-standin-licence/1\r\npin: 888\r\nnumber: 8008\r\nОрганизация: ООО \"Тест\"\r\n");
    const std::wstring base = c.programData ? machine.root / L"OtherProgramData" : machine.allUsers;
    const std::wstring linkPath = base + L"\\" + c.link;
    test::MakeFolders(linkPath.substr(0, linkPath.rfind(L'\\')));
    const test::UnixLink link(linkPath, planted);
    ASSERT_TRUE(link.made) << "a link Wine shows as a reparse point";
    StartOptions options = machine.Options();
    for (const wchar_t* name : {L"ProgramW6432", L"ProgramFiles(x86)", L"ProgramFiles", L"LOCALAPPDATA",
                                L"ProgramData", L"APPDATA"})
      options.environment.emplace_back(name, machine.root / L"nothing");
    if (c.programData) options.environment.emplace_back(L"ProgramData", base);
    const std::wstring csv = machine.root / L"table.csv";

    const auto [code, output] =
        Report(options, L"/report /csv \"" + csv + L"\"", machine.root / L"output.txt");
    EXPECT_EQ(test::FilesAt(planted + c.planted + L"\\"), std::vector<std::wstring>{L"shared.lic"})
        << "nothing was written through the link";
    if (c.startRefused) {
      EXPECT_EQ(code, std::optional<DWORD>(2)) << Utf8(output);
      EXPECT_NE(output.find(L"Путь " + linkPath + L" — ссылка или принадлежит другому пользователю"),
                std::wstring::npos)
          << Utf8(output);
      continue;
    }
    EXPECT_EQ(code, std::optional<DWORD>(1)) << "a report not saved is no success: " << Utf8(output);
    const std::wstring place = base + L"\\1C\\licenses";
    const std::wstring why = L"папка " + place +
                             (linkPath == place ? L" — ссылка" : L" открывается через ссылку " + linkPath) +
                             L", её мог подставить другой пользователь.";
    EXPECT_NE(
        output.find(
            L"   shared.lic - PIN-код 888, регистрационный номер 8008; декодирован, отчёт не сохранён: " +
            why),
        std::wstring::npos)
        << "listed, and the overview says why: " << Utf8(output);
    EXPECT_NE(output.find(L"Использованный PIN-код : 888"), std::wstring::npos)
        << "the report's only copy is on the standard output";
    const std::wstring table = DecodeBytes(CP_UTF8, test::ReadBytes(csv));
    EXPECT_NE(table.find(L";888;8008;декодирован, отчёт не сохранён;;;" + why + L"\r\n"), std::wstring::npos)
        << Utf8(table);
  }
}

// Between the check of the save place and the write (the fault build waits there), no level of
// it can be renamed, and so none swapped for a link: each is held.
TEST(Links, ASavePlaceIsHeldFromItsCheckUntilTheReportIsWritten) {
  PrepareDriver();
  Machine machine;
  const std::wstring place = machine.allUsers + L"\\1C\\licenses";
  test::MakeFolders(place);
  test::WriteBytes(place + L"\\shared.lic",
                   "orvandel-standin-licence/1\r\npin: 888\r\nnumber: 8008\r\nОрганизация: ООО \"Тест\"\r\n");
  StartOptions options = machine.Options();
  options.exe = test::BuildPath(L"OrvandelFaults.exe");
  options.environment.emplace_back(L"ORVANDEL_TEST_FAULT", L"save-hold");
  for (const wchar_t* name :
       {L"ProgramW6432", L"ProgramFiles(x86)", L"ProgramFiles", L"LOCALAPPDATA", L"ProgramData", L"APPDATA"})
    options.environment.emplace_back(name, machine.root / L"nothing");
  options.arguments = L"/report";
  options.outputFile = machine.root / L"output.txt";
  const HANDLE held = CreateEventW(nullptr, TRUE, FALSE, L"Orvandel.Test.SavePlaceHeld");
  const HANDLE go = CreateEventW(nullptr, TRUE, FALSE, L"Orvandel.Test.SavePlaceGo");
  Program program(options);
  ASSERT_EQ(WaitForSingleObject(held, 60000), WAIT_OBJECT_0) << "the place is checked";
  for (const std::wstring& level : {machine.allUsers + L"\\1C", place}) {
    SCOPED_TRACE(Utf8(level));
    EXPECT_FALSE(MoveFileW(level.c_str(), (level + L"-moved").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  }
  SetEvent(go);
  const Ending ending = WaitEnding(program, L"#32770", 60s);
  CloseHandle(go);
  CloseHandle(held);
  EXPECT_EQ(ending.code, std::optional<DWORD>(0)) << Utf8(AnsiToWide(test::ReadBytes(options.outputFile)));
  EXPECT_TRUE(test::Exists(place + L"\\shared_DECODE_INFO.txt"))
      << "the report is written once the place goes on";
}
