/*
 * Tests the two steps from a raw command line to a start request: CommandLineArguments splits the
 * line and leaves out the program name, then ParseStartRequest reads the mode, the registration
 * and the paths from the resulting list. Each test runs a table of cases through one of these
 * steps.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/CommandLine.h"

using namespace orv;

namespace {

// For trace messages only: SCOPED_TRACE gets narrow text, so a character outside ASCII shows as
// "?". The comparisons use the wide strings.
std::string Narrow(const std::wstring& w) {
  std::string s;
  for (wchar_t c : w) s += c < 0x80 ? static_cast<char>(c) : '?';
  return s;
}

using Paths = std::vector<std::wstring>;

}  // namespace

// In the line with "a ""b"" c", the first doubled quote yields a quote and ends quoting, so b
// follows unquoted. The next two quotes open and close an empty stretch, and the blank after them
// ends the argument as a "b. The last quote opens a stretch that runs empty to the end of the
// line, leaving c.
TEST(CommandLine, SplitAsWindowsProgramsDo) {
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

// Empty arguments are left out of the paths, and "/report" anywhere but first is kept as an
// ordinary path.
TEST(CommandLine, ReportModeOnlyByItsFirstArgument) {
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

// The first place holds one switch, so "/report" there turns a following "/unregister" into no
// registration at all. The whole word must match: "/registerx" is none either.
TEST(CommandLine, RegistrationOnlyByItsFirstArgumentInAnyCase) {
  using R = StartRequest::Registration;
  struct Case {
    std::vector<std::wstring> arguments;
    R registration;
  } cases[] = {
      {{L"/register"}, R::Register},
      {{L"/UnRegister"}, R::Unregister},
      {{L"/register", L"C:\\a.lic"}, R::Register},
      {{L"C:\\a.lic", L"/register"}, R::None},
      {{L"/report", L"/unregister"}, R::None},
      {{L"/registerx"}, R::None},
  };
  for (const auto& c : cases) {
    // Reads the first argument, so every case here needs at least one.
    SCOPED_TRACE(Narrow(c.arguments[0]));
    EXPECT_EQ(ParseStartRequest(c.arguments).registration, c.registration);
  }
}
