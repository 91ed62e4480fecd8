// Runs of several licences over the stand-in tools: on one worker and on several the pane,
// the report files and the overview are the same, byte for byte; each licence keeps its own
// report file.
#include <gtest/gtest.h>

#include <optional>

#include "BuildSettings.h"
#include "TestHost.h"
#include "TestSupport.h"
#include "actions/LicenceRun.h"
#include "actions/ParallelReads.h"
#include "core/Paths.h"
#include "core/Report.h"
#include "system/AnsiPaths.h"

using namespace orv;
using namespace orv::test;

namespace {

// Members are built in the order they are declared, not in the order of the constructor's list, so
// root must stay first, then the two paths made from it, then the two environment settings that
// read those paths. Destruction runs backwards, so the settings go before the folder they point
// into.
struct Machine {
  Machine() : tempEnv(L"TEMP", temp.c_str()), allUsersEnv(L"ALLUSERSPROFILE", allUsers.c_str()) {
    InstallStandinTools(WorkingFolder(), allUsers);
  }
  std::wstring WorkingFolder() const { return temp + L"\\tmp-1voro\\"; }
  ToolsAccess Tools(unsigned workers) const {
    ToolsAccess tools{ToolsWorkingFolder(WithTrailingBackslash(temp))};
    tools.workers = workers;
    return tools;
  }
  std::wstring Add(const std::wstring& sample, const std::wstring& folder, const std::wstring& as) const {
    MakeFolders(folder);
    const std::wstring path = folder + L"\\" + as;
    CopyFileW(SourcePath(L"samples\\" + sample).c_str(), path.c_str(), FALSE);
    return path;
  }
  ScratchFolder root{L"licence-run"};
  std::wstring temp = root / L"Temp", allUsers = root / L"ProgramData";
  ScopedEnv tempEnv, allUsersEnv;
};

struct Outcome {
  std::wstring pane;
  std::vector<std::string> files;
  std::vector<OverviewEntry> entries;
  std::vector<std::wstring> failures;
};

// Does one complete run on a host of its own and collects what it left. Reports are taken off the
// disk once read; left behind, they would be read after the next run over the same licences as if
// that run had written them.
Outcome RunOn(const Machine& machine, const std::vector<std::wstring>& licences, unsigned workers) {
  TestHost host;
  std::vector<LicenceItem> items;
  for (const auto& path : licences) items.push_back({path});
  Outcome outcome;
  outcome.entries = RunLicences(items, host, machine.Tools(workers));
  outcome.pane = host.pane.Text();
  outcome.failures = host.failures;
  for (const auto& path : licences) {
    const std::wstring report = ReportFilePath(path);
    // A licence without a report still takes a place in the list: "(none)" keeps the indexes in
    // step with licences and cannot be mistaken for an empty file.
    outcome.files.push_back(Exists(report) ? ReadBytes(report) : "(none)");
    DeleteFileW(report.c_str());
  }
  return outcome;
}

// A ring command as the stand-in logged it when it ended (ORVANDEL_STANDIN_COMMAND_TIMES).
struct Command {
  unsigned long long start = 0, end = 0;
  std::wstring arguments;
};

// Reads the log as UTF-8, one command a line: start, end, then the arguments. A missing log gives
// an empty list, and a line that does not begin with two numbers is passed over.
std::vector<Command> CommandsLogged(const std::wstring& log) {
  const std::string bytes = Exists(log) ? ReadBytes(log) : std::string();
  std::wstring text(bytes.size(), L'\0');
  // UTF-16 never needs more units than UTF-8 has bytes, so a buffer of bytes.size() is enough;
  // this resize cuts it to the units written.
  text.resize(MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(),
                                  static_cast<int>(text.size())));
  std::vector<Command> commands;
  // next + 2 steps over the line break. A last line without one ends at text.size(), and the step
  // past it ends the loop.
  for (size_t at = 0, next; at < text.size(); at = next + 2) {
    next = text.find(L"\r\n", at);
    if (next == std::wstring::npos) next = text.size();
    Command command;
    int used = 0;
    // %n stores how many characters were read and is not counted in the result, so 2 means both
    // numbers were found. For "100 400 license list" used is 8, and the arguments start at
    // "license".
    if (swscanf(text.c_str() + at, L"%llu %llu %n", &command.start, &command.end, &used) == 2) {
      command.arguments = text.substr(at + used, next - at - used);
      commands.push_back(command);
    }
  }
  return commands;
}

// Tries each pair once. Two commands overlap when each starts before the other ends; the signs are
// strict, so 0-300 and 300-600 do not count, while 0-300 and 299-600 do.
bool AnyTwoAtOnce(const std::vector<Command>& commands) {
  for (size_t i = 0; i < commands.size(); ++i)
    for (size_t j = i + 1; j < commands.size(); ++j)
      if (commands[i].start < commands[j].end && commands[j].start < commands[i].end) return true;
  return false;
}

