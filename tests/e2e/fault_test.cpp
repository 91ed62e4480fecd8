// A processor fault, from the deliberately faulting test build OrvandelFaults.exe: during
// start-up it gives the "Application Error" box and exit code 1, inside a handler the
// handler's error box, after which the program goes on.
#include <gtest/gtest.h>

#include "E2eSupport.h"

using namespace orv;
using namespace orv::e2e;
using test::Utf8;

namespace {

// Serves twice: as the file to start and as the module name the error messages must report for a
// fault in the program's own code.
constexpr const wchar_t* kFaultsExe = L"OrvandelFaults.exe";

// Keeps the machine's own options and changes two things: the program to run, and one more
// environment variable that selects where it faults.
StartOptions Faulting(const Machine& machine, const wchar_t* fault) {
  StartOptions options = machine.Options();
  options.exe = test::BuildPath(kFaultsExe);
  options.environment.emplace_back(L"ORVANDEL_TEST_FAULT", fault);
  return options;
}

// "Access violation at address <hex> in module '<module>'. Write of address <hex>"
void ExpectAccessViolation(const std::wstring& message, const std::wstring& module) {
  // An ASSERT in here ends only this helper, so the calling test runs on to its remaining steps.
  const std::wstring head = L"Access violation at address ";
  ASSERT_EQ(Utf8(message.substr(0, head.size())), Utf8(head));
  // Two hex digits for each byte of a pointer, 8 in a 32-bit build and 16 in a 64-bit one. The
  // size is the test's own, so test and program must be built for the same width.
  const size_t digits = sizeof(void*) * 2;
  EXPECT_EQ(message.substr(head.size(), digits).find_first_not_of(L"0123456789ABCDEF"), std::wstring::npos);
  // The address written to must be all zeros, a write through a null pointer; the address of the
  // instruction may be any upper-case hex number.
  EXPECT_EQ(Utf8(message.substr(head.size() + digits)),
            Utf8(L" in module '" + module + L"'. Write of address " + std::wstring(digits, L'0')));
}

}  // namespace

TEST(ProcessorFault, DuringStartUpShowsTheApplicationErrorBoxAndExitsWithOne) {
  PrepareDriver();
  struct Case {
    const wchar_t* fault;
    // True when the faulting instruction lies in the program itself, false when it lies in a
    // library.
    bool ownCode;
  } cases[] = {{L"start-up", true}, {L"start-up-foreign", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.fault));
    Machine machine;
    // Declared after the machine and so destroyed before it: a failed ASSERT ends the program
    // first.
    Program program(Faulting(machine, c.fault));
    const HWND box = WaitDialog(program.Pid(), L"Application Error");
    ASSERT_NE(box, nullptr) << "the start-up error box, not the system's crash report";
    // "Exception EAccessViolation in module <m> at <offset>." CR LF "<message>." CR LF
    const std::wstring text = MessageText(box);
    const std::wstring head = L"Exception EAccessViolation in module ";
    ASSERT_EQ(Utf8(text.substr(0, head.size())), Utf8(head));
    // The search starts behind the head, and the first match counts, because the message further
    // on contains " at address" too. For OrvandelFaults.exe the head has 37 characters and the
    // name 18, so `at` is 55.
    const size_t at = text.find(L" at ", head.size());
    ASSERT_NE(at, std::wstring::npos);
    const std::wstring module = text.substr(head.size(), at - head.size());
    if (c.ownCode)
      EXPECT_EQ(Utf8(module), Utf8(kFaultsExe)) << "raised in our own code";
    else {
      EXPECT_NE(Utf8(module), Utf8(kFaultsExe)) << "raised in a library of the system";
      EXPECT_GT(module.size(), 4u);
      // The EXPECT above does not stop the test, so a name of four characters or fewer is compared
      // from its start instead of from before it. Case is ignored.
      EXPECT_EQ(_wcsicmp(module.c_str() + (module.size() > 4 ? module.size() - 4 : 0), L".dll"), 0)
          << "a library's file name: " << Utf8(module);
    }
    const std::wstring offset = text.substr(at + 4, 8);
    EXPECT_EQ(offset.find_first_not_of(L"0123456789ABCDEF"), std::wstring::npos) << Utf8(offset);
    EXPECT_NE(offset, L"00000000") << "the faulting instruction, relative to its module";
    ASSERT_EQ(Utf8(text.substr(at + 12, 3)), ".\r\n");
    ASSERT_TRUE(text.ends_with(L".\r\n"));
    // Behind `at` come 4 characters of " at ", 8 digits and ".\r\n", so the message starts at `at`
    // + 15; the 18 also takes off the closing ".\r\n". With `at` 55 it starts at 70. Passing the
    // same module makes both mentions in the box agree.
    ExpectAccessViolation(text.substr(at + 15, text.size() - at - 18), module);
    EXPECT_EQ(GetWindow(box, GW_OWNER), nullptr) << "no owner";
    EXPECT_NE(WaitWindow(program.Pid(), L"TfSplashScreen", nullptr, 1s), nullptr)
        << "the splash stays on screen";
    // Looked at while the box still holds the program, since pressing OK ends it.
    EXPECT_TRUE(TopWindows(program.Pid(), L"TfMain").empty()) << "the main window is never created";
    PressOk(box);
    EXPECT_EQ(program.WaitExit(), std::optional<DWORD>(1));
  }
}

