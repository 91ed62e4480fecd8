#include "Commands.h"

namespace orv {

std::wstring QuoteArgument(std::wstring_view argument) {
  // An empty argument left bare would vanish and shift every later one.
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring_view::npos)
    return std::wstring(argument);
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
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
  return QuoteArgument(wf + L"java\\bin\\java.exe") + L" " +
         QuoteArgument(L"-De1c.ring.location=" + wf + L"ring") + L" -cp " +
         QuoteArgument(wf + L"ring\\lib\\boot\\*") + L" com.e1c.ring.cli.boot.RingBootstrap ";
}

std::wstring LicenseListCommand(std::wstring_view workingFolder) {
  return RingPrefix(workingFolder) + L"license list --path " + QuoteArgument(workingFolder) +
         L" --send-statistics false";
}

std::wstring LicenseInfoCommand(std::wstring_view workingFolder, std::wstring_view licenseName) {
  return RingPrefix(workingFolder) + L"license info --name " + QuoteArgument(licenseName) +
         L" --path " + QuoteArgument(workingFolder) + L" --send-statistics false";
}

std::wstring RingVersionCommand(std::wstring_view workingFolder) {
  return RingPrefix(workingFolder) + L"--version";
}

std::wstring RingHelpCommand(std::wstring_view workingFolder) {
  return RingPrefix(workingFolder) + L"help";
}

std::wstring JavaVersionCommand(std::wstring_view workingFolder) {
  return QuoteArgument(std::wstring(workingFolder) + L"java\\bin\\java.exe") + L" -version";
}

}  // namespace orv
