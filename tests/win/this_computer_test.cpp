// This computer's licence places read from a real environment and real folders: every place
// of the search order pointed by its variable at a scratch folder.
#include <gtest/gtest.h>

#include <algorithm>

#include "TestSupport.h"
#include "system/LicencePaths.h"
#include "system/ThisComputer.h"

using namespace orv;
using namespace orv::test;

namespace {

using Names = std::vector<std::wstring>;

void Touch(const std::wstring& path) { WriteBytes(path, "x"); }

// A machine laid out under one scratch folder, each variable naming its part.
struct FakeMachine {
  ScratchFolder root{L"orvandel-places"};
  std::wstring pf = root / L"PF", pf86 = root / L"PF86", local = root / L"Local", all = root / L"All",
               data = root / L"Data", roaming = root / L"Roaming";
  ScopedEnv w6432{L"ProgramW6432", pf.c_str()}, x86{L"ProgramFiles(x86)", pf86.c_str()},
      programFiles{L"ProgramFiles", pf86.c_str()}, localAppData{L"LOCALAPPDATA", local.c_str()},
      allUsers{L"ALLUSERSPROFILE", all.c_str()}, programData{L"ProgramData", data.c_str()},
      appData{L"APPDATA", roaming.c_str()};
};

}  // namespace

TEST(ThisComputer, ExplorersOrderForLicenceFiles) {
  const Names names = LicenceFileNamesAsExplorer(
      {L"10.lic", L"b.lice", L"9.lic", L"readme.txt", L"A2.LIC", L"a10.lic", L"Лицензия.lic", L"a1.lic"});
  EXPECT_EQ(names, (Names{L"9.lic", L"10.lic", L"a1.lic", L"A2.LIC", L"a10.lic", L"Лицензия.lic"}));
}

TEST(ThisComputer, FolderListingTellsMissingFromListed) {
  ScratchFolder scratch(L"orvandel-listing");
  MakeFolders(scratch / L"sub");
  Touch(scratch / L"a.lic");
  const FolderListing listed = ListFolderFiles(scratch.Path());
  EXPECT_EQ(listed.state, FolderListing::State::Listed);
  EXPECT_EQ(listed.names, Names{L"a.lic"}) << "sub-folders are not files";
  for (const std::wstring& missing : {scratch / L"none", scratch / L"none\\deeper", scratch / L"a.lic"}) {
    SCOPED_TRACE(Utf8(missing));
    EXPECT_EQ(ListFolderFiles(missing).state, FolderListing::State::Missing);
  }
  // A folder that is there but may not be read cannot be made under Wine (it has no access
  // rules); ERROR_ACCESS_DENIED is taken as unreadable, everything that means "not there"
  // as missing.
}

TEST(ThisComputer, SameFolderByTheFileSystem) {
  ScratchFolder scratch(L"orvandel-same");
  MakeFolders(scratch / L"x");
  EXPECT_TRUE(SameFolderOnDisk(scratch / L"x", scratch / L"X\\"));
  EXPECT_TRUE(SameFolderOnDisk(scratch / L"x", scratch / L"x\\..\\x"));
  EXPECT_FALSE(SameFolderOnDisk(scratch / L"x", scratch.Path()));
  EXPECT_FALSE(SameFolderOnDisk(scratch / L"gone1", scratch / L"gone2"));
}