TEST(ProcessorFault, InAHandlerShowsTheHandlersErrorBoxAndTheProgramGoesOn) {
  PrepareDriver();
  Machine machine;
  Program program(Faulting(machine, L"handler"));
  const HWND window = WaitMainWindow(program);
  ASSERT_NE(window, nullptr);
  const MainWindow main(window);
  // The second press shows that the first fault left the handler and its error box working.
  for (int press = 1; press <= 2; ++press) {
    SCOPED_TRACE(press);
    Click(main.about);  // its handler faults in this build
    const HWND box = WaitDialog(program.Pid(), L"Orvandelfaults");
    ASSERT_NE(box, nullptr) << "the handler's error box, captioned with the application title";
    EXPECT_EQ(GetWindow(box, GW_OWNER), window) << "owned by the active window";
    const std::wstring text = MessageText(box);
    ASSERT_TRUE(text.ends_with(L".")) << Utf8(text);
    // This box ends in a bare full stop, without the line break of the start-up box, so one
    // character comes off.
    ExpectAccessViolation(text.substr(0, text.size() - 1), kFaultsExe);
    PressOk(box);
    // Without this wait the next round could find the old box instead of a new one.
    EXPECT_TRUE(WaitGone(box));
    EXPECT_TRUE(program.Running()) << "the program goes on";
  }
  Close(window);
  // The exit is awaited before the working folder is looked at, as the program may still be
  // closing until then.
  EXPECT_EQ(program.WaitExit(), std::optional<DWORD>(0));
  EXPECT_FALSE(test::Exists(machine.WorkingFolder())) << "and closes as always";
}

TEST(ProcessorFault, TheShippedProgramHasNoneWhateverTheEnvironmentAsks) {
  PrepareDriver();
  {
    SCOPED_TRACE("the window, asked for an error once it is made");
    Machine machine;
    // The executable stays the one the machine's options name; only the variable is added, unlike
    // in Faulting.
    StartOptions options = machine.Options();
    options.environment.emplace_back(L"ORVANDEL_TEST_FAULT", L"main-window");
    Program program(options);
    const HWND window = WaitMainWindow(program);
    ASSERT_NE(window, nullptr) << "the main window comes up as always";
    Close(window);
    EXPECT_EQ(program.WaitExit(), std::optional<DWORD>(0));
  }
  {
    SCOPED_TRACE("/report, asked for a fault in our own code");
    Machine machine;
    machine.AddLicence(L"shop.lic");
    StartOptions options = machine.Options();
    options.environment.emplace_back(L"ORVANDEL_TEST_FAULT", L"report");
    options.arguments = L"/report \"" + machine.licences + L"\"";
    options.outputFile = machine.root / L"output.txt";
    Program program(options);
    // Watches for a dialog while waiting for the end, so an error box counts as a failure even if
    // the exit code is right.
    const Ending ending = WaitEnding(program, L"#32770", 60s);
    EXPECT_EQ(ending.code, std::optional<DWORD>(0)) << "the licence is decoded";
    EXPECT_FALSE(ending.showedAWindow);
  }
}
