// This computer's licences: every place the platform searches, pointed by its variable at a
// folder of the test's own, found by "/report" without a path (and by "FindLicenses").
#include <gtest/gtest.h>

#include "E2eSupport.h"
#include "system/Encoding.h"

using namespace orv;
using namespace orv::e2e;
using test::Utf8;

namespace {

void WriteLicence(const std::wstring& folder, const std::wstring& name, const std::string& pin,
                  const std::string& number) {
  test::MakeFolders(folder);
  test::WriteBytes(folder + L"\\" + name, "orvandel-standin-licence/1\r\npin: " + pin +
                                              "\r\nnumber: " + number + "\r\nОрганизация: ООО \"Тест\"\r\n");
}

// A terminal server with licences in each of the platform's places, one of them twice.
struct LicencedComputer {
  Machine machine;
  std::wstring pf = machine.root / L"PF", pf86 = machine.root / L"PF86", local = machine.root / L"Local",
               data = machine.root / L"Data", roaming = machine.root / L"Roaming",
               confLocation = machine.root / L"SharedConf";
  std::wstring v9 = pf + L"\\1cv8\\8.3.9.2233\\bin\\conf", v24 = pf + L"\\1cv8\\8.3.24.1467\\bin\\conf",
               v22 = pf86 + L"\\1cv8\\8.3.22.1709\\bin\\conf", localConf = local + L"\\1C\\1cv8\\conf",
               allConf = machine.allUsers + L"\\1C\\1cv8\\conf",
               allLicenses = machine.allUsers + L"\\1C\\licenses", dataLicenses = data + L"\\1C\\licenses";

  LicencedComputer() {
    WriteLicence(v24, L"x64.lic", "111222333", "8001");
    WriteLicence(v9, L"old.lic", "222", "8002");
    test::WriteBytes(v24 + L"\\conf.cfg", "ConfLocation=" + Utf8(confLocation) + "\r\n");
    WriteLicence(v22, L"x86.lic", "333", "8003");
    WriteLicence(localConf, L"user.lic", "444", "8004");
    WriteLicence(confLocation, L"10.lic", "555", "8005");
    WriteLicence(confLocation, L"9.lic", "666", "8006");
    WriteLicence(allConf, L"all.lic", "777", "8007");
    WriteLicence(allLicenses, L"shared.lic", "888", "8008");
    WriteLicence(dataLicenses, L"copy.lic", "111222333", "8001");  // the licence of x64.lic again
    WriteLicence(roaming + L"\\1C\\1cv8", L"roaming.lic", "999", "8009");
  }

  // The platform's order, as the overview lists them.
  std::vector<std::wstring> Expected() const {
    return {v9 + L"\\old.lic",           v24 + L"\\x64.lic",
            v22 + L"\\x86.lic",          localConf + L"\\user.lic",
            confLocation + L"\\9.lic",   confLocation + L"\\10.lic",
            allConf + L"\\all.lic",      allLicenses + L"\\shared.lic",
            dataLicenses + L"\\copy.lic"};
  }

