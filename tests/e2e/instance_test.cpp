// One instance per logon: the named mutex "Proj" decides.
#include <aclapi.h>
#include <gtest/gtest.h>

#include "E2eSupport.h"

using namespace orv;
using namespace orv::e2e;
using test::Utf8;

namespace {

std::string Snapshot(const Machine& machine) {
  return test::ReadBytes(machine.RingConfig()) + "|" + std::to_string(test::Exists(machine.Library())) +
         "|" + std::to_string(test::Exists(machine.WorkingFolder() + L"\\java\\bin\\java.exe"));
}

void CloseAndExpectZero(Program& program, HWND window) {
  Close(window);
  EXPECT_EQ(program.WaitExit(), std::optional<DWORD>(0));
}

}  // namespace

TEST(SingleInstance, ASecondStartEndsAtOnceSilentlyAndLeavesTheFirstUntouched) {
  PrepareDriver();
  Machine first, second;
  Program running(first.Options());
  const HWND window = WaitMainWindow(running);
  ASSERT_NE(window, nullptr);
  const MainWindow main(window);
  const std::wstring pane = WaitPane(main, [](const std::wstring& t) { return !t.empty(); });
  const std::string before = Snapshot(first);

  Program again(second.Options());
  const Ending ending = WaitEnding(again);
  EXPECT_EQ(ending.code, std::optional<DWORD>(0));
  EXPECT_FALSE(ending.showedAWindow) << "no window, no message";
  EXPECT_FALSE(test::Exists(second.Library())) << "nothing is deployed";
  EXPECT_FALSE(test::Exists(second.WorkingFolder()));

  EXPECT_TRUE(running.Running());
  EXPECT_EQ(Text(main.pane), pane) << "the first instance is untouched";
  EXPECT_EQ(Snapshot(first), before);
  CloseAndExpectZero(running, window);

  Program later(second.Options());
  const HWND laterWindow = WaitMainWindow(later);
  EXPECT_NE(laterWindow, nullptr) << "a start after the first has ended runs";
  if (laterWindow) CloseAndExpectZero(later, laterWindow);
}

TEST(SingleInstance, OfTwoStartsAtTheSameInstantOneRuns) {
  PrepareDriver();
  Machine a, b;
  Program first(a.Options()), second(b.Options());
  HWND windowA = nullptr, windowB = nullptr;
  WaitUntil([&] {
    windowA = WaitWindow(first.Pid(), L"TfMain", nullptr, 0ms);
    windowB = WaitWindow(second.Pid(), L"TfMain", nullptr, 0ms);
    return (windowA || windowB) && (!first.Running() || !second.Running());
  });
  EXPECT_TRUE((windowA != nullptr) != (windowB != nullptr)) << "exactly one of them runs";
  Program& ended = windowA ? second : first;
  EXPECT_EQ(ended.WaitExit(), std::optional<DWORD>(0));
  if (windowA) CloseAndExpectZero(first, windowA);
  if (windowB) CloseAndExpectZero(second, windowB);
}

TEST(SingleInstance, WhatAnotherProgramNamedProjDecidesByItsKind) {
  PrepareDriver();
  // A mutex that may not be opened with full access: only waiting on it is granted.
  SECURITY_DESCRIPTOR descriptor;
  InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
  alignas(ACL) BYTE aclBytes[256];
  ACL* acl = reinterpret_cast<ACL*>(aclBytes);
  InitializeAcl(acl, sizeof aclBytes, ACL_REVISION);
  BYTE everyone[SECURITY_MAX_SID_SIZE];
  DWORD sidSize = sizeof everyone;
  CreateWellKnownSid(WinWorldSid, nullptr, everyone, &sidSize);
  AddAccessAllowedAce(acl, ACL_REVISION, SYNCHRONIZE, everyone);
  SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE);
  SECURITY_ATTRIBUTES restricted{sizeof restricted, &descriptor, FALSE};

  struct Case {
    const char* what;
    std::function<HANDLE()> make;
    bool runs;
  } cases[] = {
      {"a mutex", [] { return CreateMutexW(nullptr, FALSE, L"Proj"); }, false},
      {"an event", [] { return CreateEventW(nullptr, TRUE, FALSE, L"Proj"); }, true},
      {"a mutex without full access", [&] { return CreateMutexW(&restricted, FALSE, L"Proj"); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const HANDLE object = c.make();
    ASSERT_NE(object, nullptr);
    Machine machine;
    Program program(machine.Options());
    if (c.runs) {
      const HWND window = WaitMainWindow(program);
      EXPECT_NE(window, nullptr) << "the open fails, so the program runs as the first instance";
      if (window) CloseAndExpectZero(program, window);
    } else {
      const Ending ending = WaitEnding(program);
      EXPECT_EQ(ending.code, std::optional<DWORD>(0));
      EXPECT_FALSE(ending.showedAWindow);
    }
    CloseHandle(object);
  }
}
