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

TEST(Links, ALicencePlaceThatIsALinkIsListedButGetsNoReport) {
  PrepareDriver();
  Machine machine;
  const std::wstring planted = machine.root / L"Planted";
  test::MakeFolders(planted);
  test::WriteBytes(planted + L"\\shared.lic",
                   "orvandel-standin-licence/1\r\npin: 888\r\nnumber: 8008\r\nОрганизация: ООО \"Тест\"\r\n");
  test::MakeFolders(machine.allUsers + L"\\1C");
  const std::wstring place = machine.allUsers + L"\\1C\\licenses";
  const test::UnixLink link(place, planted);
  ASSERT_TRUE(link.made) << "a link Wine shows as a reparse point";
  StartOptions options = machine.Options();
  for (const wchar_t* name :
       {L"ProgramW6432", L"ProgramFiles(x86)", L"ProgramFiles", L"LOCALAPPDATA", L"ProgramData", L"APPDATA"})
    options.environment.emplace_back(name, machine.root / L"nothing");
  const std::wstring csv = machine.root / L"table.csv";

  const auto [code, output] = Report(options, L"/report /csv \"" + csv + L"\"", machine.root / L"output.txt");
  EXPECT_EQ(code, std::optional<DWORD>(1)) << "a report not saved is no success: " << Utf8(output);
  const std::wstring why = L"папка " + place + L" — ссылка, её мог подставить другой пользователь.";
  EXPECT_NE(
      output.find(
          L"   shared.lic - PIN-код 888, регистрационный номер 8008; декодирован, отчёт не сохранён: " + why),
      std::wstring::npos)
      << "listed, and the overview says why: " << Utf8(output);
  EXPECT_NE(output.find(L"Использованный PIN-код : 888"), std::wstring::npos)
      << "the report's only copy is on the standard output";
  EXPECT_EQ(test::FilesAt(planted + L"\\"), std::vector<std::wstring>{L"shared.lic"})
      << "nothing was written through the link";
  const std::wstring table = DecodeBytes(CP_UTF8, test::ReadBytes(csv));
  EXPECT_NE(table.find(L";888;8008;декодирован, отчёт не сохранён;;;" + why + L"\r\n"), std::wstring::npos)
      << Utf8(table);
}
