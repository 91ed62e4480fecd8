#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// The arguments of a command line split as Windows programs split them: the program name
// ends at its closing quote or first blank; after it, blanks separate arguments outside
// quotes, 2n backslashes before a quote give n and the quote toggles quoting, 2n+1 give n and
// a literal quote, "" inside quotes is a literal quote. The program name is not returned.
std::vector<std::wstring> CommandLineArguments(std::wstring_view commandLine);

// What a start asks for: files to open in the window, or a report without it.
struct StartRequest {
  bool report = false;             // "/report" first, in any case
  std::vector<std::wstring> paths; // empty arguments left out
};
StartRequest ParseStartRequest(const std::vector<std::wstring>& arguments);

}  // namespace orv
