// Every failure is a failure: a tool that fails in English, a full disk inside 7-Zip's call of
// ours, an error nothing caught, a fault on a worker thread and the end of the session each
// end as an error, with the machine as it was; names that differ only in case are one name.
#include <gtest/gtest.h>

#include "E2eSupport.h"
#include "Wine.h"
#include "system/Encoding.h"
#include "system/Win32Error.h"

using namespace orv;
using namespace orv::e2e;
using test::Utf8;

namespace {

constexpr const char* kOwnConfig = "own ring configuration\r\n";

StartOptions Faulting(const Machine& machine, const wchar_t* fault) {
  StartOptions options = machine.Options();
  options.exe = test::BuildPath(L"OrvandelFaults.exe");
  options.environment.emplace_back(L"ORVANDEL_TEST_FAULT", fault);
  return options;
}

StartOptions Report(StartOptions options, const Machine& machine) {
  options.arguments = L"/report \"" + machine.licences + L"\"";
  options.outputFile = machine.root / L"output.txt";
  return options;
}

// Ring's configuration of its user in place, and these licences.
void Prepare(const Machine& machine, std::initializer_list<const wchar_t*> licences) {
  machine.PutRingConfig(kOwnConfig);
  for (const wchar_t* name : licences) machine.AddLicence(name);
}

void ExpectMachineAsItWas(const Machine& machine) {
  EXPECT_EQ(test::ReadBytes(machine.RingConfig()), kOwnConfig) << "ring's configuration as before";
  EXPECT_FALSE(test::Exists(machine.RingConfig() + L".bak")) << "no backup left";
  EXPECT_FALSE(test::Exists(machine.WorkingFolder())) << "the tools are removed";
}

struct Finished {
  std::optional<DWORD> code;
  bool showedABox = false;
  std::wstring output;
};

Finished RunToEnd(const StartOptions& options) {
  Program program(options);
  const Ending ending = WaitEnding(program, L"#32770", 90s);
  return {ending.code, ending.showedAWindow, AnsiToWide(test::ReadBytes(options.outputFile))};
}

// /report with every tool command taking `delayMs` first and noted in `log` when taken up.
StartOptions SlowReport(const Machine& machine, const std::wstring& log, const wchar_t* delayMs) {
  StartOptions options = Report(machine.Options(), machine);
  options.environment.emplace_back(L"ORVANDEL_STANDIN_DELAY_MS", delayMs);
  options.environment.emplace_back(L"ORVANDEL_STANDIN_COMMAND_LOG", log);
  return options;
}

// Hidden windows too: the driver's search sees only visible ones.
HWND HiddenTopWindow(DWORD pid, const wchar_t* className) {
  HWND found = nullptr;
  WaitUntil(
      [&] {
        for (HWND w = FindWindowExW(nullptr, nullptr, className, nullptr); w;
             w = FindWindowExW(nullptr, w, className, nullptr)) {
          DWORD owner = 0;
          GetWindowThreadProcessId(w, &owner);
          if (owner == pid) found = w;
        }
        return found != nullptr;
      },
      60s);
  return found;
}

}  // namespace

TEST(FailurePaths, ALicenceInfoThatFailsInEnglishKeepsTheEarlierReportAndGivesOne) {
  PrepareDriver();
  Machine machine;
  Prepare(machine, {L"shop.lic", L"tiny.lic"});
  const std::wstring earlier = machine.licences + L"\\shop_DECODE_INFO.txt";
  test::WriteBytes(earlier, "the good report of an earlier run");
  StartOptions options = Report(machine.Options(), machine);
  // "Error occurred during initialization of VM", exit code 1, for every license info.
  options.environment.emplace_back(L"ORVANDEL_STANDIN_INFO_FAILS", L"1");
  const Finished run = RunToEnd(options);
  EXPECT_EQ(run.code, std::optional<DWORD>(1)) << Utf8(run.output);
  EXPECT_FALSE(run.showedABox);
  EXPECT_NE(run.output.find(L"   shop.lic - не декодирован: команда license info завершилась с кодом 1\r\n"),
            std::wstring::npos)
      << Utf8(run.output);
  EXPECT_EQ(test::ReadBytes(earlier), "the good report of an earlier run") << "the earlier report is kept";
  EXPECT_FALSE(test::Exists(machine.licences + L"\\tiny_DECODE_INFO.txt")) << "nothing saved";
  ExpectMachineAsItWas(machine);
}

