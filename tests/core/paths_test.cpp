/*
 * Checks the path rules that work on text alone: where the working folder lies, how report names
 * come from licence names, and which names or locations are refused. The plain report name ends at
 * the first dot of the licence name, and RunReportFilePath builds on this by trying a longer name
 * when the first is taken. Other tests cover reading System32 through Sysnative and spotting
 * device names. Several expected values keep odd-looking results, such as doubled delimiters, and
 * callers get them just so.
 */
#include <gtest/gtest.h>

#include "core/Paths.h"

using namespace orv;

TEST(WorkingFolder, TempThenItsName) {
  // A backslash is added unless the folder already ends in one. A closing forward slash does not
  // count, so C:/Temp/ gets a backslash after it.
  EXPECT_EQ(DeployWorkingFolder(L"C:\\Temp"), L"C:\\Temp\\tmp-1voro");
  EXPECT_EQ(DeployWorkingFolder(L"C:\\Temp\\"), L"C:\\Temp\\tmp-1voro") << "no second delimiter";
  EXPECT_EQ(DeployWorkingFolder(L"C:/Temp/"), L"C:/Temp/\\tmp-1voro") << "only a backslash counts";
  EXPECT_EQ(DeployWorkingFolder(L""), L"\\tmp-1voro") << "unset TEMP means the drive root";
}

