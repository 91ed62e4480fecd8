/*
 * Checks how the list of folders to search for licences is worked out from values passed in as
 * plain text, with no disk or environment read by the tests themselves. ProgramFilesRoots gives
 * the roots, LicenceFolders turns roots, version folders and their config text into an ordered
 * list, and FallbackLicenceFolders gives a further list. Both lists and the roots drop empty
 * places and repeats, using the comparison handed to them. ConfigValue and the version helpers are
 * tested on their own at the end.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/LicencePlaces.h"

using namespace orv;

namespace {

using Folders = std::vector<std::wstring>;

// Sameness is judged from the two path texts, so none of the folders has to exist. The cases below
// rely on it ignoring letter case and a trailing backslash.
const SameFolder kByText = [](const std::wstring& a, const std::wstring& b) { return SameFolderPath(a, b); };

// For trace output only: anything outside ASCII becomes a question mark, so different names may
// print alike.
std::string Narrow(const std::wstring& w) {
  std::string s;
  for (wchar_t c : w) s += c < 0x80 ? static_cast<char>(c) : '?';
  return s;
}

// A Windows x64 machine with the 64-bit platform 8.3.24 and 8.3.9 and the 32-bit 8.3.22.
LicencePlaceInputs SharedServer() {
  LicencePlaceInputs in;
  // Each entry is a folder name with the text of its config, or nullopt where there is none.
  // 8.3.24 stands before 8.3.9 so that the expected order has to come from sorting, and common has
  // to be dropped as no version name.
  in.roots = {
      {L"C:\\Program Files",
       {{L"8.3.24.1467", L"ConfLocation=D:\\1C\\conf\r\n"}, {L"common", std::nullopt}, {L"8.3.9.2233", L""}}},
      {L"C:\\Program Files (x86)", {{L"8.3.22.1709", std::nullopt}}}};
  in.localAppData = L"C:\\Users\\ivanov\\AppData\\Local";
  in.allUsersProfile = L"C:\\ProgramData";
  in.programData = L"C:\\ProgramData";
  return in;
}

}  // namespace

TEST(LicencePlaces, ThePlatformsSearchOrder) {
  // Versions are sorted within their root, not across roots, so 8.3.22 follows 8.3.24. The folder
  // named by ConfLocation comes after the one under localAppData, not beside the version that
  // names it.
  EXPECT_EQ(LicenceFolders(SharedServer(), kByText),
            (Folders{L"C:\\Program Files\\1cv8\\8.3.9.2233\\bin\\conf",
                     L"C:\\Program Files\\1cv8\\8.3.24.1467\\bin\\conf",
                     L"C:\\Program Files (x86)\\1cv8\\8.3.22.1709\\bin\\conf",
                     L"C:\\Users\\ivanov\\AppData\\Local\\1C\\1cv8\\conf", L"D:\\1C\\conf",
                     L"C:\\ProgramData\\1C\\1cv8\\conf", L"C:\\ProgramData\\1C\\licenses"}))
      << "%ProgramData%\\1C\\licenses is the same folder as %ALLUSERSPROFILE%'s and is taken once";
}

TEST(LicencePlaces, UnsetPlacesAndRepeatedFoldersAreLeftOut) {
  // Of two equal folders the first stays, in its own spelling: the ConfLocation value
  // c:\programdata\1c\LICENSES is kept without its trailing backslash, and the later
  // C:\ProgramData\1C\licenses is dropped. A relative ConfLocation is left out, as it would depend
  // on the current directory.
  struct Case {
    const char* label;
    LicencePlaceInputs in;
    Folders folders;
  } cases[] = {
      {"nothing set: no folder relative to the current one", {}, {}},
      {"Windows XP: All Users apart from an unset ProgramData",
       {{}, L"", L"C:\\Documents and Settings\\All Users", L""},
       {L"C:\\Documents and Settings\\All Users\\1C\\1cv8\\conf",
        L"C:\\Documents and Settings\\All Users\\1C\\licenses"}},
      {"ProgramData apart from All Users",
       {{}, L"", L"C:\\All Users\\", L"C:\\ProgramData"},
       {L"C:\\All Users\\1C\\1cv8\\conf", L"C:\\All Users\\1C\\licenses", L"C:\\ProgramData\\1C\\licenses"}},
      {"a ConfLocation naming a later place, in another case, with a trailing delimiter",
       {{{L"C:\\PF", {{L"8.3.1.1", L"ConfLocation = c:\\programdata\\1c\\LICENSES\\\r\n"}}}},
        L"",
        L"C:\\ProgramData",
        L""},
       {L"C:\\PF\\1cv8\\8.3.1.1\\bin\\conf", L"c:\\programdata\\1c\\LICENSES",
        L"C:\\ProgramData\\1C\\1cv8\\conf"}},
      {"a relative ConfLocation and an empty one",
       {{{L"C:\\PF", {{L"8.3.1.1", L"ConfLocation=conf\n"}, {L"8.3.2.1", L"ConfLocation=\n"}}}},
        L"",
        L"",
        L""},
       {L"C:\\PF\\1cv8\\8.3.1.1\\bin\\conf", L"C:\\PF\\1cv8\\8.3.2.1\\bin\\conf"}},
      {"a root given with its trailing delimiter",
       {{{L"D:\\", {{L"8.2.19.130", std::nullopt}}}}, L"", L"", L""},
       {L"D:\\1cv8\\8.2.19.130\\bin\\conf"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(LicenceFolders(c.in, kByText), c.folders);
  }
}

TEST(LicencePlaces, ProgramFilesRootsOfEachKindOfProcess) {
  // In a 32-bit process on 64-bit Windows programFiles repeats the x86 folder, so only w6432 leads
  // to the 64-bit one. On 32-bit Windows the first two are empty and programFiles is all there is.
  struct Case {
    const char* label;
    std::wstring w6432, x86, programFiles;
    Folders roots;
  } cases[] = {
      {"32-bit process on 64-bit Windows",
       L"C:\\Program Files",
       L"C:\\Program Files (x86)",
       L"C:\\Program Files (x86)",
       {L"C:\\Program Files", L"C:\\Program Files (x86)"}},
      {"64-bit process",
       L"C:\\Program Files",
       L"C:\\Program Files (x86)",
       L"C:\\Program Files",
       {L"C:\\Program Files", L"C:\\Program Files (x86)"}},
      {"32-bit Windows", L"", L"", L"C:\\Program Files", {L"C:\\Program Files"}},
      {"the same folder twice", L"C:\\PF", L"c:\\pf\\", L"", {L"C:\\PF"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(ProgramFilesRoots(c.w6432, c.x86, c.programFiles, kByText), c.roots);
  }
}

TEST(LicencePlaces, FallbackFolders) {
  EXPECT_EQ(FallbackLicenceFolders(L"C:\\U\\Roaming", L"location=E:\\lic\r\n", kByText),
            (Folders{L"C:\\U\\Roaming\\1C\\1cv8", L"E:\\lic"}));
  EXPECT_EQ(FallbackLicenceFolders(L"C:\\U\\Roaming", std::nullopt, kByText),
            (Folders{L"C:\\U\\Roaming\\1C\\1cv8"}));
  EXPECT_EQ(FallbackLicenceFolders(L"C:\\U\\Roaming", L"location=C:\\U\\Roaming\\1C\\1cv8\\", kByText),
            (Folders{L"C:\\U\\Roaming\\1C\\1cv8"}));
  // Without a roaming folder nothing is built from the empty text, and a relative location is
  // dropped, so the list is empty.
  EXPECT_EQ(FallbackLicenceFolders(L"", L"location=rel", kByText), Folders{});
}

TEST(LicencePlaces, ConfigValue) {
  // The key matches whole and in any case, the first matching line wins, and blanks around the
  // value go while those inside stay. The value starts after the first equals sign, so a=b
  // survives. A missing key and an empty value both give empty text.
  struct Case {
    const wchar_t* text;
    const wchar_t* value;
  } cases[] = {
      {L"ConfLocation=D:\\conf", L"D:\\conf"},
      {L"SystemLanguage=RU\r\n  confLOCATION  =  D:\\my conf  \r\nConfLocation=E:\\x", L"D:\\my conf"},
      {L"ConfLocationX=D:\\x\nConf Location=D:\\y", L""},
      {L"ConfLocation", L""},
      {L"ConfLocation=a=b", L"a=b"},
      {L"", L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.text));
    EXPECT_EQ(ConfigValue(c.text, L"ConfLocation"), c.value);
  }
}

TEST(LicencePlaces, VersionNamesAndOrder) {
  for (const wchar_t* name : {L"8.3.24.1467", L"8", L"10.0"})
    EXPECT_TRUE(IsVersionName(name)) << Narrow(name);
  for (const wchar_t* name : {L"", L"common", L"8.3.", L".8", L"8..3", L"8.3 x64", L"conf"})
    EXPECT_FALSE(IsVersionName(name)) << Narrow(name);
  // Parts compare as numbers: 9 is before 10 although the text "9" sorts after "10". When one
  // version runs out first, it is the earlier, so 8.3 is before 8.3.0.
  struct Case {
    const wchar_t *a, *b;
  } before[] = {{L"8.3.9.2233", L"8.3.10.1"}, {L"8.2.19.130", L"8.3.1.1"}, {L"8.3", L"8.3.0"}, {L"9", L"10"}};
  for (const auto& c : before) {
    SCOPED_TRACE(Narrow(c.a) + " < " + Narrow(c.b));
    EXPECT_TRUE(VersionBefore(c.a, c.b));
    // The reverse must be false, or the order would not be strict and could not be used for
    // sorting.
    EXPECT_FALSE(VersionBefore(c.b, c.a));
  }
}
