/*
 * Checks the summary of a run over several licence files, as text for the screen and as a CSV
 * table. Entries are built by hand, MarkRepeats links later files to the first one with the same
 * licence, and RunOverviewText or CsvRowOf then shows those links. MarkRepeats therefore has to
 * run before either of them. The remaining tests cover the quoting of CSV cells and the UTF-8
 * conversion.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/RunOverview.h"

using namespace orv;

namespace {

// An entry whose decoded is not set is what the overview and the table show as "не декодирован".
OverviewEntry Failed(std::wstring path) {
  OverviewEntry entry;
  entry.path = std::move(path);
  return entry;
}

// reportPath, saveError and repeatOf stay unset; a test fills in the first two itself and leaves
// the last to MarkRepeats.
OverviewEntry Decoded(std::wstring path, std::wstring pin, std::wstring number) {
  OverviewEntry entry = Failed(std::move(path));
  entry.decoded = LicenseName{std::move(pin), std::move(number)};
  return entry;
}

}  // namespace

// The PIN is shown in groups of three digits. An empty PIN still leaves its label in the line, so
// a decoded file with missing data differs from one that was not decoded.
TEST(LicenceBatch, OverviewHasALinePerLicence) {
  std::vector<OverviewEntry> entries(3);
  entries[0].path = L"C:\\L\\shop.lic";
  entries[0].decoded = LicenseName{L"123456789012345", L"8100123456"};
  entries[1].path = L"C:\\L\\broken.lic";
  entries[2].path = L"C:\\L\\short.lic";
  entries[2].decoded = LicenseName{L"", L"77"};
  EXPECT_EQ(RunOverviewText(entries, {}),
            L"\r\nИтог по файлам лицензий (3):\r\n"
            L"   shop.lic - PIN-код 123-456-789-012-345, регистрационный номер 8100123456\r\n"
            L"   broken.lic - не декодирован\r\n"
            L"   short.lic - PIN-код , регистрационный номер 77");
}

TEST(RunOverview, RepeatsNameTheFirstFileOfTheLicence) {
  // The failed entry sits between decoded ones to show that it neither matches anything nor breaks
  // the search for the first file.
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
  // The folders differ in case alone and count as one, so just the file names are shown. The PIN
  // 1234567 also shows that the last group may be shorter: 123-456-7.
  std::vector<OverviewEntry> oneFolder = {Decoded(L"C:\\L\\a.lic", L"1234567", L"42"),
                                          Failed(L"c:\\l\\b.lic")};
  EXPECT_EQ(RunOverviewText(oneFolder, {}),
            L"\r\nИтог по файлам лицензий (2):\r\n"
            L"   a.lic - PIN-код 123-456-7, регистрационный номер 42\r\n"
            L"   b.lic - не декодирован");

  std::vector<OverviewEntry> twoFolders = {Decoded(L"C:\\L\\a.lic", L"123", L"42"),
                                           Decoded(L"D:\\M\\a.lic", L"123", L"42")};
  // The message closes with its own full stop and is put in unchanged, which is why the expected
  // line has ".;" before the note on the repeat.
  twoFolders[1].saveError = L"Cannot create file \"D:\\M\\a_DECODE_INFO.txt\". Отказано в доступе.";
  MarkRepeats(twoFolders);
  EXPECT_EQ(
      RunOverviewText(twoFolders, {{L"E:\\Locked", L"Отказано в доступе."}}),
      L"\r\nИтог по файлам лицензий (2):\r\n"
      L"   C:\\L\\a.lic - PIN-код 123, регистрационный номер 42\r\n"
      L"   D:\\M\\a.lic - PIN-код 123, регистрационный номер 42; декодирован, отчёт не сохранён: Cannot "
      L"create file "
      L"\"D:\\M\\a_DECODE_INFO.txt\". Отказано в доступе.; повтор: та же лицензия в файле C:\\L\\a.lic\r\n"
      L"   Папка E:\\Locked недоступна: Отказано в доступе.");
}

// Compares whole bytes: the UTF-8 mark at the start, CR LF after each row and empty cells for what
// is not known. A file in the root of a drive keeps the backslash in its folder cell, "D:\", while
// other folders have none at the end.
TEST(RunOverview, CsvTableBytes) {
  OverviewEntry first = Decoded(L"C:\\ProgramData\\1C\\licenses\\a.lic", L"111222333444555", L"8001");
  first.reportPath = L"C:\\ProgramData\\1C\\licenses\\a_DECODE_INFO.txt";
  OverviewEntry repeat = Decoded(L"C:\\Лиц; \"копии\"\\b.lic", L"111222333444555", L"8001");
  OverviewEntry unsaved = Decoded(L"D:\\d.lic", L"9", L"8002");
  unsaved.saveError = L"Cannot create file \"D:\\d_DECODE_INFO.txt\". Отказано в доступе.";
  // MarkRepeats changes this vector and not the entries copied into it, so the rows must be made
  // from run.
  std::vector<OverviewEntry> run = {first, repeat, Failed(L"D:\\c.lic"), unsaved};
  MarkRepeats(run);
  std::vector<std::vector<std::wstring>> rows = {CsvHeader()};
  for (const auto& entry : run) rows.push_back(CsvRowOf(L"TS01", entry));

  const std::string expected =
      "\xEF\xBB\xBF"
      "Компьютер;Папка;Файл;PIN-код;Регистрационный номер;Результат;Файл отчёта;Повтор;Причина\r\n"
      "TS01;C:\\ProgramData\\1C\\licenses;a.lic;111-222-333-444-555;8001;декодирован;"
      "C:\\ProgramData\\1C\\licenses\\a_DECODE_INFO.txt;;\r\n"
      "TS01;\"C:\\Лиц; \"\"копии\"\"\";b.lic;111-222-333-444-555;8001;декодирован;;"
      "C:\\ProgramData\\1C\\licenses\\a.lic;\r\n"
      "TS01;D:\\;c.lic;;;не декодирован;;;\r\n"
      "TS01;D:\\;d.lic;9;8002;декодирован, отчёт не сохранён;;;"
      "\"Cannot create file \"\"D:\\d_DECODE_INFO.txt\"\". Отказано в доступе.\"\r\n";
  EXPECT_EQ(CsvTable(rows, L";"), expected);
}

// A cell is quoted if it holds the separator, a quote, a CR or an LF, and quotes inside it are
// doubled. The separator is matched as a whole, so it may be longer than one character. The "'"
// goes in front before quoting is decided: with a tab as the separator, "\t=1.lic" gets the "'"
// and is then quoted for its tab. Only the first character calls for it, so "a=1-2+3@b" stays as
// it is.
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
      // What a spreadsheet would evaluate keeps a "'" in front, and is then quoted as any text.
      {"=", L"=HYPERLINK(\"x\"&D2).lic", L";", "\"'=HYPERLINK(\"\"x\"\"&D2).lic\""},
      {"+", L"+1+2.lic", L";", "'+1+2.lic"},
      {"-", L"-3+4.lic", L";", "'-3+4.lic"},
      {"@", L"@SUM(1+1).lic", L";", "'@SUM(1+1).lic"},
      {"a tab", L"\t=1.lic", L";", "'\t=1.lic"},
      {"a tab as the separator", L"\t=1.lic", L"\t", "\"'\t=1.lic\""},
      {"a CR", L"\r=1.lic", L";", "\"'\r=1.lic\""},
      {"a formula's sign inside is text", L"a=1-2+3@b", L";", "a=1-2+3@b"},
      {"a quote before it", L"\"=1\"", L";", "\"\"\"=1\"\"\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A single cell has no separator around it, so what stands between the mark and the CR LF is
    // the cell alone.
    EXPECT_EQ(CsvTable({{c.field}}, c.separator), "\xEF\xBB\xBF" + c.cell + "\r\n");
  }
}

TEST(RunOverview, Utf8OfWideText) {
  EXPECT_EQ(ToUtf8(L"Aё€"), "A\xD1\x91\xE2\x82\xAC");
  // A surrogate pair must become one character of four bytes: D83D and DE00 together are U+1F600.
  // The units are given as numbers because a literal can't name a surrogate by itself.
  EXPECT_EQ(ToUtf8(std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}), "\xF0\x9F\x98\x80");
  // The lone half becomes U+FFFD, the bytes EF BF BD, and the x after it is kept and not swallowed
  // as the missing half.
  EXPECT_EQ(ToUtf8(std::wstring{wchar_t(0xD83D), L'x'}), "\xEF\xBF\xBDx") << "a lone surrogate";
}