// The folder must be followed by a blank or the end of the line. A plain search would also accept
// a longer path that begins the same way, and so could take one folder for another.
bool ListsIn(const std::vector<Command>& commands, const std::wstring& folder) {
  for (const Command& command : commands)
    if (command.arguments.starts_with(L"license list ") &&
        (command.arguments.ends_with(L" --path " + folder) ||
         command.arguments.find(L" --path " + folder + L" ") != std::wstring::npos))
      return true;
  return false;
}

}  // namespace

// The workers are seen at work: slow tools show each reading in a folder of its own, and their
// commands running at the same time.
TEST(LicenceRun, SeveralWorkersReadAtOnceYetGiveThePaneAndFilesOfOne) {
  Machine machine;
  const std::wstring commandTimes = machine.root / L"commands.log";
  ScopedEnv timesEnv(L"ORVANDEL_STANDIN_COMMAND_TIMES", commandTimes.c_str());
  // Holds the commands up by 300 ms so that those of different workers have time to overlap; with
  // instant tools the check for commands at the same time would depend on luck.
  ScopedEnv delayEnv(L"ORVANDEL_STANDIN_DELAY_MS", L"300");
  const std::wstring tools = machine.Tools(1).workingFolder;
  const std::wstring a = machine.root / L"A", b = machine.root / L"B";
  // The order here is the run order, and later checks rely on it: licences[1] is the damaged one,
  // and licences[5] repeats licences[0], so the mark of a repeat belongs on the later of the two.
  const std::vector<std::wstring> licences = {
      machine.Add(L"shop.lic", a, L"9.lic"),
      machine.Add(L"broken.lic", a, L"10.lic"),
      machine.Add(L"seven.lic", a, L"seven.lic"),
      machine.Add(L"tiny.lic", b, L"tiny.lic"),
      machine.Add(L"Лицензия 'Ромашка' (копия).v2.lic", b, L"Ромашка.lic"),
      machine.Add(L"shop.lic", b, L"shop copy.lic"),  // the licence of 9.lic again
  };
  const Outcome one = RunOn(machine, licences, 1);
  const std::vector<Command> oneWorker = CommandsLogged(commandTimes);
  EXPECT_EQ(oneWorker.size(), 11u) << "list and info for each licence, but the broken one's info";
  EXPECT_FALSE(AnyTwoAtOnce(oneWorker)) << "one command at a time";
  EXPECT_TRUE(ListsIn(oneWorker, tools)) << "read in the working folder itself";
  EXPECT_FALSE(ListsIn(oneWorker, WorkerFolder(tools, 1)));
  ASSERT_NE(one.pane.find(L"Итог по файлам лицензий (6):"), std::wstring::npos) << Utf8(one.pane);
  EXPECT_NE(one.pane.find(L"   " + licences[5] +
                          L" - PIN-код 123-456-789-012-345, регистрационный номер "
                          L"8100123456; повтор: та же лицензия в файле " +
                          licences[0]),
            std::wstring::npos)
      << "full paths across two folders, the repeat marked\n"
      << Utf8(one.pane);
  EXPECT_NE(one.pane.find(L"   " + licences[1] + L" - не декодирован"), std::wstring::npos);
  for (const unsigned workers : {2u, 4u}) {
    SCOPED_TRACE(workers);
    // The log gathers the commands of a whole run, one process after another, so the earlier run's
    // lines must go before this run's are counted.
    DeleteFileW(commandTimes.c_str());
    const Outcome several = RunOn(machine, licences, workers);
    const std::vector<Command> commands = CommandsLogged(commandTimes);
    EXPECT_EQ(commands.size(), oneWorker.size());
    EXPECT_TRUE(AnyTwoAtOnce(commands)) << "commands of different workers run at the same time";
    for (unsigned n = 1; n <= workers; ++n)
      EXPECT_TRUE(ListsIn(commands, WorkerFolder(tools, n))) << "worker " << n << " reads in its own folder";
    EXPECT_FALSE(ListsIn(commands, tools)) << "no worker reads in the working folder itself";
    EXPECT_EQ(Utf8(several.pane), Utf8(one.pane)) << "sections in run order, each as one worker writes it";
    EXPECT_EQ(several.files, one.files) << "every auto-saved file the same";
    // A licence that cannot be decoded is no failure to the host: the broken one is in this run,
    // yet the list stays empty.
    EXPECT_TRUE(several.failures.empty());
    for (unsigned n = 1; n <= workers; ++n)
      EXPECT_FALSE(Exists(WorkerFolder(machine.WorkingFolder(), n)))
          << "each worker's folder goes after the run";
  }
}

