/*
 * Splits a raw command line into arguments and turns those into a start request. One index moves
 * left to right through the line, past the program name first and then through one argument per
 * turn of the outer loop.
 */
#include "CommandLine.h"

#include "Text.h"
#include "Usage.h"

namespace orv {
namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// The program name knows no escapes: quoted, it ends at the next quote, else at a blank.
std::size_t SkipProgramName(std::wstring_view line) {
  if (!line.empty() && line[0] == L'"') {
    const std::size_t close = line.find(L'"', 1);
    // Without a closing quote the whole line is the program name and no arguments follow.
    return close == std::wstring_view::npos ? line.size() : close + 1;
  }
  std::size_t i = 0;
  while (i < line.size() && !IsBlank(line[i])) ++i;
  return i;
}

}  // namespace

std::vector<std::wstring> CommandLineArguments(std::wstring_view line) {
  std::vector<std::wstring> arguments;
  std::size_t i = SkipProgramName(line);
  while (true) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i >= line.size()) break;
    std::wstring argument;
    bool quoted = false;
    while (i < line.size() && (quoted || !IsBlank(line[i]))) {
      std::size_t backslashes = 0;
      while (i < line.size() && line[i] == L'\\') ++backslashes, ++i;
      if (i < line.size() && line[i] == L'"') {
        // Three backslashes and a quote give 3 / 2 = 1 backslash, and the odd one left makes the
        // quote literal.
        argument.append(backslashes / 2, L'\\');
        if (backslashes % 2) {
          argument += L'"';
          ++i;
          continue;
        }
        // A run of quotes: each opens or closes, the third in a row is a literal one.
        int count = quoted ? 1 : 0;
        // The count starts at 1 inside quotes, so there a second quote in the run is already the
        // third: "a""b c" gives a"b and then c, as the literal quote also ended the quoting.
        for (; i < line.size() && line[i] == L'"'; ++i)
          if (++count == 3) argument += L'"', count = 0;
        quoted = count == 1;
      } else {
        argument.append(backslashes, L'\\');
        // An unquoted blank is left in place, so that the loop above ends the argument on it.
        if (i < line.size() && (quoted || !IsBlank(line[i]))) argument += line[i++];
      }
    }
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

StartRequest ParseStartRequest(const std::vector<std::wstring>& arguments) {
  StartRequest request;
  std::size_t first = 0;
  if (!arguments.empty() && EqualsIgnoringCase(arguments[0], L"/report")) {
    request.report = true;
    first = 1;
  }
  request.usage = AsksForUsage(arguments);
  if (!arguments.empty() && EqualsIgnoringCase(arguments[0], L"/register"))
    request.registration = StartRequest::Registration::Register;
  if (!arguments.empty() && EqualsIgnoringCase(arguments[0], L"/unregister"))
    request.registration = StartRequest::Registration::Unregister;
  for (std::size_t i = first; i < arguments.size(); ++i)
    if (!arguments[i].empty()) request.paths.push_back(arguments[i]);
  // Only a report has its options split off; for a window start "/csv" stays among the paths.
  if (request.report) {
    ReportOptions options = SplitReportOptions(request.paths);
    request.paths = std::move(options.paths);
    request.csv = std::move(options.csv);
    request.csvWithoutFile = options.csvWithoutFile;
  }
  return request;
}

}  // namespace orv
