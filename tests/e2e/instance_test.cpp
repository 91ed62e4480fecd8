// One instance per logon: the named mutex "Proj" decides.
#include <aclapi.h>
#include <gtest/gtest.h>
#include <psapi.h>

#include "E2eSupport.h"

using namespace orv;
using namespace orv::e2e;
using test::Utf8;

namespace {

// The existence flags become 1 or 0, so a deployment with both files there ends in "|1|1", and one
// string comparison shows whether the configuration's bytes or either file changed.
std::string Snapshot(const Machine& machine) {
  return test::ReadBytes(machine.RingConfig()) + "|" + std::to_string(test::Exists(machine.Library())) + "|" +
         std::to_string(test::Exists(machine.WorkingFolder() + L"\\java\\bin\\java.exe"));
}

// Where a function of the system's libraries lies in another program of this kind: at the
// same offset in the library of the same name.
BYTE* FunctionIn(HANDLE process, const char* library, const char* function) {
  BYTE* const own = reinterpret_cast<BYTE*>(GetProcAddress(GetModuleHandleA(library), function));
  // The library asked for may only forward the function to another one, so the module is looked up
  // again from the address itself. The offset must be taken from the module that really holds the
  // code. The reference count is left unchanged, so nothing has to be freed.
  HMODULE home = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(own), &home);
  wchar_t name[MAX_PATH] = L"", theirs[MAX_PATH] = L"";
  GetModuleBaseNameW(GetCurrentProcess(), home, name, MAX_PATH);
  HMODULE modules[512];
  DWORD size = 0;
  if (!own || !EnumProcessModules(process, modules, sizeof modules, &size)) return nullptr;
  // The size is in bytes and covers every module of the process, which can be more than the array
  // holds, hence the second bound. With 8-byte handles, 320 bytes mean 40 modules.
  for (DWORD i = 0; i < size / sizeof(HMODULE) && i < 512; ++i)
    if (GetModuleBaseNameW(process, modules[i], theirs, MAX_PATH) && _wcsicmp(theirs, name) == 0)
      return reinterpret_cast<BYTE*>(modules[i]) + (own - reinterpret_cast<BYTE*>(home));
  return nullptr;
}

// Code pages are not writable, so the protection is lifted for the write and then put back. The
// flush keeps the processor from running the old byte out of its instruction cache.
void WriteCode(HANDLE process, BYTE* at, BYTE byte) {
  DWORD old = 0;
  VirtualProtectEx(process, at, 1, PAGE_EXECUTE_READWRITE, &old);
  WriteProcessMemory(process, at, &byte, 1, nullptr);
  VirtualProtectEx(process, at, 1, old, &old);
  FlushInstructionCache(process, at, 1);
}

// Holds a debugged program where it calls CreateMutexW for "Proj", at the call's first
// instruction, with the breakpoint taken away again. Calls for other names go on.
bool RunUntilCreatingProj(Program& program) {
  // Windows raises this first breakpoint in a debugged process once its initial libraries are
  // mapped. Before it, FunctionIn could not find them in the module list.
  const auto loaderBreakpoint = [](const DEBUG_EVENT& e) {
    return e.dwDebugEventCode == EXCEPTION_DEBUG_EVENT &&
           e.u.Exception.ExceptionRecord.ExceptionCode == EXCEPTION_BREAKPOINT;
  };
  if (!program.RunUntil(loaderBreakpoint)) return false;  // the system's libraries are there now
  BYTE* const create = FunctionIn(program.Handle(), "kernel32.dll", "CreateMutexW");
  // The byte that the breakpoint overwrites is kept, because the function can only run on once it
  // is back in place.
  BYTE original = 0;
  if (!create || !ReadProcessMemory(program.Handle(), create, &original, 1, nullptr)) return false;
  WriteCode(program.Handle(), create, 0xCC);
  return program.RunUntil([&](const DEBUG_EVENT& e) {
    if (e.dwDebugEventCode != EXCEPTION_DEBUG_EVENT) return false;
    const DWORD code = e.u.Exception.ExceptionRecord.ExceptionCode;
    // The single step means that the first instruction of a call for another name has run with its
    // original byte, so the breakpoint can go in again for the next call.
    if (code == EXCEPTION_SINGLE_STEP) WriteCode(program.Handle(), create, 0xCC);  // past another call
    if (code != EXCEPTION_BREAKPOINT || e.u.Exception.ExceptionRecord.ExceptionAddress != create)
      return false;
    WriteCode(program.Handle(), create, original);
    const HANDLE thread = OpenThread(THREAD_GET_CONTEXT | THREAD_SET_CONTEXT, FALSE, e.dwThreadId);
    CONTEXT context{};
    context.ContextFlags = CONTEXT_FULL;
    GetThreadContext(thread, &context);
#ifdef _WIN64
    // The breakpoint leaves the instruction pointer one byte past its address. It is moved back so
    // that the restored instruction runs from its start. The name is the third argument, which the
    // x64 calling convention passes in R8.
    context.Rip = reinterpret_cast<DWORD64>(create);
    const auto nameAt = static_cast<ULONG_PTR>(context.R8);
#else
    context.Eip = reinterpret_cast<DWORD>(create);
    DWORD nameAt = 0;  // the third argument, above the return address
    // On entry the return address lies at Esp and the arguments at Esp + 4, + 8 and + 12.
    ReadProcessMemory(program.Handle(), reinterpret_cast<void*>(context.Esp + 12), &nameAt, sizeof nameAt,
                      nullptr);
#endif
    // Five characters take in the terminating zero, so a longer name such as "Project" does not
    // match. A null or unreadable name counts as another name.
    wchar_t name[5] = L"";
    const bool proj =
        nameAt &&
        ReadProcessMemory(program.Handle(), reinterpret_cast<void*>(nameAt), name, sizeof name, nullptr) &&
        std::wstring(name, 5) == std::wstring(L"Proj", 5);
    if (!proj) context.EFlags |= 0x100;  // one instruction, then the breakpoint again
    SetThreadContext(thread, &context);
    CloseHandle(thread);
    return proj;
  });
}

}  // namespace

