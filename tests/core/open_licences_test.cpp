/*
 * Follows licence paths from the command line to the final summary. CommandLineArguments splits
 * the raw line, ParseStartRequest tells report mode from paths, EncodeHandOver and DecodeHandOver
 * carry paths between two starts, and LicenceFilesInOrder picks the files of a folder.
 * RunOverviewText then gives one line for each licence. The tests share no state and pass each
 * step its own input, so a failure points at one step.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/CommandLine.h"
#include "core/HandOver.h"
#include "core/LicenceBatch.h"
#include "core/RunOverview.h"

using namespace orv;

namespace {

// For trace output only: characters outside ASCII show as question marks.
std::string Narrow(const std::wstring& w) {
  std::string s;
  for (wchar_t c : w) s += c < 0x80 ? static_cast<char>(c) : '?';
  return s;
}

using Paths = std::vector<std::wstring>;

}  // namespace

TEST(CommandLine, SplitAsWindowsProgramsDo) {
  // The program name follows its own rule and is not returned. In the arguments a quote opens or
  // closes quoting, and a doubled quote inside quoting gives one quote and ends it. So """a"""
  // opens, yields a quote, takes a outside quoting, opens again and yields the second quote, which
  // gives "a" with its quotes.
  struct Case {
    std::wstring line;
    Paths arguments;
  } cases[] = {
      {L"Orvandel.exe", {}},
      {L"\"C:\\Program Files\\Orvandel.exe\"", {}},
      {L"\"C:\\Program Files\\Orvandel.exe\" C:\\a.lic", {L"C:\\a.lic"}},
      {L"C:\\Prog\\Orvandel.exe   C:\\a.lic\t  C:\\b.lic  ", {L"C:\\a.lic", L"C:\\b.lic"}},
      {L"\"C:\\Pro\"g\\Orv.exe x", {L"g\\Orv.exe", L"x"}},  // a quoted name ends at its closing quote
      {L"o.exe \"C:\\My Licences\\shop 1.lic\"", {L"C:\\My Licences\\shop 1.lic"}},
      {L"o.exe C:\\My\" \"Licences\\a.lic", {L"C:\\My Licences\\a.lic"}},  // quotes mid-argument
      {L"o.exe C:\\\"My Licences\"", {L"C:\"My", L"Licences"}},            // one backslash escapes a quote
      {L"o.exe \"C:\\Лицензии\\Ромашка.lic\"", {L"C:\\Лицензии\\Ромашка.lic"}},
      {L"o.exe \\\\srv\\share\\a.lic", {L"\\\\srv\\share\\a.lic"}},  // backslashes not before a quote stay
      {L"o.exe \"C:\\dir\\\\\" next", {L"C:\\dir\\", L"next"}},      // 2n before a quote give n
      {L"o.exe a\\\"b", {L"a\"b"}},                                  // 2n+1 give n and a quote
      {L"o.exe \"a \"\"b\"\" c\"", {L"a \"b", L"c"}},  // "" inside quotes: a quote, quoting ends
      {L"o.exe \"\"\"a\"\"\"", {L"\"a\""}},
      {L"o.exe \"\" x", {L"", L"x"}},
      {L"o.exe \"unclosed quote", {L"unclosed quote"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.line));
    EXPECT_EQ(CommandLineArguments(c.line), c.arguments);
  }
}

TEST(CommandLine, ReportModeOnlyByItsFirstArgument) {
  // Empty arguments are dropped from the paths. /report counts in any case but only in first
  // place; later it stays in the list like a path.
  struct Case {
    Paths arguments;
    bool report;
    Paths paths;
  } cases[] = {
      {{}, false, {}},
      {{L"a.lic", L"", L"b"}, false, {L"a.lic", L"b"}},
      {{L"/report", L"C:\\Lic"}, true, {L"C:\\Lic"}},
      {{L"/REPORT"}, true, {}},
      {{L"a.lic", L"/report"}, false, {L"a.lic", L"/report"}},
  };
  for (const auto& c : cases) {
    const StartRequest request = ParseStartRequest(c.arguments);
    EXPECT_EQ(request.report, c.report);
    EXPECT_EQ(request.paths, c.paths);
  }
}

TEST(LicenceBatch, AFolderGivesItsLicenceFilesInNameOrderIgnoringCase) {
  // Three names test the suffix: c.lice goes on after it, lic has no dot, and А.LIC has it in
  // capitals.
  const Paths inFolder = {L"b.lic", L"notes.txt", L"А.LIC", L"A.lic",  L"c.lice", L"a.lic",
                          L"lic",   L"ё.lic",     L"Я.lic", L"10.lic", L"9.lic"};
  // Case is ignored as if by lower-casing: small ё has a code after я and so comes last, whereas
  // capital Ё would come before А.
  EXPECT_EQ(LicenceFilesInOrder(inFolder),
            (Paths{L"10.lic", L"9.lic", L"A.lic", L"a.lic", L"b.lic", L"А.LIC", L"Я.lic", L"ё.lic"}))
      << "only names ending in .lic, ordered by name ignoring Latin and Cyrillic case";
}

TEST(LicenceBatch, OverviewHasALinePerLicence) {
  std::vector<OverviewEntry> entries(3);
  entries[0].path = L"C:\\L\\shop.lic";
  entries[0].decoded = LicenseName{L"123456789012345", L"8100123456"};
  entries[1].path = L"C:\\L\\broken.lic";
  // entries[1] keeps decoded unset and so gets the line for a licence that was not decoded. An
  // empty PIN in a decoded entry is different: its line keeps the label with nothing after it.
  entries[2].path = L"C:\\L\\short.lic";
  entries[2].decoded = LicenseName{L"", L"77"};
  // The heading counts all entries, the failed one included. Folders are left off the names, and
  // the 15 digits of the PIN are split into groups of three.
  EXPECT_EQ(RunOverviewText(entries, {}),
            L"\r\nИтог по файлам лицензий (3):\r\n"
            L"   shop.lic - PIN-код 123-456-789-012-345, регистрационный номер 8100123456\r\n"
            L"   broken.lic - не декодирован\r\n"
            L"   short.lic - PIN-код , регистрационный номер 77");
}

TEST(HandOver, WhatASecondStartSendsComesBackWhole) {
  const Paths paths = {L"C:\\Лицензии\\Ромашка (копия).lic", L"\\\\srv\\share\\a.lic", L"D:\\"};
  const std::vector<unsigned char> bytes = EncodeHandOver(paths);
  EXPECT_EQ(DecodeHandOver(kHandOverTag, bytes.data(), bytes.size()), std::optional<Paths>(paths));
}

TEST(HandOver, AMalformedMessageIsRefusedWhole) {
  // The cases are made by damaging this one message: its size is even, so one byte less is odd,
  // and two bytes less take away the end mark of the path.
  const std::vector<unsigned char> good = EncodeHandOver({L"C:\\a.lic"});
  struct Case {
    const char* what;
    std::uintptr_t tag;
    std::vector<unsigned char> bytes;
  } cases[] = {
      {"another tag", kHandOverTag + 1, good},
      {"no data", kHandOverTag, {}},
      {"an odd size", kHandOverTag, std::vector<unsigned char>(good.begin(), good.end() - 1)},
      {"the last path not ended", kHandOverTag, std::vector<unsigned char>(good.begin(), good.end() - 2)},
      {"more than the limit", kHandOverTag, EncodeHandOver(Paths(kMaxHandOverBytes / 20 + 1, L"C:\\licence.lic"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DecodeHandOver(c.tag, c.bytes.data(), c.bytes.size()), std::nullopt);
  }
  // Four bytes are claimed at a null pointer, so the pointer has to be checked as well as the
  // size.
  EXPECT_EQ(DecodeHandOver(kHandOverTag, nullptr, 4), std::nullopt);
}

TEST(HandOver, AWellFormedMessageKeepsEveryPathAndOnlyPlainFullPathsPassTheCheck) {
  struct Case {
    const char* what;
    std::wstring path;
    bool plain;
  } cases[] = {
      {"a drive path", L"C:\\Лицензии\\a.lic", true},
      {"a share", L"\\\\srv\\share\\a.lic", true},
      {"an empty path", L"", false},
      {"a relative path", L"a.lic", false},
      {"a drive-relative path", L"C:a.lic", false},
      {"a rooted path without drive", L"\\a.lic", false},
      {"a device path", L"\\\\.\\PhysicalDrive0", false},
      {"a pipe", L"\\\\.\\pipe\\x", false},
      {"a long-path prefix", L"\\\\?\\C:\\a.lic", false},
      {"a wildcard", L"C:\\*.lic", false},
      {"a stream", L"C:\\a.lic:hidden", false},
      {"a control character", L"C:\\a\nb.lic", false},
      {"a path beyond the longest", L"C:\\" + std::wstring(kMaxPathLength, L'a'), false},
  };
  // Decoding and judging are kept apart: each message must come back complete even when
  // IsPlainFullPath turns down its second path, so that whoever receives it can still open the
  // good one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Paths sent = {L"D:\\good.lic", c.path};
    const std::vector<unsigned char> bytes = EncodeHandOver(sent);
    EXPECT_EQ(DecodeHandOver(kHandOverTag, bytes.data(), bytes.size()), std::optional<Paths>(sent))
        << "one bad path does not refuse the others";
    EXPECT_EQ(IsPlainFullPath(c.path), c.plain);
  }
}

TEST(LicenceBatch, ARefusedPathIsShownWithoutItsControlCharacters) {
  // The text before the path is five characters long, so the path starts at index 5. The line feed
  // has to become a question mark, or it would break the shown path in two.
  EXPECT_EQ(RefusedPathText(L"C:\\a\nb").find(L"C:\\a?b"), 5u);
}
