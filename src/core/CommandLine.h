#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// The arguments of a command line split as the system splits them. The program name ends at
// its closing quote, or at the first blank when it does not begin with one, and is not
// returned. After it, blanks outside quotes separate arguments; 2n backslashes before a quote
// give n and the quote opens or closes quoting, 2n+1 give n and a literal quote; "" inside
// quotes gives a literal quote and ends the quoting.
std::vector<std::wstring> CommandLineArguments(std::wstring_view commandLine);

// What a start asks for: files to open in the window, or a report without it.
struct StartRequest {
  bool report = false;  // "/report" first, in any case
  // "/register" or "/unregister" first, in any case: Explorer's verbs for the current user
  // written or removed, and nothing else.
  enum class Registration { None, Register, Unregister } registration = Registration::None;
  bool usage = false;               // "/?" first: the usage text and nothing else
  std::vector<std::wstring> paths;  // empty arguments left out
  // A report's "/csv FILE" (taken out of its paths), or "/csv" with no file after it.
  std::optional<std::wstring> csv;
  bool csvWithoutFile = false;
};
StartRequest ParseStartRequest(const std::vector<std::wstring>& arguments);

}  // namespace orv
