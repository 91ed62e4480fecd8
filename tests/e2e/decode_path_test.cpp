// The decode path end to end: every report is its own licence's, and no failure is
// reported as a success, whichever way the licences came in.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>

#include "E2eSupport.h"
#include "system/Encoding.h"

using namespace orv;
using namespace orv::e2e;
using test::Utf8;

namespace {

std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

// A copy of a sample in the machine's licence folder under another name; its full path.
std::wstring AddLicenceAs(const Machine& machine, const std::wstring& sample, const std::wstring& as) {
  const std::wstring path = machine.licences + L"\\" + as;
  CopyFileW(test::SourcePath(L"samples\\" + sample).c_str(), path.c_str(), FALSE);
  return path;
}

struct Outcome {
  Ending ending;
  std::wstring output;
};

Outcome RunReport(const Machine& machine, const std::wstring& arguments) {
  StartOptions options = machine.Options();
  options.arguments = L"/report " + arguments;
  options.outputFile = machine.root / L"output.txt";
  Program program(options);
  const Ending ending = WaitEnding(program, L"#32770", 60s);
  return {ending, AnsiToWide(test::ReadBytes(options.outputFile))};
}

std::string ReportOf(const Machine& machine, const std::wstring& name) {
  return test::ReadBytes(machine.licences + L"\\" + name);
}

// A second start with a licence while the running instance has no window to take it: the
// refusal box within 10 s, naming the file, and exit 1.
void ExpectASecondStartRefusedAtOnce(const Machine& second) {
  const std::wstring shop = second.AddLicence(L"shop.lic");
  StartOptions again = second.Options();
  again.arguments = Quoted(shop);
  const auto started = std::chrono::steady_clock::now();
  Program late(again);
  const HWND box = WaitDialog(late.Pid(), nullptr, 10s);
  ASSERT_NE(box, nullptr) << "a box, at once: no window will come";
  const std::wstring text = MessageText(box);
  EXPECT_NE(text.find(L"не может принять файлы лицензий"), std::wstring::npos) << Utf8(text);
  EXPECT_NE(text.find(shop), std::wstring::npos) << "the file that was not opened is named";
  PressOk(box);
  EXPECT_EQ(late.WaitExit(10s), std::optional<DWORD>(1));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

}  // namespace

TEST(DecodePath, TwoLicencesWithOneBaseNameKeepTwoReports) {
  PrepareDriver();
  Machine machine;
  AddLicenceAs(machine, L"shop.lic", L"shop.lic");
  AddLicenceAs(machine, L"seven.lic", L"shop.2024.lic");
  const Outcome outcome = RunReport(machine, Quoted(machine.licences));
  EXPECT_EQ(outcome.ending.code, std::optional<DWORD>(0)) << Utf8(outcome.output);
  EXPECT_EQ(ReportOf(machine, L"shop_DECODE_INFO.txt"), test::Cp1251(Utf8(ShopReport())))
      << "shop.lic keeps its own report";
  EXPECT_EQ(ReportOf(machine, L"shop.2024_DECODE_INFO.txt"), test::Cp1251(Utf8(SevenReport())))
      << "shop.2024.lic's report is its own, under its whole name";
  // In Explorer's order shop.2024.lic comes first, and leaves shop.lic the one name it has.
  EXPECT_EQ(outcome.output,
            L"   shop.2024.lic - PIN-код 765-432-1, регистрационный номер 800012345\r\n"
            L"   shop.lic - PIN-код 123-456-789-012-345, регистрационный номер 8100123456\r\n")
      << "both saved, neither said to be unsaved";
}

TEST(DecodePath, AMissingPathBeforeALicenceBreaksNothing) {
  PrepareDriver();
  Machine machine;
  const std::wstring shop = machine.AddLicence(L"shop.lic");
  // A missing folder, a missing drive, and a "licence" named like the tools' folder.
  const std::wstring java = AddLicenceAs(machine, L"shop.lic", L"java");
  StartOptions options = machine.Options();
  // Unquoted, as a person types it: a quoted trailing backslash would escape the quote.
  options.arguments = machine.root / L"missing\\ Q:\\ " + Quoted(java) + L" " + Quoted(shop);
  Running running(options);
  ASSERT_NE(running.window, nullptr);
  const MainWindow main(running.window);
  const std::wstring pane = WaitPane(main, HoldsOverview);
  // Full paths: the run's paths lie in more than one folder.
  EXPECT_NE(Utf8(pane).find(
                Utf8(L"   " + shop + L" - PIN-код 123-456-789-012-345, регистрационный номер 8100123456")),
            std::string::npos)
      << Utf8(pane);
  EXPECT_TRUE(test::Exists(machine.WorkingFolder() + L"\\java\\bin\\java.exe")) << "the tools stay in place";
  EXPECT_TRUE(test::Exists(machine.licences + L"\\shop_DECODE_INFO.txt"));
  running.CloseAndExpectZero();
}

TEST(DecodePath, AFailedLicenseInfoKeepsTheEarlierReportAndFails) {
  PrepareDriver();
  Machine machine;
  // Its PIN holds a character that code page 1251 cannot carry: the list gives "?" for it, and
  // license info finds no licence of that name.
  test::WriteBytes(machine.licences + L"\\wide.lic",
                   "orvandel-standin-licence/1\npin: 12\xE6\x97\xA5"
                   "34\nnumber: 5\nOwner: x\n");
  test::WriteBytes(machine.licences + L"\\wide_DECODE_INFO.txt", "the good report of an earlier run");
  const Outcome outcome = RunReport(machine, Quoted(machine.licences + L"\\wide.lic"));
  EXPECT_EQ(outcome.ending.code, std::optional<DWORD>(1)) << Utf8(outcome.output);
  EXPECT_NE(Utf8(outcome.output).find(Utf8(L"wide.lic - не декодирован")), std::string::npos)
      << Utf8(outcome.output);
  EXPECT_EQ(ReportOf(machine, L"wide_DECODE_INFO.txt"), "the good report of an earlier run");
}

TEST(DecodePath, ASecondStartDuringAReportRunSaysSoAndEndsWithOne) {
  PrepareDriver();
  Machine reporting, second;
  reporting.AddLicence(L"shop.lic");
  StartOptions options = reporting.Options();
  options.arguments = L"/report " + Quoted(reporting.licences);
  options.outputFile = reporting.root / L"output.txt";
  // Slow tools keep the report run busy for as long as the second start takes.
  options.environment.push_back({L"ORVANDEL_STANDIN_DELAY_MS", L"15000"});
  Program report(options);
  ASSERT_TRUE(WaitUntil([&] { return test::Exists(reporting.WorkingFolder() + L"\\java"); }, 30s))
      << "the report run has put its tools in place";

  ExpectASecondStartRefusedAtOnce(second);
  EXPECT_TRUE(report.Running()) << "the report run is left alone";
}

TEST(DecodePath, ASecondStartWhileTheFirstShowsItsStartUpErrorSaysSoAndEndsWithOne) {
  PrepareDriver();
  Machine failing, second;
  // A file where TEMP should be a folder: the first start's deployment fails into its box.
  const std::wstring badTemp = failing.root / L"not-a-folder";
  test::WriteBytes(badTemp, "x");
  StartOptions options = failing.Options();
  options.environment[0].second = options.environment[1].second = badTemp;
  Program first(options);
  const HWND error = WaitDialog(first.Pid(), L"Application Error", 60s);
  ASSERT_NE(error, nullptr) << "the first start shows its start-up error";

  ExpectASecondStartRefusedAtOnce(second);
  PressOk(error);
  EXPECT_EQ(first.WaitExit(10s), std::optional<DWORD>(1));
}

TEST(DecodePath, ASecondStartWhileTheFirstStillDeploysHandsItsLicenceOver) {
  PrepareDriver();
  Machine first, second;
  StartOptions options = first.Options();
  options.debugged = true;
  Program deploying(options);
  // Held where 7-Zip's library is loaded for the extraction: it has no window yet.
  ASSERT_TRUE(deploying.RunUntil([&](const DEBUG_EVENT& e) {
    return _wcsicmp(deploying.LoadedLibrary(e).c_str(), L"7z.dll") == 0;
  })) << "the first start comes to unpack its tools";
  const std::wstring shop = second.AddLicence(L"shop.lic");
  StartOptions again = second.Options();
  again.arguments = Quoted(shop);
  Program late(again);
  Sleep(2000);  // the second start waits for the first one's window meanwhile
  EXPECT_TRUE(late.Running()) << "it waits while the first one deploys";
  deploying.Detach();
  const HWND window = WaitMainWindow(deploying);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(late.WaitExit(30s), std::optional<DWORD>(0)) << "the files are handed over";
  const MainWindow main(window);
  EXPECT_EQ(Utf8(WaitPane(main, HoldsAutoSave)),
            Utf8(ShopReport() + AutoSaveLine(second.licences + L"\\shop_DECODE_INFO.txt")))
      << "the first window decodes the licence handed over";
  CloseAndExpectZero(deploying, window);
}

TEST(DecodePath, AHandOverWithABadPathTakesTheGoodOnesAndSaysWhichWasRefused) {
  PrepareDriver();
  Machine first, second;
  Running running(first);
  ASSERT_NE(running.window, nullptr);
  const MainWindow main = running.WaitReady();

  const std::wstring shop = second.AddLicence(L"shop.lic");
  StartOptions options = second.Options();
  options.arguments = L"\\\\.\\pipe\\x " + Quoted(shop);
  Program again(options);
  EXPECT_EQ(again.WaitExit(10s), std::optional<DWORD>(0));
  const std::wstring pane = WaitPane(main, HoldsAutoSave);
  EXPECT_NE(Utf8(pane).find(Utf8(L"Путь \\\\.\\pipe\\x не принят")), std::string::npos) << Utf8(pane);
  EXPECT_TRUE(test::Exists(second.licences + L"\\shop_DECODE_INFO.txt")) << "the good path is decoded";
  running.CloseAndExpectZero();
}

TEST(DecodePath, AProcessorFaultDuringAReportRunIsALineAndExitCodeTwoNeverABox) {
  PrepareDriver();
  // Before anything is read too: the last chance has its line from the start's first step.
  for (const wchar_t* fault : {L"report", L"report-foreign", L"report-start"}) {
    SCOPED_TRACE(Utf8(fault));
    Machine machine;
    machine.AddLicence(L"shop.lic");
    StartOptions options = machine.Options();
    options.exe = test::BuildPath(L"OrvandelFaults.exe");
    options.environment.emplace_back(L"ORVANDEL_TEST_FAULT", fault);
    options.arguments = L"/report " + Quoted(machine.licences);
    options.outputFile = machine.root / L"output.txt";
    Program program(options);
    const Ending ending = WaitEnding(program, L"#32770", 60s);
    EXPECT_EQ(ending.code, std::optional<DWORD>(2));
    EXPECT_FALSE(ending.showedAWindow) << "no box waits for a person";
    const std::wstring output = AnsiToWide(test::ReadBytes(options.outputFile));
    EXPECT_NE(output.find(L"Access violation"), std::wstring::npos) << Utf8(output);
    EXPECT_FALSE(test::Exists(machine.WorkingFolder())) << "the tools are removed";
  }
}

// Windows before 11 opens "COM1.lic" as the port, whatever the folder (a given path the start
// makes full is "\\.\COM1" already, and refused as a device path): a listed file of that name
// (made through "\\?\") is refused, named, and the rest of the folder's run goes on.
TEST(DecodePath, AListedLicenceNamedLikeADeviceIsRefusedAsAGivenOneIs) {
  PrepareDriver();
  Machine machine;
  AddLicenceAs(machine, L"shop.lic", L"shop.lic");
  const std::wstring device = machine.licences + L"\\COM1.lic";
  ASSERT_TRUE(
      CopyFileW(test::SourcePath(L"samples\\tiny.lic").c_str(), (L"\\\\?\\" + device).c_str(), FALSE));
  const Outcome outcome = RunReport(machine, Quoted(machine.licences));
  EXPECT_EQ(outcome.ending.code, std::optional<DWORD>(1)) << Utf8(outcome.output);
  EXPECT_NE(outcome.output.find(L"Путь " + device + L" не принят"), std::wstring::npos)
      << "the refusal names it: " << Utf8(outcome.output);
  EXPECT_FALSE(test::Exists(L"\\\\?\\" + machine.licences + L"\\COM1_DECODE_INFO.txt")) << "never read";
  EXPECT_EQ(ReportOf(machine, L"shop_DECODE_INFO.txt"), test::Cp1251(Utf8(ShopReport())))
      << "the other licence of the folder is decoded";
}
