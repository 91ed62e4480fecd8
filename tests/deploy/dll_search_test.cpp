// Loading by plain name: a 7z.dll beside the program or in the current directory.
#include <gtest/gtest.h>

#include "DeploySupport.h"
#include "system/DllSearch.h"
#include "system/SevenZip.h"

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
  EXPECT_NO_THROW(CreateInArchive(kZipFormatClassId, WinPath(ORVANDEL_7Z_DLL))) << "7-Zip's library by its path";
}