  StartOptions Options() const {
    StartOptions options = machine.Options();
    for (const auto& [name, value] :
         std::vector<std::pair<std::wstring, std::wstring>>{{L"ProgramW6432", pf},
                                                            {L"ProgramFiles(x86)", pf86},
                                                            {L"ProgramFiles", pf86},
                                                            {L"LOCALAPPDATA", local},
                                                            {L"ProgramData", data},
                                                            {L"APPDATA", roaming},
                                                            {L"COMPUTERNAME", L"TS-E2E"}})
      options.environment.emplace_back(name, value);
    return options;
  }
};

struct Outcome {
  Ending ending;
  std::wstring output;
};

Outcome RunProgram(StartOptions options, const std::wstring& arguments, const std::wstring& outputFile) {
  options.arguments = arguments;
  options.outputFile = outputFile;
  Program program(options);
  const Ending ending = WaitEnding(program, L"#32770", 60s);
  return {ending, AnsiToWide(test::ReadBytes(outputFile))};
}

std::wstring OverviewLine(const std::wstring& path, const std::wstring& pin, const std::wstring& number,
                          const std::wstring& repeatOf = L"") {
  std::wstring line = L"   " + path + L" - PIN-код " + pin + L", регистрационный номер " + number;
  if (!repeatOf.empty()) line += L"; повтор: та же лицензия в файле " + repeatOf;
  return line;
}

std::vector<std::wstring> ExpectedOverview(const LicencedComputer& pc) {
  const auto e = pc.Expected();
  return {OverviewLine(e[0], L"222", L"8002"),
          OverviewLine(e[1], L"111-222-333", L"8001"),
          OverviewLine(e[2], L"333", L"8003"),
          OverviewLine(e[3], L"444", L"8004"),
          OverviewLine(e[4], L"666", L"8006"),
          OverviewLine(e[5], L"555", L"8005"),
          OverviewLine(e[6], L"777", L"8007"),
          OverviewLine(e[7], L"888", L"8008"),
          OverviewLine(e[8], L"111-222-333", L"8001", e[1])};
}

std::vector<std::wstring> OverviewLinesIn(const std::wstring& text) {
  std::vector<std::wstring> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(L"\r\n", start);
    if (end == std::wstring::npos) end = text.size();
    const std::wstring line = text.substr(start, end - start);
    if (line.starts_with(L"   ") && line.find(L" - ") != std::wstring::npos) lines.push_back(line);
    start = end + 2;
  }
  return lines;
}

std::string Joined(const std::vector<std::wstring>& lines) {
  std::string text;
  for (const auto& line : lines) text += Utf8(line) + "\n";
  return text;
}

}  // namespace

TEST(ThisComputer, ReportWithoutPathFindsEveryPlaceInThePlatformsOrderAndWritesTheTable) {
  PrepareDriver();
  LicencedComputer pc;
  const std::wstring csv = pc.machine.root / L"table.csv";
  const Outcome outcome =
      RunProgram(pc.Options(), L"/report /csv \"" + csv + L"\"", pc.machine.root / L"output.txt");
  EXPECT_EQ(outcome.ending.code, std::optional<DWORD>(0)) << Utf8(outcome.output);
  EXPECT_FALSE(outcome.ending.showedAWindow);
  EXPECT_EQ(Joined(OverviewLinesIn(outcome.output)), Joined(ExpectedOverview(pc)))
      << "the platform's order, 9.lic before 10.lic, full paths, the repeat marked; %APPDATA% not searched";

  const auto e = pc.Expected();
  for (const auto& path : e)
    EXPECT_TRUE(test::Exists(path.substr(0, path.size() - 4) + L"_DECODE_INFO.txt")) << Utf8(path);

  struct Row {
    std::wstring folder, file, pin, number, repeat;
  };
  const Row rows[] = {{pc.v9, L"old.lic", L"222", L"8002", L""},
                      {pc.v24, L"x64.lic", L"111-222-333", L"8001", L""},
                      {pc.v22, L"x86.lic", L"333", L"8003", L""},
                      {pc.localConf, L"user.lic", L"444", L"8004", L""},
                      {pc.confLocation, L"9.lic", L"666", L"8006", L""},
                      {pc.confLocation, L"10.lic", L"555", L"8005", L""},
                      {pc.allConf, L"all.lic", L"777", L"8007", L""},
                      {pc.allLicenses, L"shared.lic", L"888", L"8008", L""},
                      {pc.dataLicenses, L"copy.lic", L"111-222-333", L"8001", e[1]}};
  std::string expected =
      "\xEF\xBB\xBF"
      "Компьютер;Папка;Файл;PIN-код;Регистрационный номер;Результат;Файл отчёта;Повтор;Причина\r\n";
  for (const Row& row : rows) {
    const std::wstring report =
        row.folder + L"\\" + row.file.substr(0, row.file.find(L'.')) + L"_DECODE_INFO.txt";
    expected += Utf8(L"TS-E2E;" + row.folder + L";" + row.file + L";" + row.pin + L";" + row.number +
                     L";декодирован;" + report + L";" + row.repeat + L";\r\n");
  }
  EXPECT_EQ(test::ReadBytes(csv), expected) << "UTF-8 with its mark, \";\" under the Russian locale, CR LF";
}