// The two machines have working folders of their own, so only the shared mutex can stop the second
// start, and a folder under the second would be that start's own doing.
TEST(SingleInstance, ASecondStartEndsAtOnceSilentlyAndLeavesTheFirstUntouched) {
  PrepareDriver();
  Machine first, second;
  Running running(first);
  ASSERT_NE(running.window, nullptr);
  const MainWindow main(running.window);
  // The text is awaited before it is recorded, or the pane filling later would look like a
  // disturbance by the second start.
  const std::wstring pane = WaitPane(main, HoldsText);
  const std::string before = Snapshot(first);

  Program again(second.Options());
  const Ending ending = WaitEnding(again);
  EXPECT_EQ(ending.code, std::optional<DWORD>(0));
  EXPECT_FALSE(ending.showedAWindow) << "no window, no message";
  EXPECT_FALSE(test::Exists(second.WorkingFolder())) << "nothing is deployed";

  EXPECT_TRUE(running.program.Running());
  EXPECT_EQ(Text(main.pane), pane) << "the first instance is untouched";
  EXPECT_EQ(Snapshot(first), before);
  running.CloseAndExpectZero();

  Program later(second.Options());
  const HWND laterWindow = WaitMainWindow(later);
  EXPECT_NE(laterWindow, nullptr) << "a start after the first has ended runs";
  if (laterWindow) CloseAndExpectZero(later, laterWindow);
}

TEST(SingleInstance, OfTwoStartsAtTheSameInstantOneRuns) {
  // Both find no "Proj" to open; the earlier is held there until the later has made it.
  PrepareDriver();
  Machine a, b;
  StartOptions options = a.Options();
  options.debugged = true;
  Program earlier(options);
  ASSERT_TRUE(RunUntilCreatingProj(earlier)) << "the earlier start comes to create the mutex";
  Program later(b.Options());
  const HWND window = WaitMainWindow(later);
  ASSERT_NE(window, nullptr) << "the later start runs";
  // Released only now, with the later program's window up, so the held CreateMutexW call meets a
  // name that already exists.
  earlier.Detach();
  const Ending ending = WaitEnding(earlier);
  EXPECT_EQ(ending.code, std::optional<DWORD>(0));
  EXPECT_FALSE(ending.showedAWindow) << "the earlier start finds the mutex made and ends silently";
  EXPECT_FALSE(test::Exists(a.WorkingFolder())) << "nothing is deployed";
  CloseAndExpectZero(later, window);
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
  // The descriptor keeps a pointer to the list and no copy, so the list's buffer must live until
  // the last case has made its mutex.
  SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE);
  SECURITY_ATTRIBUTES restricted{sizeof restricted, &descriptor, FALSE};

  // Each object is made by a function when its case comes up, since objects of different kinds
  // cannot hold the same name at once.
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
    // The name goes with the last handle. Left open, this object would still be there when the
    // next case makes its own.
    CloseHandle(object);
  }
}