TEST(LicenceFileNames, NameBaseAndReportPath) {
  // The report path is the folder, a backslash, the base name and the suffix. A name without any
  // dot has an empty base, so nodot gives _DECODE_INFO.txt. With no folder the backslash still
  // goes in, which puts the report for bare.lic at the drive root and turns C:drive.lic into
  // C:\drive_DECODE_INFO.txt.
  struct Case {
    std::wstring path, fileName, baseName, reportPath;
  } cases[] = {
      {L"C:\\Lic\\shop.lic", L"shop.lic", L"shop", L"C:\\Lic\\shop_DECODE_INFO.txt"},
      {L"C:\\Lic\\a.b.c.lic", L"a.b.c.lic", L"a", L"C:\\Lic\\a_DECODE_INFO.txt"},
      {L"C:\\Lic\\nodot", L"nodot", L"", L"C:\\Lic\\_DECODE_INFO.txt"},
      {L"C:\\Lic\\.hidden.lic", L".hidden.lic", L"", L"C:\\Lic\\_DECODE_INFO.txt"},
      {L"C:\\root.lic", L"root.lic", L"root", L"C:\\root_DECODE_INFO.txt"},
      {L"C:drive.lic", L"drive.lic", L"drive", L"C:\\drive_DECODE_INFO.txt"},
      {L"bare.lic", L"bare.lic", L"bare", L"\\bare_DECODE_INFO.txt"},
      {L"\\\\srv\\share\\my lic.lic", L"my lic.lic", L"my lic", L"\\\\srv\\share\\my lic_DECODE_INFO.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
    EXPECT_EQ(FileNameOf(c.path), c.fileName);
    EXPECT_EQ(BaseNameOf(c.fileName), c.baseName) << "the base name ends at the first dot";
    EXPECT_EQ(ReportFilePath(c.path), c.reportPath);
  }
}

TEST(SaveDialogProposal, FolderAndName) {
  // The delimiter before the name is cut off, except at a drive root, where C: alone would mean
  // the current folder of that drive. After a doubled delimiter both stay. The proposed name has
  // no .txt, unlike the result of ReportFilePath.
  struct Case {
    std::wstring path, folder, name;
  } cases[] = {
      {L"C:\\Lic\\shop.lic", L"C:\\Lic", L"shop_DECODE_INFO"},
      {L"C:\\Lic\\Sub\\a.b.lic", L"C:\\Lic\\Sub", L"a_DECODE_INFO"},
      {L"C:\\root.lic", L"C:\\", L"root_DECODE_INFO"},
      {L"C:drive.lic", L"C:", L"drive_DECODE_INFO"},
      {L"C:\\Lic\\\\double.lic", L"C:\\Lic\\\\", L"double_DECODE_INFO"},
      {L"bare.lic", L"", L"bare_DECODE_INFO"},
      {L"C:\\Lic\\nodot", L"C:\\Lic", L"_DECODE_INFO"},
      {L"C:\\Lic\\.lic", L"C:\\Lic", L"_DECODE_INFO"},
      {L"", L"", L"_DECODE_INFO"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
    EXPECT_EQ(ProposedFolder(c.path), c.folder);
    EXPECT_EQ(ProposedReportName(c.path), c.name);
  }
}

TEST(FullPath, OnlyADriveWithItsDelimiterOrTwoDelimitersInFrontStandAlone) {
  // Here forward slashes count as delimiters too, unlike in DeployWorkingFolder. The drive must be
  // a letter, so 1:\Temp is refused, and a single leading backslash still depends on the current
  // drive.
  struct Case {
    std::wstring path;
    bool full;
  } cases[] = {
      {L"C:\\Temp", true}, {L"c:/Temp", true},   {L"\\\\server\\share", true}, {L"//server/share", true},
      {L"Temp", false},    {L"C:Temp", false},   {L"\\Temp", false},           {L"\\", false},
      {L"", false},        {L"1:\\Temp", false}, {L".\\Temp", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
    EXPECT_EQ(IsFullPath(c.path), c.full) << "a relative location would follow the current directory";
  }
}

TEST(LicenceCopyName, NeverEmptyDotsOnlyOrAToolsFolder) {
  // Windows drops dots and blanks at the end of a name, so "ring ." would reach the folder ring
  // and is refused like it. The whole name has to match a tools folder: java.lic and ring-x are
  // allowed.
  struct Case {
    std::wstring name;
    bool allowed;
  } cases[] = {
      {L"shop.lic", true}, {L"java.lic", true}, {L"ring-x", true},  {L"", false},
      {L".", false},       {L"...", false},     {L". .", false},    {L"java", false},
      {L"RING", false},    {L"ring.", false},   {L"ring .", false}, {L"License-Tools", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
    EXPECT_EQ(IsLicenceCopyName(c.name), c.allowed) << "the copy must never take or hit a tools folder";
  }
}

TEST(RunReportFilePath, AReportNeverReplacesOneWrittenEarlierInTheRun) {
  using Paths = std::vector<std::wstring>;
  struct Case {
    const char* label;
    std::wstring licence;
    // written holds reports already made in this run, matched in any case. onlyNamesLater holds
    // names that later licences cannot do without.
    Paths written, onlyNamesLater;
    std::wstring report;
  } cases[] = {
      {"nothing written yet", L"C:\\L\\shop.2024.lic", {}, {}, L"C:\\L\\shop_DECODE_INFO.txt"},
      {"the first name taken",
       L"C:\\L\\shop.2024.lic",
       {L"c:\\l\\SHOP_decode_info.txt"},
       {},
       L"C:\\L\\shop.2024_DECODE_INFO.txt"},
      {"no dot: the first name is the bare suffix",
       L"C:\\L\\b",
       {L"C:\\L\\_DECODE_INFO.txt"},
       {},
       L"C:\\L\\b_DECODE_INFO.txt"},
      {"one dot: both names the same, taken", L"C:\\L\\shop.lic", {L"C:\\L\\shop_DECODE_INFO.txt"}, {}, L""},
      {"both names taken",
       L"C:\\L\\a.b.lic",
       {L"C:\\L\\a_DECODE_INFO.txt", L"C:\\L\\a.b_DECODE_INFO.txt"},
       {},
       L""},
      {"in another folder the name is free",
       L"D:\\shop.lic",
       {L"C:\\L\\shop_DECODE_INFO.txt"},
       {},
       L"D:\\shop_DECODE_INFO.txt"},
      {"the first name left to a later licence that has no other",
       L"C:\\L\\shop.2024.lic",
       {},
       {L"C:\\L\\shop_DECODE_INFO.txt"},
       L"C:\\L\\shop.2024_DECODE_INFO.txt"},
      {"a licence with one name never yields it",
       L"C:\\L\\shop.lic",
       {},
       {L"C:\\L\\shop_DECODE_INFO.txt"},
       L"C:\\L\\shop_DECODE_INFO.txt"},
  };
  // Two names are tried: the licence name up to its first dot, then up to its last. For
  // shop.2024.lic these are shop and shop.2024; for b, which has no dot, they are the empty base
  // and b. With a single dot both are the same, so once that name is taken the result is empty,
  // meaning no report path is left.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(RunReportFilePath(c.licence, c.written, c.onlyNamesLater), c.report);
  }
  // A licence with one possible report name gives that name, the form onlyNamesLater holds above;
  // one with two gives empty text, because it can still step aside.
  EXPECT_EQ(OnlyReportFilePath(L"C:\\L\\shop.lic"), L"C:\\L\\shop_DECODE_INFO.txt");
  EXPECT_EQ(OnlyReportFilePath(L"C:\\L\\shop.2024.lic"), L"");
}

TEST(ThroughSysnative, PathsUnderSystem32GivenInAnyWayAreReadThroughSysnative) {
  // In a 32-bit process on 64-bit Windows, System32 is redirected to SysWOW64, and Sysnative is
  // the way to the real folder. Matching is by whole components, so System32x stays as it is. A
  // path that is rewritten takes the spelling of this folder, which is why c:\WINDOWS comes back
  // as C:\Windows; any other path comes back unchanged.
  const std::wstring windows = L"C:\\Windows";
  struct Case {
    const char* label;
    std::wstring path, expected;
  } cases[] = {
      {"a licence there", L"C:\\Windows\\System32\\a.lic", L"C:\\Windows\\Sysnative\\a.lic"},
      {"the SYSTEM account's LOCALAPPDATA, with its trailing delimiter",
       L"C:\\Windows\\System32\\config\\systemprofile\\AppData\\Local\\",
       L"C:\\Windows\\Sysnative\\config\\systemprofile\\AppData\\Local\\"},
      {"System32 itself", L"C:\\Windows\\System32", L"C:\\Windows\\Sysnative"},
      {"another case", L"c:\\WINDOWS\\system32\\x.lic", L"C:\\Windows\\Sysnative\\x.lic"},
      {"forward slashes and doubled delimiters", L"C:/Windows//System32/x.lic",
       L"C:\\Windows\\Sysnative\\x.lic"},
      {"the long-path prefix is kept", L"\\\\?\\C:\\Windows\\System32\\x.lic",
       L"\\\\?\\C:\\Windows\\Sysnative\\x.lic"},
      {"a name that only begins like it", L"C:\\Windows\\System32x\\a.lic", L"C:\\Windows\\System32x\\a.lic"},
      {"SysWOW64 is what it says", L"C:\\Windows\\SysWOW64\\a.lic", L"C:\\Windows\\SysWOW64\\a.lic"},
      {"Sysnative already", L"C:\\Windows\\Sysnative\\a.lic", L"C:\\Windows\\Sysnative\\a.lic"},
      {"System32 of another folder", L"D:\\Windows\\System32\\a.lic", L"D:\\Windows\\System32\\a.lic"},
      {"a share", L"\\\\server\\c$\\Windows\\System32\\a.lic", L"\\\\server\\c$\\Windows\\System32\\a.lic"},
      {"elsewhere", L"D:\\Licences\\a.lic", L"D:\\Licences\\a.lic"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(ThroughSysnative(c.path, windows), c.expected);
  }
  // The closing backslash must neither stop the match nor be doubled in the result.
  EXPECT_EQ(ThroughSysnative(L"C:\\Windows\\System32\\a.lic", L"C:\\Windows\\"),
            L"C:\\Windows\\Sysnative\\a.lic")
      << "a Windows folder given with its delimiter";
}

TEST(DeviceName, ALastComponentWindowsWouldOpenAsADeviceWithAnyExtension) {
  struct Case {
    const char* what;
    std::wstring name;
    bool device;
  } cases[] = {
      {"NUL with the licence extension", L"NUL.lic", true},
      {"any case, no extension", L"con", true},
      {"ports 1 to 9, more dots", L"Com1.2024.lic", true},
      {"a printer port", L"lpt9.lic", true},
      {"superscript digits", L"LPT\u00B9.lic", true},
      {"blanks before the extension", L"AUX  .lic", true},
      {"the console's own", L"CONOUT$.lic", true},
      {"port 0 is none", L"COM0.lic", false},
      {"two digits are none", L"COM10.lic", false},
      {"a longer name", L"CONSOLE.lic", false},
      {"a device name inside a name", L"nul_DECODE_INFO.txt", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(IsDeviceName(c.name), c.device);
  }
}