TEST(ThisComputer, NoLicenceAnywhereAndATableThatCannotBeWritten) {
  PrepareDriver();
  {
    Machine empty;
    StartOptions options = empty.Options();
    for (const wchar_t* name : {L"ProgramW6432", L"ProgramFiles(x86)", L"ProgramFiles", L"LOCALAPPDATA",
                                L"ProgramData", L"APPDATA"})
      options.environment.emplace_back(name, empty.root / L"nothing");
    const Outcome outcome = RunProgram(options, L"/report", empty.root / L"output.txt");
    EXPECT_EQ(outcome.ending.code, std::optional<DWORD>(2));
    EXPECT_NE(outcome.output.find(L"Не найдено ни одного файла лицензии."), std::wstring::npos)
        << Utf8(outcome.output);
  }
  LicencedComputer pc;
  const std::wstring csv = pc.machine.root / L"no such folder\\table.csv";
  const Outcome outcome =
      RunProgram(pc.Options(), L"/report /csv \"" + csv + L"\"", pc.machine.root / L"output.txt");
  EXPECT_EQ(outcome.ending.code, std::optional<DWORD>(2)) << "a table that cannot be written";
  EXPECT_EQ(OverviewLinesIn(outcome.output).size(), pc.Expected().size()) << "the reports come first";
  EXPECT_NE(outcome.output.find(L"Cannot create file \"" + csv + L"\""), std::wstring::npos)
      << Utf8(outcome.output);
}

TEST(ThisComputer, UsageTextDeploysNothing) {
  PrepareDriver();
  Machine machine;
  const Outcome outcome = RunProgram(machine.Options(), L"/?", machine.root / L"output.txt");
  EXPECT_EQ(outcome.ending.code, std::optional<DWORD>(0));
  EXPECT_FALSE(outcome.ending.showedAWindow) << "no window and no box";
  EXPECT_NE(outcome.output.find(L"/report"), std::wstring::npos) << Utf8(outcome.output);
  EXPECT_NE(outcome.output.find(L"/csv"), std::wstring::npos);
  EXPECT_FALSE(test::Exists(machine.WorkingFolder())) << "nothing deployed";
  EXPECT_FALSE(test::Exists(machine.RingConfig()));
}

namespace {

// The licences whose reports the pane announces as auto-saved, in the pane's order.
std::vector<std::wstring> AutoSavedIn(const std::wstring& pane) {
  const std::wstring marker = L"Автосохранение полученной информации в файл - ";
  std::vector<std::wstring> saved;
  for (size_t at = pane.find(marker); at != std::wstring::npos; at = pane.find(marker, at + 1)) {
    const size_t start = at + marker.size();
    saved.push_back(pane.substr(start, pane.find(L"\r\n", start) - start));
  }
  return saved;
}

}  // namespace

TEST(ThisComputer, FindLicensesRunsThemAsOneRunWithTheOverview) {
  PrepareDriver();
  LicencedComputer pc;
  Running running(pc.Options());
  ASSERT_NE(running.window, nullptr);
  const MainWindow main = running.WaitReady();
  EXPECT_EQ(Text(main.findLicenses), L"FindLicenses");
  EXPECT_TRUE(Enabled(main.findLicenses));

  Click(main.findLicenses);
  const std::wstring pane = WaitPane(main, HoldsOverview);
  std::vector<std::wstring> reports;
  for (const std::wstring& licence : pc.Expected())
    reports.push_back(licence.substr(0, licence.size() - 4) + L"_DECODE_INFO.txt");
  EXPECT_EQ(Joined(AutoSavedIn(pane)), Joined(reports))
      << "each report in the platform's order, saved next to it; the pane:\n"
      << Utf8(pane);
  EXPECT_EQ(Joined(OverviewLinesIn(pane.substr(pane.find(L"Итог по файлам лицензий (9):")))),
            Joined(ExpectedOverview(pc)))
      << "full paths, the repeat marked";
  EXPECT_EQ(Text(main.pathLabel), pc.Expected().back()) << "the path label follows the run";
  EXPECT_TRUE(Enabled(main.save));
  Sleep(300);  // let the pane's last paint reach the screen
  EXPECT_TRUE(Screenshot(ShotPath("find-licenses")));
  running.CloseAndExpectZero();
}
