/*
 * Checks the help text and the splitting of report arguments into paths and the CSV option. Both
 * work on argument lists without the program's own name, so "/?" counts only as the first element.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/Usage.h"

using namespace orv;

namespace {

using Folders = std::vector<std::wstring>;

std::string Narrow(const std::wstring& w) {
  std::string s;
  // Non-ASCII characters turn into '?', which is enough for a failure message.
  for (wchar_t c : w) s += c < 0x80 ? static_cast<char>(c) : '?';
  return s;
}

}  // namespace

TEST(Usage, OnlyAFirstSlashQuestionMark) {
  EXPECT_TRUE(AsksForUsage({L"/?"}));
  EXPECT_TRUE(AsksForUsage({L"/?", L"a.lic"}));
  EXPECT_FALSE(AsksForUsage({}));
  EXPECT_FALSE(AsksForUsage({L"a.lic", L"/?"}));
  const std::wstring usage = UsageText();
  // Each option and each exit code from 0 to 3 must be mentioned; add new ones here too.
  for (const wchar_t* part : {L"/report", L"/csv", L"/?", L"/register", L"/unregister", L"FindLicenses",
                              L"0 - ", L"1 - ", L"2 - ", L"3 - "})
    EXPECT_NE(usage.find(part), std::wstring::npos) << Narrow(part);
  EXPECT_TRUE(usage.ends_with(L"\r\n"));
}

// "/csv" matches in any case and takes the next argument as its file, whatever stands around it;
// with only "/csv t.csv" the path list is empty.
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
    EXPECT_EQ(options.csvWithoutFile, c.withoutFile);
  }
}