TEST(FailurePaths, NamesThatDifferOnlyInTheCaseOfAnyLetterAreOneName) {
  PrepareDriver();
  Machine machine;
  Prepare(machine, {});
  // Each pair's report names "<one>_DECODE_INFO.txt" and "<other>_DECODE_INFO.txt" are one file
  // as the system compares names: the licence that comes second in Explorer's order (the
  // system's too) saves its report under its whole name.
  const struct Pair {
    const char* label;
    std::wstring shop, tiny;  // base names of the two licences
  } pairs[] = {
      {"Ukrainian Ї", L"Їжак", L"їжак"},
      {"polytonic Greek", L"ἀθῆναι", L"Ἀθῆναι"},
      {"Georgian Mkhedruli and Mtavruli", L"ანი", L"ᲐᲜᲘ"},
      {"Cherokee", L"ꭰꭱ", L"ᎠᎡ"},
  };
  for (const Pair& pair : pairs) {
    CopyFileW(test::SourcePath(L"samples\\shop.lic").c_str(),
              (machine.licences + L"\\" + pair.shop + L".2023.lic").c_str(), FALSE);
    CopyFileW(test::SourcePath(L"samples\\tiny.lic").c_str(),
              (machine.licences + L"\\" + pair.tiny + L".2024.lic").c_str(), FALSE);
  }
  const Finished run = RunToEnd(Report(machine.Options(), machine));
  EXPECT_EQ(run.code, std::optional<DWORD>(0)) << Utf8(run.output);
  const std::optional<std::string> shop = test::Cp1251(Utf8(ShopReport())),
                                   tiny = test::Cp1251(Utf8(TinyReport()));
  const auto report = [&](const std::wstring& name) {
    return test::TryReadBytes(machine.licences + L"\\" + name + L"_DECODE_INFO.txt");
  };
  for (const Pair& pair : pairs) {
    SCOPED_TRACE(pair.label);
    // The base name is one file, whichever spelling opens it.
    const std::optional<std::string> base = report(pair.shop), shopWhole = report(pair.shop + L".2023"),
                                     tinyWhole = report(pair.tiny + L".2024");
    EXPECT_TRUE((base == shop && tinyWhole == tiny && !shopWhole) ||
                (base == tiny && shopWhole == shop && !tinyWhole))
        << "two reports, each its own licence's: one under the base name, the other under its whole name";
  }
  ExpectMachineAsItWas(machine);
}

TEST(FailurePaths, AFullDiskDuringDeploymentIsADeploymentError) {
  PrepareDriver();
  {
    SCOPED_TRACE("the window: the start-up error box and exit code 1");
    Machine machine;
    Prepare(machine, {});
    Program program(Faulting(machine, L"disk-full"));
    const HWND box = WaitDialog(program.Pid(), L"Application Error", 90s);
    ASSERT_NE(box, nullptr) << "the start-up error box, not an end without a word";
    const std::wstring text = MessageText(box);
    EXPECT_NE(text.find(L"Exception EOSError in module "), std::wstring::npos) << Utf8(text);
    EXPECT_NE(text.find(L"\r\n" + SystemErrorMessage(ERROR_DISK_FULL) + L".\r\n"), std::wstring::npos)
        << Utf8(text);
    ExpectMachineAsItWas(machine);
    PressOk(box);
    EXPECT_EQ(program.WaitExit(), std::optional<DWORD>(1));
  }
  {
    SCOPED_TRACE("/report: one line and exit code 2");
    Machine machine;
    Prepare(machine, {L"shop.lic"});
    const Finished run = RunToEnd(Report(Faulting(machine, L"disk-full"), machine));
    EXPECT_EQ(run.code, std::optional<DWORD>(2));
    EXPECT_FALSE(run.showedABox);
    EXPECT_EQ(Utf8(run.output), Utf8(SystemErrorMessage(ERROR_DISK_FULL) + L".\r\n"));
    ExpectMachineAsItWas(machine);
  }
}

TEST(FailurePaths, AnErrorNothingCaughtInReportModeGivesALineTwoAndTheCleanUp) {
  PrepareDriver();
  Machine machine;
  Prepare(machine, {L"shop.lic"});
  const Finished run = RunToEnd(Report(Faulting(machine, L"report-uncaught"), machine));
  EXPECT_EQ(run.code, std::optional<DWORD>(2));
  EXPECT_FALSE(run.showedABox) << "no box, not even the runtime's";
  EXPECT_EQ(Utf8(run.output), "An error nothing caught.\r\n");
  ExpectMachineAsItWas(machine);
}