TEST(ThisComputer, FindsEveryPlaceInThePlatformsOrder) {
  FakeMachine m;
  const auto lic = [&](const std::wstring& folder, const std::wstring& name) {
    MakeFolders(folder);
    Touch(folder + L"\\" + name);
    return folder + L"\\" + name;
  };
  const std::wstring v24 = lic(m.pf + L"\\1cv8\\8.3.24.1467\\bin\\conf", L"x64-24.lic");
  const std::wstring v9 = lic(m.pf + L"\\1cv8\\8.3.9.2233\\bin\\conf", L"x64-9.lic");
  MakeFolders(m.pf + L"\\1cv8\\common\\bin\\conf");
  Touch(m.pf + L"\\1cv8\\common\\bin\\conf\\not-a-version.lic");
  const std::wstring conf = m.root / L"ConfLoc";
  const std::wstring x86 = lic(m.pf86 + L"\\1cv8\\8.3.22.1709\\bin\\conf", L"x86.lic");
  WriteBytes(m.pf86 + L"\\1cv8\\8.3.22.1709\\bin\\conf\\conf.cfg",
             Cp1251("SystemLanguage=RU\r\nConfLocation=" + Utf8(conf) + "\r\n"));
  const std::wstring local = lic(m.local + L"\\1C\\1cv8\\conf", L"local.lic");
  const std::wstring confLicence = lic(conf, L"conf.lic");
  const std::wstring allConf = lic(m.all + L"\\1C\\1cv8\\conf", L"all-conf.lic");
  const std::wstring all10 = lic(m.all + L"\\1C\\licenses", L"10.lic");
  const std::wstring all9 = lic(m.all + L"\\1C\\licenses", L"9.lic");
  const std::wstring data = lic(m.data + L"\\1C\\licenses", L"data.lic");
  lic(m.roaming + L"\\1C\\1cv8", L"roaming.lic");

  const FoundLicences found = FindThisComputersLicences();
  EXPECT_EQ(found.paths, (Names{v9, v24, x86, local, confLicence, allConf, all9, all10, data}))
      << "the platform's order, and %APPDATA% not searched when licences are found above";
  EXPECT_TRUE(found.unreadable.empty());
}

TEST(ThisComputer, AppDataOnlyWhenNothingIsFoundAbove) {
  FakeMachine m;
  MakeFolders(m.all + L"\\1C\\licenses");  // there, but empty: no word about it
  MakeFolders(m.roaming + L"\\1C\\1cv8");
  Touch(m.roaming + L"\\1C\\1cv8\\roaming.lic");
  const std::wstring elsewhere = m.root / L"Elsewhere";
  MakeFolders(elsewhere);
  Touch(elsewhere + L"\\moved.lic");
  WriteBytes(m.roaming + L"\\1C\\1cv8\\location.cfg", Cp1251("location=" + Utf8(elsewhere) + "\r\n"));
  const FoundLicences found = FindThisComputersLicences();
  EXPECT_EQ(found.paths, (Names{m.roaming + L"\\1C\\1cv8\\roaming.lic", elsewhere + L"\\moved.lic"}));
  EXPECT_TRUE(found.unreadable.empty());
}

TEST(ThisComputer, ListSeparatorAndComputerName) {
  EXPECT_EQ(ListSeparator(), L";") << "the tests run under the Russian locale";
  {
    ScopedEnv name(L"COMPUTERNAME", L"TS-ПРОБА");
    EXPECT_EQ(ComputerName(), L"TS-ПРОБА");
  }
  ScopedEnv unset(L"COMPUTERNAME", nullptr);
  EXPECT_FALSE(ComputerName().empty()) << "the system's own name stands in for an unset variable";
}

TEST(ThisComputer, PlacesUnderSystem32AreReadAsThe64BitPlatformSeesThem) {
  // SYSTEM's %LOCALAPPDATA%, as a scheduled /report running as SYSTEM has it.
  wchar_t folder[MAX_PATH] = L"";
  const std::wstring windows(folder, GetSystemWindowsDirectoryW(folder, MAX_PATH));
  const std::wstring local = L"\\config\\systemprofile\\AppData\\Local";
  FakeMachine m;
  const ScopedEnv system{L"LOCALAPPDATA", (windows + L"\\System32" + local).c_str()};
  BOOL wow64 = FALSE;
  ASSERT_TRUE(IsWow64Process(GetCurrentProcess(), &wow64));
  // A 32-bit process on 64-bit Windows sees SysWOW64 under the name of System32. Under Wine the
  // 32-bit flavour's prefix is a 32-bit one: there, as for the 64-bit flavour, no redirection.
  const std::wstring expected =
      windows + (wow64 ? L"\\Sysnative" : L"\\System32") + local + L"\\1C\\1cv8\\conf";
  const Names folders = ThisComputersLicenceFolders();
  EXPECT_NE(std::find(folders.begin(), folders.end(), expected), folders.end()) << Utf8(expected);
  EXPECT_EQ(NativePath(windows + L"\\System32\\a.lic"),
            windows + (wow64 ? L"\\Sysnative" : L"\\System32") + L"\\a.lic")
      << "a path given in as well";
}
