// The start arguments are split by our own rule; the system's split of the same lines is the
// judge.
#include <windows.h>

#include <shellapi.h>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/CommandLine.h"

using namespace orv;

namespace {

// The program name comes first in each line below because CommandLineToArgvW splits the first word
// by a simpler quoting rule than the rest, so the arguments start at index 1.
std::vector<std::wstring> SystemSplit(const std::wstring& line) {
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(line.c_str(), &count);
  std::vector<std::wstring> arguments;
  for (int i = 1; i < count; ++i) arguments.emplace_back(argv[i]);  // without the program name
  LocalFree(argv);
  return arguments;
}

}  // namespace

TEST(StartArguments, SplitAsTheSystemSplitsThem) {
  // No expected lists are written out, so a new line needs only its text. Example: in `a\\\"b
  // c\\d` the three backslashes before the quote give one backslash and a plain quote, so the
  // arguments are `a\"b` and `c\\d`; backslashes not followed by a quote stay as they are.
  const wchar_t* lines[] = {
      L"\"C:\\Program Files\\Orvandel\\Orvandel.exe\" \"C:\\Лицензии клиента\\shop 1.lic\" D:\\a.lic",
      L"C:\\Orvandel.exe  ..\\Licences\\shop.lic\t.\\b.lic",
      L"\"C:\\Pro\"g\\Orvandel.exe x",
      L"o.exe C:\\My\" \"Licences\\a.lic",
      L"o.exe C:\\\"My Licences\"",
      L"o.exe \"C:\\dir\\\\\" next",
      L"o.exe a\\\\\\\"b c\\\\d",
      L"o.exe \\\\srv\\share\\a.lic \"\\\\srv\\share\\b c.lic\"",
      L"o.exe \"\" x",
      L"o.exe \"\"\"a\"\"\" \"x\"\"\"\"y\"",
      L"o.exe \"a \"\"b\"\" c\" d",
      L"o.exe \"unclosed quote",
      L"o.exe /report \"C:\\Lic\"",
  };
  for (const wchar_t* line : lines) {
    SCOPED_TRACE(test::Utf8(line));
    EXPECT_EQ(CommandLineArguments(line), SystemSplit(line));
  }
}