TEST(LicenceRun, AReportThatCannotBeSavedIsNamedInTheOverviewAndTheRunGoesOn) {
  Machine machine;
  const std::wstring folder = machine.root / L"L";
  const std::wstring seven = machine.Add(L"seven.lic", folder, L"seven.lic");
  const std::wstring tiny = machine.Add(L"tiny.lic", folder, L"tiny.lic");
  // A folder in the way of the report file makes its creation fail, as a folder without
  // write access does.
  MakeFolders(ReportFilePath(seven));
  // The folder in the way stays for both rounds; only the report of tiny.lic is cleared at the
  // end, so the second round starts from the same state as the first.
  for (const unsigned workers : {1u, 2u}) {
    SCOPED_TRACE(workers);
    TestHost host;
    const auto entries = RunLicences({{seven}, {tiny}}, host, machine.Tools(workers));
    ASSERT_EQ(entries.size(), 2u);
    ASSERT_EQ(host.failures.size(), 1u) << "the host hears the save's error";
    EXPECT_EQ(entries[0].saveError, host.failures[0] + L".");
    EXPECT_TRUE(entries[0].decoded) << "the licence was read; only its report was not saved";
    EXPECT_TRUE(entries[0].reportPath.empty());
    EXPECT_EQ(entries[1].reportPath, ReportFilePath(tiny)) << "the run goes on";
    // Both licences lie in one folder, so the line gives the bare name, where the run over two
    // folders gives full paths.
    EXPECT_NE(host.pane.Text().find(L"   seven.lic - PIN-код 765-432-1, регистрационный номер 800012345; "
                                    L"декодирован, отчёт не сохранён: Cannot create file \""),
              std::wstring::npos)
        << Utf8(host.pane.Text());
    DeleteFileW(ReportFilePath(tiny).c_str());
  }
}

TEST(LicenceRun, NothingFoundAndUnreadableFoldersAreSaid) {
  Machine machine;
  TestHost host;
  // No licences, and one folder that could not be read, with its error: the overview is still
  // written, with a count of 0. The whole pane is compared, so an extra line fails the test.
  RunLicences({}, host, machine.Tools(2), {{L"C:\\Locked", L"Access denied."}});
  EXPECT_EQ(Utf8(host.pane.Text()), Utf8(L"Не найдено ни одного файла лицензии.\r\n\r\n"
                                         L"Итог по файлам лицензий (0):\r\n"
                                         L"   Папка C:\\Locked недоступна: Access denied.\r\n"));
}

TEST(LicenceRun, EachLicenceOfARunKeepsItsOwnReportFile) {
  struct Step {
    std::wstring sample, as;
    std::wstring reportName;  // empty: not saved, a failure (read or not)
  };
  // The steps stand in run order. A report is first sought under the part of the name before the
  // first dot: "shop.2024.lic" wants "shop", and "first", with no dot, has an empty base, which
  // gives "_DECODE_INFO.txt". Where that name belongs to another licence of the run, the longer
  // one is used, as in "shop.2024_DECODE_INFO.txt".
  struct Case {
    const char* label;
    std::vector<Step> steps;
  } cases[] = {
      {"a name that shares the base name",
       {{L"shop.lic", L"shop.lic", L"shop_DECODE_INFO.txt"},
        {L"seven.lic", L"shop.2024.lic", L"shop.2024_DECODE_INFO.txt"}}},
      {"in a folder's order: the longer name leaves the base name to the licence with no other",
       {{L"seven.lic", L"shop.2024.lic", L"shop.2024_DECODE_INFO.txt"},
        {L"shop.lic", L"shop.lic", L"shop_DECODE_INFO.txt"}}},
      {"names without a dot",
       {{L"shop.lic", L"first", L"_DECODE_INFO.txt"}, {L"seven.lic", L"second", L"second_DECODE_INFO.txt"}}},
      {"both names taken",
       {{L"shop.lic", L"tiny.lic", L"tiny_DECODE_INFO.txt"},
        {L"seven.lic", L"tiny.x.lic", L"tiny.x_DECODE_INFO.txt"},
        {L"shop.lic", L"tiny.x", L""}}},
      {"a failed licence writes nothing, so the next takes the name",
       {{L"broken.lic", L"shop.lic", L""}, {L"seven.lic", L"shop.old.lic", L"shop_DECODE_INFO.txt"}}},
  };
  // The names are chosen in run order on the caller's thread, however many workers read.
  for (const unsigned workers : {1u, 2u})
    for (const auto& c : cases) {
      SCOPED_TRACE(c.label);
      SCOPED_TRACE(workers);
      Machine machine;
      const std::wstring licences = machine.root / L"Licences";
      std::vector<LicenceItem> items;
      for (const Step& step : c.steps) items.push_back({machine.Add(step.sample, licences, step.as)});
      TestHost host;
      const std::vector<OverviewEntry> entries =
          DecodeLicenceBatch(items, true, host, machine.Tools(workers));
      ASSERT_EQ(entries.size(), c.steps.size());
      for (size_t i = 0; i < c.steps.size(); ++i) {
        const Step& step = c.steps[i];
        SCOPED_TRACE(Utf8(step.as));
        // An empty reportName stands for two outcomes, not decoded or decoded but not saved, so
        // both conditions are joined before the comparison.
        EXPECT_EQ(entries[i].decoded.has_value() && entries[i].saveError.empty(), !step.reportName.empty());
        if (step.reportName.empty()) continue;
        const std::string report = ReadBytes(licences + L"\\" + step.reportName);
        // The report is in code page 1251, so the expected line is converted before the search.
        // The samples shop.lic and seven.lic have different PINs, so the PIN shows whose report
        // landed under this name.
        EXPECT_NE(report.find(Cp1251(Utf8(PinLine(GroupPin(entries[i].decoded->pin))))), std::string::npos)
            << "the file holds this licence's own report";
      }
      // Only the case with both names taken ends with this file. Its sample is the one copied as
      // tiny.lic, so the line carries two remarks: the name already held and the repeat.
      if (c.steps.back().as == L"tiny.x") {
        EXPECT_TRUE(entries.back().decoded) << "read, only not saved";
        EXPECT_EQ(
            Utf8(OverviewLineOf(entries.back(), false)),
            Utf8(L"   tiny.x - PIN-код 123-456-789-012-345, регистрационный номер 8100123456; декодирован, "
                 L"отчёт не сохранён: файл tiny_DECODE_INFO.txt уже занят отчётом другой лицензии; повтор: "
                 L"та же лицензия в файле " +
                 licences + L"\\tiny.lic"))
            << "the overview says why";
      }
    }
}

