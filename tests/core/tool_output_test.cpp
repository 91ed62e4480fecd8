/*
 * Checks how facts are picked out of the text that the external tools print: errors, licence
 * names, versions and registration information. Each function takes the whole output as one string
 * and finds its part by fixed marks such as a parenthesis, a quote, a colon or an error word.
 * Where the mark is missing the version and name functions give an empty string, not an error, so
 * callers have to check for that.
 */
#include <gtest/gtest.h>

#include "core/ToolOutput.h"

using namespace orv;

TEST(ListOutput, ErrorWordAnywhereAndCaseSensitive) {
  EXPECT_TRUE(ReportsDecodingError(L"Ошибка чтения"));
  EXPECT_TRUE(ReportsDecodingError(L"123-456 (x) Ошибка"));
  EXPECT_TRUE(ReportsDecodingError(L"Ошибка (before paren)"));
  EXPECT_FALSE(ReportsDecodingError(L"ошибка в нижнем регистре"));
  EXPECT_FALSE(ReportsDecodingError(L""));
}

// Without a parenthesis there is no name at all, even if the text looks like one. The name is then
// cut at its first dash: "1-2-3" gives PIN "1" and number "2-3". A name without a dash is all
// number, with an empty PIN.
TEST(ListOutput, LicenceNameIsTheTrimmedTextBeforeTheFirstParen) {
  struct Case {
    const char* label;
    std::wstring out, name, pin, reg;
  } cases[] = {
      {"ordinary", L"123456789012345-8100123456 (shop.lic)\r\n", L"123456789012345-8100123456",
       L"123456789012345", L"8100123456"},
      {"leading blanks and breaks", L"\r\n \t 111-222 (a) (b)", L"111-222", L"111", L"222"},
      {"empty output", L"", L"", L"", L""},
      {"no paren", L"111-222", L"", L"", L""},
      {"starts with paren", L"(111-222)", L"", L"", L""},
      {"no dash", L"8100123456 (x)", L"8100123456", L"", L"8100123456"},
      {"dash last", L"123- (x)", L"123-", L"123", L""},
      {"second dash belongs to the number", L"1-2-3 (x)", L"1-2-3", L"1", L"2-3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(LicenseNameFrom(c.out), c.name);
    // Splits the expected name, not the one just extracted, so a fault in the first step does not
    // hide or cause one in the second.
    const auto split = SplitLicenseName(c.name);
    EXPECT_EQ(split.pin, c.pin);
    EXPECT_EQ(split.registrationNumber, c.reg);
  }
}

// Groups are counted from the left, so a short group comes last and no dash is left at the end:
// seven digits give 123-456-7.
TEST(PinGrouping, GroupsOfThreeFromTheLeft) {
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"", L""},
      {L"1", L"1"},
      {L"12", L"12"},
      {L"123", L"123"},
      {L"1234", L"123-4"},
      {L"123456", L"123-456"},
      {L"1234567", L"123-456-7"},
      {L"123456789012345", L"123-456-789-012-345"},
  };
  for (const auto& [pin, grouped] : cases) EXPECT_EQ(GroupPin(pin), grouped) << "PIN of " << pin.size();
}

TEST(VersionOutput, JavaVersionBetweenTheFirstTwoQuotes) {
  EXPECT_EQ(JavaVersionFrom(
                L"java version \"1.8.0_212\"\r\nJava(TM) SE Runtime Environment (build 1.8.0_212-b10)\r\n"),
            L"1.8.0_212");
  EXPECT_EQ(JavaVersionFrom(L"openjdk version \"17.0.2\" 2022-01-18"), L"17.0.2");
  // An opening quote without a closing one gives nothing, not the rest of the text.
  EXPECT_EQ(JavaVersionFrom(L"a \"one quote only"), L"");
  EXPECT_EQ(JavaVersionFrom(L"no quotes"), L"");
  EXPECT_EQ(JavaVersionFrom(L""), L"");
  EXPECT_EQ(JavaVersionFrom(L"\"\""), L"");
}

TEST(VersionOutput, RingVersionTrimmedWithInnerBreaksKept) {
  EXPECT_EQ(RingVersionFrom(L"  0.17.0-1\r\n"), L"0.17.0-1");
  // When the tool prints an error in place of a version, all its lines come through.
  EXPECT_EQ(RingVersionFrom(L"\r\nerror one\r\nerror two\r\n "), L"error one\r\nerror two");
  EXPECT_EQ(RingVersionFrom(L" \r\n\r\n "), L"");
}

// The version runs from the mark to the next colon. "license@" is looked for first, then any "@",
// and the start of the text is used last. Once "license@" is found there is no falling back:
// without a colon after it the result is empty, even if a colon stands earlier.
TEST(VersionOutput, ToolsVersionByLicenseAtThenAtThenStart) {
  struct Case {
    const char* label;
    std::wstring help, version;
  } cases[] = {
      {"license@ then colon", L"Modules:\r\n  license@0.12.0-3: Licence tools\r\n", L"0.12.0-3"},
      {"license@ twice: the first counts", L"x license@1.0: a license@2.0: b", L"1.0"},
      {"license@ without a colon after it", L"see: license@0.12.0-3", L""},
      {"an @ but no license@", L"mail me: a@b.c: x", L"b.c"},
      {"@ before license@ does not count first", L"me@x: license@0.12: y", L"0.12"},
      {"neither: up to the first colon", L"Usage: ring", L"Usage"},
      {"neither and no colon", L"nothing here", L""},
      {"empty", L"", L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(ToolsVersionFrom(c.help), c.version);
  }
}

// The error word counts wherever it stands, so output that begins properly and then fails is no
// information either. Output of blanks and breaks alone is treated as empty.
TEST(InfoOutput, RegistrationInfoOnlyWithSomethingSaidAndNoErrorWord) {
  struct Case {
    const char* label;
    std::wstring output;
    bool gives;
  } cases[] = {
      {"the information", L"Регистрационная информация лицензии 1-2:\r\n  Owner: x\r\n", true},
      {"nothing", L"", false},
      {"blanks and line breaks only", L" \r\n\t\r\n", false},
      {"the error word", L"Ошибка: лицензия 12?34-5 не найдена\r\n", false},
      {"the error word after some text", L"Регистрационная информация\r\nОшибка чтения\r\n", false},
      {"the word in lower case is no error", L"ошибка в адресе исправлена\r\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(GivesRegistrationInfo(c.output), c.gives);
  }
}
