// Loading by plain name: a 7z.dll beside the program or in the current directory; functions of
// system libraries looked up at run time.
#include <gtest/gtest.h>

#include "DeploySupport.h"
#include "Wine.h"
#include "system/DllSearch.h"
#include "system/SevenZip.h"
#include "system/SystemFunction.h"

using namespace orv;
using namespace orv::test;

TEST(DllSearch, PlainNameLoadingPicksALibraryBesideTheProgram) {
  // What the hardening guards against: the canary beside this test program is taken.
  ResetCanary();
  HMODULE planted = LoadLibraryW(L"7z.dll");
  EXPECT_NE(planted, nullptr);
  EXPECT_TRUE(CanaryLoaded());
  if (planted) FreeLibrary(planted);
}

TEST(DllSearch, HardenedSearchSkipsTheProgramFolderAndTheCurrentDirectory) {
  ScratchFolder scratch(L"dll-search");
  ScopedCurrentDirectory cwd(scratch.Path());
  CopyFileW(CanaryPath(L"7z.dll").c_str(), (scratch / L"7z.dll").c_str(), FALSE);
  ResetCanary();
  HardenDllSearch();
  HMODULE planted = LoadLibraryW(L"7z.dll");
  EXPECT_EQ(planted, nullptr);
  EXPECT_FALSE(CanaryLoaded()) << "neither canary may run";
  HMODULE system = LoadLibraryW(L"version.dll");
  EXPECT_NE(system, nullptr) << "system libraries still load by name";
  if (system) FreeLibrary(system);
  EXPECT_NO_THROW(CreateInArchive(kZipFormatClassId, WinPath(ORVANDEL_7Z_DLL)))
      << "7-Zip's library by its path";
}

// Functions newer than the oldest Windows we run on, looked up at run time.
TEST(SystemFunction, FindsWhatTheSystemHasAndNothingElse) {
  struct Case {
    const char* label;
    const wchar_t* module;
    const char* name;
    bool found;
  };
  const Case cases[] = {
      {"a function of a library already loaded", L"kernel32.dll", "GetTickCount64", true},
      {"a function of a system library loaded for it", L"shcore.dll", "GetDpiForMonitor", true},
      {"a function this system lacks", L"kernel32.dll", "OrvandelNoSuchFunction", false},
      {"a library this system lacks", L"orvandel-no-such.dll", "GetTickCount64", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(SystemProcAddress(c.module, c.name) != nullptr, c.found);
  }
  using TickCount = ULONGLONG(WINAPI*)();
  const auto tickCount = SystemFunction<TickCount>(L"kernel32.dll", "GetTickCount64");
  ASSERT_NE(tickCount, nullptr);
  EXPECT_GT(tickCount(), 0u) << "the function is callable as the type given";

  // The system folder by the loader's own rule: a 32-bit process on 64-bit Windows gets its
  // libraries from SysWOW64, which GetSystemDirectoryW does not name. Wine loads them from
  // there too but names them by system32: the Wine difference, which fails here the day Wine
  // names them as Windows does.
  BOOL wow64 = FALSE;
  IsWow64Process(GetCurrentProcess(), &wow64);
  const bool fromWow64 = wow64 && !UnderWine();
  wchar_t system[MAX_PATH], loaded[MAX_PATH];
  const UINT length =
      fromWow64 ? GetSystemWow64DirectoryW(system, MAX_PATH) : GetSystemDirectoryW(system, MAX_PATH);
  ASSERT_GT(length, 0u);
  const DWORD loadedLength = GetModuleFileNameW(GetModuleHandleW(L"shcore.dll"), loaded, MAX_PATH);
  const std::wstring path(loaded, loadedLength);
  const std::wstring folder = path.substr(0, path.find_last_of(L'\\'));
  EXPECT_EQ(CompareStringOrdinal(folder.c_str(), static_cast<int>(folder.size()), system,
                                 static_cast<int>(length), TRUE),
            CSTR_EQUAL)
      << Utf8(path) << " comes from the system folder " << Utf8(std::wstring(system, length));
}

TEST(SystemFunction, NeverTakesALibraryFromTheProgramFolderOrTheCurrentDirectory) {
  ScratchFolder scratch(L"system-function");
  ScopedCurrentDirectory cwd(scratch.Path());
  CopyFileW(CanaryPath(L"7z.dll").c_str(), (scratch / L"7z.dll").c_str(), FALSE);
  ResetCanary();
  EXPECT_EQ(SystemProcAddress(L"7z.dll", "CreateObject"), nullptr);
  EXPECT_FALSE(CanaryLoaded()) << "neither canary may run";
}