// While the window runs: the last chance puts the machine back before its box, which may wait
// for a person for long, and the program then ends with 1.
TEST(FailurePaths, AnErrorNothingCaughtWhileTheWindowRunsCleansUpBeforeItsBoxAndEndsWithOne) {
  PrepareDriver();
  struct Case {
    const wchar_t* fault;
    bool click;  // the fault waits for the "?" button
    const wchar_t* said;
  } cases[] = {{L"window-uncaught", false, L"An error nothing caught."},
               {L"window-foreign", true, L"Access violation at address "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.fault));
    Machine machine;
    Prepare(machine, {});
    Program program(Faulting(machine, c.fault));
    const HWND window = WaitMainWindow(program);
    ASSERT_NE(window, nullptr);
    if (c.click) Click(MainWindow(window).about);
    const HWND box = WaitDialog(program.Pid(), L"Orvandelfaults", 60s);
    ASSERT_NE(box, nullptr) << "the error's box";
    EXPECT_TRUE(MessageText(box).starts_with(c.said)) << Utf8(MessageText(box));
    ExpectMachineAsItWas(machine);  // while the box is still up
    EXPECT_TRUE(program.Running()) << "the box waits";
    PressOk(box);
    EXPECT_EQ(program.WaitExit(), std::optional<DWORD>(1));
  }
}

// Ring's configuration held open without delete sharing when the last chance cleans up: what
// that close could not settle is said after it, as at every close.
TEST(FailurePaths, TheLastChanceInReportModeSaysWhatItsCleanUpCouldNotSettle) {
  PrepareDriver();
  Machine machine;
  Prepare(machine, {L"shop.lic"});
  const std::string own = test::ReadBytes(machine.RingConfig());
  const std::wstring go = machine.root / L"go";
  StartOptions options = Report(Faulting(machine, L"report-uncaught-held"), machine);
  options.environment.emplace_back(L"ORVANDEL_TEST_FAULT_GO", go);
  Program program(options);
  ASSERT_TRUE(WaitUntil([&] { return ReadableAndNot(machine.RingConfig(), own); }, 60s))
      << "the run installs its file";
  std::optional<Program> holder;
  ASSERT_TRUE(HoldUnshared(holder, machine, machine.RingConfig())) << "the helper holds the file";
  test::WriteBytes(go, "");
  const Ending ending = WaitEnding(program, L"#32770", 60s);
  EXPECT_EQ(ending.code, std::optional<DWORD>(2));
  EXPECT_FALSE(ending.showedAWindow) << "no box, not even for the notice";
  const std::wstring output = AnsiToWide(test::ReadBytes(options.outputFile));
  EXPECT_TRUE(output.starts_with(L"An error nothing caught.\r\n")) << Utf8(output);
  EXPECT_NE(output.find(machine.RingConfig()), std::wstring::npos)
      << "the notice names the file: " << Utf8(output);
  holder.reset();
  const Finished next = RunToEnd(Report(machine.Options(), machine));
  EXPECT_EQ(next.code, std::optional<DWORD>(0)) << "the next run finishes the close: " << Utf8(next.output);
  ExpectMachineAsItWas(machine);
}

TEST(FailurePaths, AFaultOnAWorkerThreadTakesThePathOfAFaultOnTheMainOne) {
  PrepareDriver();
  struct Case {
    const wchar_t* fault;
  } cases[] = {{L"read-worker"}, {L"extract-worker"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.fault));
    Machine machine;
    Prepare(machine, {L"shop.lic", L"tiny.lic"});
    const Finished run = RunToEnd(Report(Faulting(machine, c.fault), machine));
    EXPECT_EQ(run.code, std::optional<DWORD>(2));
    EXPECT_FALSE(run.showedABox);
    EXPECT_TRUE(run.output.starts_with(L"Access violation at address ")) << Utf8(run.output);
    EXPECT_EQ(run.output.find(L"\r\n"), run.output.size() - 2) << "one line: " << Utf8(run.output);
    ExpectMachineAsItWas(machine);
  }
  {
    SCOPED_TRACE("the window, a reading worker: the error box, and the window goes on");
    Machine machine;
    Prepare(machine, {L"shop.lic", L"tiny.lic"});
    StartOptions options = Faulting(machine, L"read-worker");
    options.arguments = L"\"" + machine.licences + L"\"";
    Program program(options);
    const HWND window = WaitMainWindow(program);
    ASSERT_NE(window, nullptr);
    const HWND box = WaitDialog(program.Pid(), L"Orvandelfaults", 60s);
    ASSERT_NE(box, nullptr) << "the handler's error box";
    EXPECT_TRUE(MessageText(box).starts_with(L"Access violation at address ")) << Utf8(MessageText(box));
    PressOk(box);
    EXPECT_TRUE(WaitGone(box));
    EXPECT_TRUE(program.Running()) << "the window goes on";
    Close(window);
    EXPECT_EQ(program.WaitExit(), std::optional<DWORD>(0));
    ExpectMachineAsItWas(machine);
  }
  {
    SCOPED_TRACE("the window, an extraction worker: the start-up error box and exit code 1");
    Machine machine;
    Prepare(machine, {});
    Program program(Faulting(machine, L"extract-worker"));
    const HWND box = WaitDialog(program.Pid(), L"Application Error", 90s);
    ASSERT_NE(box, nullptr);
    EXPECT_NE(MessageText(box).find(L"Exception EAccessViolation"), std::wstring::npos)
        << Utf8(MessageText(box));
    ExpectMachineAsItWas(machine);
    PressOk(box);
    EXPECT_EQ(program.WaitExit(), std::optional<DWORD>(1));
  }
}

