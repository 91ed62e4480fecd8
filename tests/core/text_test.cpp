#include <gtest/gtest.h>

#include "core/Text.h"

using namespace orv;

TEST(StoredTextRule, SplitsAtEveryKindOfBreakAndEndsEveryLineWithCrLf) {
  struct Case {
    const wchar_t* label;
    std::wstring in;
    std::vector<std::wstring> lines;
    std::wstring normalized;
  } cases[] = {
      {L"empty", L"", {}, L""},
      {L"one line, no break", L"abc", {L"abc"}, L"abc\r\n"},
      {L"break at the end starts no new line", L"abc\r\n", {L"abc"}, L"abc\r\n"},
      {L"CR LF, lone CR, lone LF", L"a\r\nb\rc\nd", {L"a", L"b", L"c", L"d"}, L"a\r\nb\r\nc\r\nd\r\n"},
      {L"LF CR is two breaks", L"a\n\rb", {L"a", L"", L"b"}, L"a\r\n\r\nb\r\n"},
      {L"only breaks", L"\r\n\r\n\r\n", {L"", L"", L""}, L"\r\n\r\n\r\n"},
      {L"blanks kept", L"  \r\n   ", {L"  ", L"   "}, L"  \r\n   \r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case: " << std::string(c.label, c.label + wcslen(c.label)));
    EXPECT_EQ(SplitLines(c.in), c.lines);
    EXPECT_EQ(NormalizeLineBreaks(c.in), c.normalized) << "every line must end with CR LF";
  }
}

TEST(StoredTextRule, TrimRemovesEverythingUpToBlankAtBothEndsOnly) {
  EXPECT_EQ(TrimControl(L"\r\n \t\x01 0.17.0\r\nx \x1f\r\n"), L"0.17.0\r\nx");
  EXPECT_EQ(TrimControl(L" \r\n\t "), L"");
  EXPECT_EQ(TrimControl(L"\x21!"), L"!!") << "U+0021 is not trimmed";
}

TEST(StoredTextRule, ReplaceAllReplacesEveryOccurrence) {
  EXPECT_EQ(ReplaceAll(L"_DIR_a_DIR__DIR_", L"_DIR_", L"C:\\x\\"), L"C:\\x\\aC:\\x\\C:\\x\\");
  EXPECT_EQ(ReplaceAll(L"_dir_", L"_DIR_", L"x"), L"_dir_") << "the match is case-sensitive";
}
