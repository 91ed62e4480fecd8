/*
 * Checks how the places to search for licences are worked out, how the results of a run are summed
 * up as text and as a CSV table, and how the command line is read. The functions get environment
 * values, version folders and configuration texts as plain data, so the expected folders need not
 * exist on the test machine. For the summaries, entries are built by hand, passed through
 * MarkRepeats where repeats matter, and then formatted; a repeat shows in the output only if it
 * was marked before.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/LicencePlaces.h"
#include "core/RunOverview.h"
#include "core/Usage.h"

using namespace orv;

namespace {

using Folders = std::vector<std::wstring>;

// The functions that drop repeated folders take the comparison as an argument. This one goes by
// the path text; the rows below rely on it to ignore case and a trailing delimiter.
const SameFolder kByText = [](const std::wstring& a, const std::wstring& b) { return SameFolderPath(a, b); };

// Makes wide text printable in test messages. Anything outside ASCII becomes '?', so use it for
// labels, not for comparing results.
std::string Narrow(const std::wstring& w) {
  std::string s;
  for (wchar_t c : w) s += c < 0x80 ? static_cast<char>(c) : '?';
  return s;
}

// A Windows x64 machine with the 64-bit platform 8.3.24 and 8.3.9 and the 32-bit 8.3.22.
LicencePlaceInputs SharedServer() {
  // Covers each form a version folder can take: a configuration that names a folder, an empty
  // configuration, none at all (nullopt), and "common", which is no version and must give no
  // folder.
  LicencePlaceInputs in;
  in.roots = {
      {L"C:\\Program Files",
       {{L"8.3.24.1467", L"ConfLocation=D:\\1C\\conf\r\n"}, {L"common", std::nullopt}, {L"8.3.9.2233", L""}}},
      {L"C:\\Program Files (x86)", {{L"8.3.22.1709", std::nullopt}}}};
  // ProgramData and the All Users profile are set to the same folder on purpose, so that its
  // licenses folder turns up twice.
  in.localAppData = L"C:\\Users\\ivanov\\AppData\\Local";
  in.allUsersProfile = L"C:\\ProgramData";
  in.programData = L"C:\\ProgramData";
  return in;
}

}  // namespace

// Versions go in ascending numeric order within their root, so 8.3.9 comes before 8.3.24. The
// order does not run across roots: 8.3.22 under the second root still follows 8.3.24. The folder
// that ConfLocation names comes after the one under the local application data, not next to the
// version that named it.
TEST(LicencePlaces, ThePlatformsSearchOrder) {
  EXPECT_EQ(LicenceFolders(SharedServer(), kByText),
            (Folders{L"C:\\Program Files\\1cv8\\8.3.9.2233\\bin\\conf",
                     L"C:\\Program Files\\1cv8\\8.3.24.1467\\bin\\conf",
                     L"C:\\Program Files (x86)\\1cv8\\8.3.22.1709\\bin\\conf",
                     L"C:\\Users\\ivanov\\AppData\\Local\\1C\\1cv8\\conf", L"D:\\1C\\conf",
                     L"C:\\ProgramData\\1C\\1cv8\\conf", L"C:\\ProgramData\\1C\\licenses"}))
      << "%ProgramData%\\1C\\licenses is the same folder as %ALLUSERSPROFILE%'s and is taken once";
}

// Of two paths to the same folder the first found stays, in its own spelling but without the
// trailing delimiter: "c:\programdata\1c\LICENSES\" from the configuration is kept, and the later
// "C:\ProgramData\1C\licenses" is dropped. An unset variable or a relative ConfLocation gives no
// folder, since it would otherwise be looked up below the current directory.
TEST(LicencePlaces, UnsetPlacesAndRepeatedFoldersAreLeftOut) {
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

// The third value repeats one of the first two on 64-bit Windows and is the only one set on 32-bit
// Windows. Taking all three in a fixed order and dropping repeats therefore gives the same list
// for both kinds of process.
TEST(LicencePlaces, ProgramFilesRootsOfEachKindOfProcess) {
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
  // Here the key is "location", not "ConfLocation", and the folder it names comes second.
  EXPECT_EQ(FallbackLicenceFolders(L"C:\\U\\Roaming", L"location=E:\\lic\r\n", kByText),
            (Folders{L"C:\\U\\Roaming\\1C\\1cv8", L"E:\\lic"}));
  EXPECT_EQ(FallbackLicenceFolders(L"C:\\U\\Roaming", std::nullopt, kByText),
            (Folders{L"C:\\U\\Roaming\\1C\\1cv8"}));
  // The named folder is the default one with a trailing delimiter, so it is listed once.
  EXPECT_EQ(FallbackLicenceFolders(L"C:\\U\\Roaming", L"location=C:\\U\\Roaming\\1C\\1cv8\\", kByText),
            (Folders{L"C:\\U\\Roaming\\1C\\1cv8"}));
  // With no roaming folder and only a relative location nothing is left, and the result is empty.
  EXPECT_EQ(FallbackLicenceFolders(L"", L"location=rel", kByText), Folders{});
}

// The first line with the key wins, and the key matches in any case but only as a whole: neither
// "ConfLocationX" nor "Conf Location" counts. The line is cut at its first equals sign, so
// "ConfLocation=a=b" gives "a=b". Blanks around the value go, those inside it stay, and a missing
// key gives an empty string.
TEST(LicencePlaces, ConfigValue) {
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
  // A version name is one or more groups of digits with single dots between them; a dot at either
  // end, a doubled dot or other text rules the name out.
  for (const wchar_t* name : {L"8.3.24.1467", L"8", L"10.0"})
    EXPECT_TRUE(IsVersionName(name)) << Narrow(name);
  for (const wchar_t* name : {L"", L"common", L"8.3.", L".8", L"8..3", L"8.3 x64", L"conf"})
    EXPECT_FALSE(IsVersionName(name)) << Narrow(name);
  // Parts compare as numbers, so 9 comes before 10, and a name that is the beginning of another
  // comes first: 8.3 before 8.3.0.
  struct Case {
    const wchar_t *a, *b;
  } before[] = {{L"8.3.9.2233", L"8.3.10.1"}, {L"8.2.19.130", L"8.3.1.1"}, {L"8.3", L"8.3.0"}, {L"9", L"10"}};
  for (const auto& c : before) {
    SCOPED_TRACE(Narrow(c.a) + " < " + Narrow(c.b));
    EXPECT_TRUE(VersionBefore(c.a, c.b));
    // The reverse must be false too: a comparison true both ways could not be used for sorting.
    EXPECT_FALSE(VersionBefore(c.b, c.a));
  }
}

namespace {

// An entry whose decoded name is left unset stands for a file that could not be decoded.
OverviewEntry Failed(std::wstring path) {
  OverviewEntry entry;
  entry.path = std::move(path);
  return entry;
}

OverviewEntry Decoded(std::wstring path, std::wstring pin, std::wstring number) {
  OverviewEntry entry = Failed(std::move(path));
  entry.decoded = LicenseName{std::move(pin), std::move(number)};
  return entry;
}

}  // namespace

// Entries 0, 3 and 4 share both the PIN and the number. Entry 2 shares only the PIN, and the
// failed entry has no licence to compare, so neither is marked.
TEST(RunOverview, RepeatsNameTheFirstFileOfTheLicence) {
  std::vector<OverviewEntry> run = {
      Decoded(L"C:\\a\\1.lic", L"111222333", L"800100"), Failed(L"C:\\a\\bad.lic"),
      Decoded(L"C:\\b\\2.lic", L"111222333", L"800200"),  // same PIN, another number
      Decoded(L"C:\\b\\3.lic", L"111222333", L"800100"), Decoded(L"C:\\c\\4.lic", L"111222333", L"800100"),
  };
  MarkRepeats(run);
  EXPECT_FALSE(run[0].repeatOf);
  EXPECT_FALSE(run[1].repeatOf);
  EXPECT_FALSE(run[2].repeatOf) << "a repeat needs the PIN and the registration number both";
  EXPECT_EQ(run[3].repeatOf, L"C:\\a\\1.lic");
  EXPECT_EQ(run[4].repeatOf, L"C:\\a\\1.lic") << "every repeat names the first file, not the previous one";
}

TEST(RunOverview, LinesShowFullPathsOnlyAcrossFolders) {
  // The folders differ only in case and count as one, so bare file names are enough.
  std::vector<OverviewEntry> oneFolder = {Decoded(L"C:\\L\\a.lic", L"1234567", L"42"),
                                          Failed(L"c:\\l\\b.lic")};
  EXPECT_EQ(RunOverviewText(oneFolder, {}),
            L"\r\nИтог по файлам лицензий (2):\r\n"
            L"   a.lic - PIN-код 123-456-7, регистрационный номер 42\r\n"
            L"   b.lic - не декодирован");

  std::vector<OverviewEntry> twoFolders = {Decoded(L"C:\\L\\a.lic", L"123", L"42"),
                                           Decoded(L"D:\\M\\a.lic", L"123", L"42")};
  // This entry has both a save error and a repeat, which fixes their order on the line: first the
  // error, then the file it repeats. The folder that could not be read gets a line of its own at
  // the end and is not counted in the total.
  twoFolders[1].saveError = L"Cannot create file \"D:\\M\\a_DECODE_INFO.txt\". Отказано в доступе.";
  MarkRepeats(twoFolders);
  EXPECT_EQ(
      RunOverviewText(twoFolders, {{L"E:\\Locked", L"Отказано в доступе."}}),
      L"\r\nИтог по файлам лицензий (2):\r\n"
      L"   C:\\L\\a.lic - PIN-код 123, регистрационный номер 42\r\n"
      L"   D:\\M\\a.lic - PIN-код 123, регистрационный номер 42; отчёт не сохранён: Cannot create file "
      L"\"D:\\M\\a_DECODE_INFO.txt\". Отказано в доступе.; повтор: та же лицензия в файле C:\\L\\a.lic\r\n"
      L"   Папка E:\\Locked недоступна: Отказано в доступе.");
}

TEST(RunOverview, CsvTableBytes) {
  OverviewEntry first = Decoded(L"C:\\ProgramData\\1C\\licenses\\a.lic", L"111222333444555", L"8001");
  first.reportPath = L"C:\\ProgramData\\1C\\licenses\\a_DECODE_INFO.txt";
  // The folder holds both the separator and quotes, so its cell must be quoted and the inner
  // quotes doubled.
  OverviewEntry repeat = Decoded(L"C:\\Лиц; \"копии\"\\b.lic", L"111222333444555", L"8001");
  std::vector<OverviewEntry> run = {first, repeat, Failed(L"D:\\c.lic")};
  // Marking has to come before the rows are made, because the last column is filled from the mark.
  MarkRepeats(run);
  std::vector<std::vector<std::wstring>> rows = {CsvHeader()};
  for (const auto& entry : run) rows.push_back(CsvRowOf(L"TS01", entry));

  // The result is compared byte for byte as UTF-8 with a byte order mark. Empty cells keep their
  // separators, so even the failed file has all eight columns. The folder of a file at the root of
  // a drive stays "D:\" with its delimiter, because "D:" alone means the current directory of that
  // drive.
  const std::string expected =
      "\xEF\xBB\xBF"
      "Компьютер;Папка;Файл;PIN-код;Регистрационный номер;Результат;Файл отчёта;Повтор\r\n"
      "TS01;C:\\ProgramData\\1C\\licenses;a.lic;111-222-333-444-555;8001;декодирован;"
      "C:\\ProgramData\\1C\\licenses\\a_DECODE_INFO.txt;\r\n"
      "TS01;\"C:\\Лиц; \"\"копии\"\"\";b.lic;111-222-333-444-555;8001;декодирован;;"
      "C:\\ProgramData\\1C\\licenses\\a.lic\r\n"
      "TS01;D:\\;c.lic;;;не декодирован;;\r\n";
  EXPECT_EQ(CsvTable(rows, L";"), expected);
}

// Only the separator in use, a quote or a line break makes a cell quoted. "a;b" stays plain when
// the separator is a comma, and an empty field stays empty rather than becoming a pair of quotes.
TEST(RunOverview, CsvQuotingFollowsTheSeparator) {
  struct Case {
    const char* label;
    std::wstring field, separator;
    std::string cell;
  } cases[] = {
      {"plain", L"a b", L",", "a b"},
      {"the separator", L"a,b", L",", "\"a,b\""},
      {"another locale's separator is plain text", L"a;b", L",", "a;b"},
      {"a longer separator", L"a|;b", L"|;", "\"a|;b\""},
      {"a quote", L"say \"x\"", L";", "\"say \"\"x\"\"\""},
      {"a line break", L"a\r\nb", L";", "\"a\r\nb\""},
      {"a lone LF", L"a\nb", L";", "\"a\nb\""},
      {"empty", L"", L";", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(CsvTable({{c.field}}, c.separator), "\xEF\xBB\xBF" + c.cell + "\r\n");
  }
}

TEST(RunOverview, Utf8OfWideText) {
  // One character each of one, two and three bytes in UTF-8.
  EXPECT_EQ(ToUtf8(L"Aё€"), "A\xD1\x91\xE2\x82\xAC");
  // The surrogates are given as separate values, so the function gets a pair even where wchar_t is
  // 32 bits wide. Together they are U+1F600, which takes four bytes.
  EXPECT_EQ(ToUtf8(std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}), "\xF0\x9F\x98\x80");
  // Half a pair has no UTF-8 form; it becomes U+FFFD and the text after it is kept.
  EXPECT_EQ(ToUtf8(std::wstring{wchar_t(0xD83D), L'x'}), "\xEF\xBF\xBDx") << "a lone surrogate";
}

TEST(Usage, OnlyAFirstSlashQuestionMark) {
  EXPECT_TRUE(AsksForUsage({L"/?"}));
  EXPECT_TRUE(AsksForUsage({L"/?", L"a.lic"}));
  EXPECT_FALSE(AsksForUsage({}));
  EXPECT_FALSE(AsksForUsage({L"a.lic", L"/?"}));
  const std::wstring usage = UsageText();
  // Looks for the options and exit codes only, so the wording of the help can change freely.
  for (const wchar_t* part : {L"/report", L"/csv", L"/?", L"FindLicenses", L"0 - ", L"1 - ", L"2 - "})
    EXPECT_NE(usage.find(part), std::wstring::npos) << Narrow(part);
  EXPECT_TRUE(usage.ends_with(L"\r\n"));
}

// The option takes exactly one argument after it, and whatever remains is a path in its original
// order. Given twice, it is removed both times and the second file counts.
TEST(Usage, CsvOptionTakenOutOfTheReportsPaths) {
  struct Case {
    const char* label;
    Folders arguments, paths;
    std::optional<std::wstring> csv;
    bool withoutFile;
  } cases[] = {
      {"none", {L"C:\\a"}, {L"C:\\a"}, std::nullopt, false},
      {"after the paths, any case", {L"C:\\a", L"/CSV", L"t.csv"}, {L"C:\\a"}, L"t.csv", false},
      {"alone: this computer", {L"/csv", L"t.csv"}, {}, L"t.csv", false},
      {"before a path", {L"/csv", L"t.csv", L"C:\\a"}, {L"C:\\a"}, L"t.csv", false},
      {"the last counts", {L"/csv", L"1.csv", L"/csv", L"2.csv"}, {}, L"2.csv", false},
      {"no file", {L"C:\\a", L"/csv"}, {L"C:\\a"}, std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const ReportOptions options = SplitReportOptions(c.arguments);
    EXPECT_EQ(options.paths, c.paths);
    EXPECT_EQ(options.csv, c.csv);
    // A final /csv with nothing after it sets this flag and leaves csv unset, so a caller can tell
    // a forgotten file name from an option that was not given.
    EXPECT_EQ(options.csvWithoutFile, c.withoutFile);
  }
}