TEST(FailurePaths, TheEndOfTheSessionDuringAReportRestoresTheMachineBeforeItIsAnswered) {
  PrepareDriver();
  Machine machine;
  Prepare(machine, {L"shop.lic", L"tiny.lic"});
  const std::wstring log = machine.root / L"commands.txt";
  StartOptions options = SlowReport(machine, log, L"5000");
  Program program(options);
  const HWND session = HiddenTopWindow(program.Pid(), L"OrvandelReportSession");
  ASSERT_NE(session, nullptr) << "report mode keeps a top-level window for the session's end";
  ASSERT_TRUE(WaitUntil([&] { return test::Exists(log); }, 90s)) << "a tool runs";
  DWORD_PTR answer = 0;
  ASSERT_TRUE(
      SendMessageTimeoutW(session, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_BLOCK, 30000, &answer));
  EXPECT_EQ(answer, static_cast<DWORD_PTR>(TRUE)) << "it lets the session end";
  ASSERT_TRUE(
      SendMessageTimeoutW(session, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_BLOCK, 30000, &answer));
  // The system may end the process as soon as the message is answered.
  ExpectMachineAsItWas(machine);
  program.WaitExit(60s);
  ExpectMachineAsItWas(machine);
  EXPECT_FALSE(test::Exists(machine.licences + L"\\shop_DECODE_INFO.txt"))
      << "a decode cut short saves nothing";
}

// The same with ring's file held without sharing (a scanner): the close cannot put it back, and
// while the file names the tools they stay, through the end of the report too. The next run
// finishes the close.
TEST(FailurePaths, TheEndOfTheSessionDuringACloseThatCannotFinishLeavesTheToolsTheFileNames) {
  PrepareDriver();
  Machine machine;
  Prepare(machine, {L"shop.lic"});
  const std::wstring log = machine.root / L"commands.txt";
  Program program(SlowReport(machine, log, L"5000"));
  const HWND session = HiddenTopWindow(program.Pid(), L"OrvandelReportSession");
  ASSERT_NE(session, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return test::Exists(log); }, 90s)) << "a tool runs";
  StartOptions hold;
  hold.exe = test::HelperExe(L"hold_file");
  hold.arguments = L"\"" + machine.RingConfig() + L"\" 120000";
  hold.outputFile = machine.root / L"hold.txt";
  std::optional<Program> holder(std::in_place, hold);
  ASSERT_TRUE(
      WaitUntil([&] { return test::ReadBytes(hold.outputFile) == "held\n"; }, std::chrono::minutes(2)))
      << "the helper holds the file";
  DWORD_PTR answer = 0;
  ASSERT_TRUE(
      SendMessageTimeoutW(session, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_BLOCK, 30000, &answer));
  ASSERT_TRUE(
      SendMessageTimeoutW(session, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_BLOCK, 30000, &answer));
  program.WaitExit(60s);
  EXPECT_TRUE(test::Exists(machine.WorkingFolder() + L"\\license-tools")) << "the tools the file names stay";
  holder.reset();
  EXPECT_NE(test::ReadBytes(machine.RingConfig()).find(Utf8(machine.WorkingFolder())), std::string::npos)
      << "the file still names them";
  EXPECT_EQ(RunToEnd(Report(machine.Options(), machine)).code, std::optional<DWORD>(0));
  ExpectMachineAsItWas(machine);
}

TEST(FailurePaths, CtrlBreakDuringAReportEndsTheToolsAndRestoresTheMachine) {
  PrepareDriver();
  Machine machine;
  Prepare(machine, {L"shop.lic"});
  const std::wstring log = machine.root / L"commands.txt";
  StartOptions options = SlowReport(machine, log, L"4000");
  options.newProcessGroup = true;  // the event goes to its group alone, not to this test
  Program program(options);
  ASSERT_TRUE(WaitUntil([&] { return test::Exists(log); }, 90s)) << "a tool runs";
  GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, program.Pid());
  const std::optional<DWORD> code = program.WaitExit(60s);
  if (test::UnderWine()) {
    // Wine delivers no CTRL_BREAK_EVENT to a GUI-subsystem process attached to the console of
    // its parent: the run goes on to its end. The day it does, this fails and the Windows
    // expectation below holds here too.
    EXPECT_EQ(code, std::optional<DWORD>(0)) << "Wine now delivers the event: expect STATUS_CONTROL_C_EXIT";
  } else {
    EXPECT_EQ(code, std::optional<DWORD>(STATUS_CONTROL_C_EXIT));
  }
  ExpectMachineAsItWas(machine);
}
