/*
 * Checks the text helpers on literal strings: splitting into lines, normalizing breaks, trimming,
 * replacing, and comparing file names. The splitting and normalizing tests share one table because
 * the normalized text is the split lines, each with CR LF added. A new rule for either needs only
 * a new row.
 */
#include <gtest/gtest.h>

#include "core/Text.h"

using namespace orv;

// CR directly followed by LF is one break, but LF followed by CR is two, so "a\n\rb" has an empty
// line in the middle. A break ends a line rather than separating two, which is why "abc" and
// "abc\r\n" split alike.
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
    // Copying wide characters straight into a narrow string works only while the labels stay
    // ASCII.
    SCOPED_TRACE(testing::Message() << "case: " << std::string(c.label, c.label + wcslen(c.label)));
    EXPECT_EQ(SplitLines(c.in), c.lines);
    EXPECT_EQ(NormalizeLineBreaks(c.in), c.normalized) << "every line must end with CR LF";
  }
}

TEST(StoredTextRule, TrimRemovesEverythingUpToBlankAtBothEndsOnly) {
  // U+0001 and U+001F go along with the blanks and breaks at the ends, while the CR LF inside the
  // text stays.
  EXPECT_EQ(TrimControl(L"\r\n \t\x01 0.17.0\r\nx \x1f\r\n"), L"0.17.0\r\nx");
  EXPECT_EQ(TrimControl(L" \r\n\t "), L"");
  EXPECT_EQ(TrimControl(L"\x21!"), L"!!") << "U+0021 is not trimmed";
}

TEST(StoredTextRule, ReplaceAllReplacesEveryOccurrence) {
  // Two markers stand side by side here, so the search has to go on directly after the one just
  // replaced.
  EXPECT_EQ(ReplaceAll(L"_DIR_a_DIR__DIR_", L"_DIR_", L"C:\\x\\"), L"C:\\x\\aC:\\x\\C:\\x\\");
  EXPECT_EQ(ReplaceAll(L"_dir_", L"_DIR_", L"x"), L"_dir_") << "the match is case-sensitive";
}

// Natively SameFileName is the platform's stand-in (tests/core/platform); under Wine it is the
// system's own comparison, and the same rows hold for both.
TEST(FileNameRule, NamesAreOneWhenEachLetterIsTheSameUpToCaseAsWindowsComparesThem) {
  struct Case {
    const char* label;
    std::wstring a, b;
    bool same;
  } cases[] = {
      {"ASCII", L"Shop.LIC", L"shop.lic", true},
      {"Russian, Ё included", L"ЁЛКА_Я.lic", L"ёлка_я.LIC", true},
      {"Ukrainian Ї Є І Ґ", L"Їжак.Єнот.Ірис.Ґанок", L"їжак.єнот.ірис.ґанок", true},
      {"Belarusian and Serbian Ў Ђ Џ", L"Ўсход.Ђак.Џеп", L"ўсход.ђак.џеп", true},
      {"Kazakh Ә Ғ Қ Ң Ө Ұ Ү Һ", L"ӘҒҚҢӨҰҮҺ", L"әғқңөұүһ", true},
      {"Greek with tonos", L"ΣΟΦΊΑ.ΏΣ", L"σοφία.ώσ", true},
      {"accented Latin of Latin-1 and Extended-A", L"ÉÀÇÑØÞŸ.ŁŐŽĞŞ", L"éàçñøþÿ.łőžğş", true},
      {"Vietnamese of Latin Extended Additional", L"ẠẢẤỲ", L"ạảấỳ", true},
      {"fullwidth Latin", L"ＡＢＣ", L"ａｂｃ", true},
      {"polytonic Greek", L"ἀθῆναι.lic", L"Ἀθῆναι.lic", true},
      {"Georgian Mkhedruli and Mtavruli", L"ანი", L"ᲐᲜᲘ", true},
      {"Georgian Nuskhuri and Asomtavruli", L"ⴀⴁ", L"ႠႡ", true},
      {"Cherokee small letters", L"ꭰꭱ.lic", L"ᎠᎡ.lic", true},
      {"Latin a is no Cyrillic а", L"a.lic", L"а.lic", false},
      {"ß is not expanded to SS", L"straße", L"STRASSE", false},
      {"dotted capital İ is no i", L"İ", L"i", false},
      {"different letters", L"їжак", L"іжак", false},
      {"a longer name", L"shop.lic", L"shop.lic.", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(SameFileName(c.a, c.b), c.same);
    // Folding the case of one argument only could pass one way round and fail the other.
    EXPECT_EQ(SameFileName(c.b, c.a), c.same) << "either way round";
  }
}
