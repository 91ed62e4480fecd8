/*
 * Builds the tools' command lines and filters the environment block they run with. The ring
 * commands all begin with RingPrefix, and the paths go through QuoteArgument; the overloads
 * without a licence folder pass the working folder in its place.
 */
#include "Commands.h"

#include <algorithm>
#include <cwctype>

namespace orv {
namespace {

bool SameName(std::wstring_view a, std::wstring_view b) {
  // The sizes are compared first because std::equal is given no end for the second name and would
  // read past a shorter one.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
           return std::towupper(x) == std::towupper(y);
         });
}

bool IsJavaOptions(std::wstring_view entry) {
  // The first "=" after the start: entries such as "=C:=C:\x" name the drives' folders.
  const size_t equals = entry.find(L'=', 1);
  // An entry without "=" is compared whole, since substr takes npos as everything to the end.
  const std::wstring_view name = entry.substr(0, equals);
  return SameName(name, L"JAVA_TOOL_OPTIONS") || SameName(name, L"_JAVA_OPTIONS");
}

}  // namespace

std::wstring QuoteArgument(std::wstring_view argument) {
  // An empty argument left bare would vanish and shift every later one.
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring_view::npos)
    return std::wstring(argument);
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    // A run of backslashes is held back until the next character shows how to write it: x\"y has
    // one before a quote, so 1 * 2 + 1 = 3 are written and the result is "x\\\"y".
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are literal unless a quote follows them.
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  quoted += L'"';
  return quoted;
}

std::wstring RingPrefix(std::wstring_view workingFolder) {
  const std::wstring wf(workingFolder);
  // The prefix ends with a blank, so callers append their subcommand directly. The -D option is
  // quoted together with its path, to stay one argument when the folder holds a blank.
  return QuoteArgument(wf + L"java\\bin\\java.exe") + L" " +
         QuoteArgument(L"-De1c.ring.location=" + wf + L"ring") + L" -cp " +
         QuoteArgument(wf + L"ring\\lib\\boot\\*") + L" com.e1c.ring.cli.boot.RingBootstrap ";
}

std::wstring LicenseListCommand(std::wstring_view workingFolder) {
  return LicenseListCommand(workingFolder, workingFolder);
}

std::wstring LicenseInfoCommand(std::wstring_view workingFolder, std::wstring_view licenseName) {
  return LicenseInfoCommand(workingFolder, workingFolder, licenseName);
}

std::wstring LicenseListCommand(std::wstring_view workingFolder, std::wstring_view licenceFolder) {
  return RingPrefix(workingFolder) + L"license list --path " + QuoteArgument(licenceFolder) +
         L" --send-statistics false";
}

std::wstring LicenseInfoCommand(std::wstring_view workingFolder, std::wstring_view licenceFolder,
                                std::wstring_view licenseName) {
  return RingPrefix(workingFolder) + L"license info --name " + QuoteArgument(licenseName) + L" --path " +
         QuoteArgument(licenceFolder) + L" --send-statistics false";
}

std::wstring RingVersionCommand(std::wstring_view workingFolder) {
  return RingPrefix(workingFolder) + L"--version";
}

std::wstring RingHelpCommand(std::wstring_view workingFolder) { return RingPrefix(workingFolder) + L"help"; }

std::wstring JavaVersionCommand(std::wstring_view workingFolder) {
  return QuoteArgument(std::wstring(workingFolder) + L"java\\bin\\java.exe") + L" -version";
}

std::wstring ToolEnvironment(std::wstring_view block) {
  std::wstring kept;
  // An empty entry marks the end of the block, so the scan stops at the second of two zeros in a
  // row.
  for (size_t at = 0; at < block.size() && block[at] != L'\0';) {
    // When no zero follows the last entry, find gives npos and the block's size becomes the end.
    const size_t end = std::min(block.find(L'\0', at), block.size());
    const std::wstring_view entry = block.substr(at, end - at);
    if (!IsJavaOptions(entry)) (kept += entry) += L'\0';
    at = end + 1;
  }
  // This zero ends the block: A=1 and _java_options=x come out as A=1, its own zero and this one.
  kept += L'\0';
  return kept;
}

}  // namespace orv
