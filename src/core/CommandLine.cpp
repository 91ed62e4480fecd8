#include "CommandLine.h"

#include "Text.h"

namespace orv {
namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// The program name knows no escapes: a quote only opens or closes.
std::size_t SkipProgramName(std::wstring_view line) {
  std::size_t i = 0;
  bool quoted = false;
  for (; i < line.size(); ++i) {
    if (line[i] == L'"') quoted = !quoted;
    else if (!quoted && IsBlank(line[i])) break;
  }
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
        argument.append(backslashes / 2, L'\\');
        if (backslashes % 2) argument += L'"';
        else if (quoted && i + 1 < line.size() && line[i + 1] == L'"') argument += L'"', ++i;
        else quoted = !quoted;
        ++i;
      } else {
        argument.append(backslashes, L'\\');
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
  for (std::size_t i = first; i < arguments.size(); ++i)
    if (!arguments[i].empty()) request.paths.push_back(arguments[i]);
  return request;
}

}  // namespace orv