// What the overview line and the table's reason say of a licence the tools did not read, and
// what follows its decoding error text in the pane.
TEST(LicenceRun, ALicenceThatFailsSaysWhyInTheOverviewTheTableAndThePane) {
  struct Case {
    const char* label;
    const wchar_t* infoFails;  // ORVANDEL_STANDIN_INFO_FAILS, or none
    bool noJava;               // the runtime's program is gone: no command can start
    const wchar_t* sample;
    std::wstring cause;
  } cases[] = {
      {"license info fails as a launcher does", L"1", false, L"shop.lic",
       L"команда license info завершилась с кодом 1"},
      {"the command cannot start", nullptr, true, L"shop.lic", L"команда license list не запустилась"},
      {"a damaged licence", nullptr, false, L"broken.lic", L"команда license list завершилась с кодом 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Machine machine;
    std::optional<ScopedEnv> infoFails;
    if (c.infoFails) infoFails.emplace(L"ORVANDEL_STANDIN_INFO_FAILS", c.infoFails);
    // The constructor of Machine has just put the program there, so it can be removed only now.
    // Without it other.lic cannot be read either; the checks shared by the cases therefore look at
    // entries[0] alone.
    if (c.noJava) ASSERT_TRUE(DeleteFileW((machine.WorkingFolder() + L"java\\bin\\java.exe").c_str()));
    const std::wstring folder = machine.root / L"L";
    const std::wstring failing = machine.Add(c.sample, folder, L"failing.lic");
    const std::wstring other = machine.Add(L"tiny.lic", folder, L"other.lic");
    TestHost host;
    const std::vector<OverviewEntry> entries = RunLicences({{failing}, {other}}, host, machine.Tools(2));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_FALSE(entries[0].decoded);
    EXPECT_EQ(Utf8(OverviewLineOf(entries[0], false)), Utf8(L"   failing.lic - не декодирован: " + c.cause));
    // The sixth column holds the state and the last the bare cause. The cause has no full stop in
    // the table or the overview, while the pane closes it with one.
    const std::vector<std::wstring> row = CsvRowOf(L"TS01", entries[0]);
    EXPECT_EQ(Utf8(row[5]), Utf8(L"не декодирован"));
    EXPECT_EQ(Utf8(row.back()), Utf8(c.cause)) << "the reason column";
    EXPECT_NE(host.pane.Text().find(DecodingErrorText(L"failing.lic", settings::kContactEmail) +
                                    L"\r\nПричина: " + c.cause + L".\r\n"),
              std::wstring::npos)
        << Utf8(host.pane.Text());
    DeleteFileW(ReportFilePath(other).c_str());
  }
}
