#include <gtest/gtest.h>

#include "core/Commands.h"

using namespace orv;

TEST(ArgumentQuoting, MicrosoftRuntimeRule) {
  struct Case {
    const char* label;
    std::wstring in, out;
  } cases[] = {
      {"plain stays", L"8100123456-123", L"8100123456-123"},
      {"empty is quoted, or it would vanish", L"", L"\"\""},
      {"backslashes alone stay", L"C:\\a\\b\\", L"C:\\a\\b\\"},
      {"blank", L"a b", L"\"a b\""},
      {"tab", L"a\tb", L"\"a\tb\""},
      {"quote", L"a\"b", L"\"a\\\"b\""},
      {"backslashes before a quote doubled", L"a\\\\\"b", L"\"a\\\\\\\\\\\"b\""},
      {"trailing backslash doubled", L"C:\\a b\\", L"\"C:\\a b\\\\\""},
      {"inner backslashes literal", L"C:\\a b\\c", L"\"C:\\a b\\c\""},
      {"only a quote", L"\"", L"\"\\\"\""},
      {"shell characters are not special", L"%x% ^&|", L"\"%x% ^&|\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(QuoteArgument(c.in), c.out);
  }
}

TEST(RingCommands, WithoutBlanksTheLinesAreTheDocumentedOnes) {
  const std::wstring wf = L"C:\\Temp\\tmp-1voro\\";
  const std::wstring prefix =
      L"C:\\Temp\\tmp-1voro\\java\\bin\\java.exe -De1c.ring.location=C:\\Temp\\tmp-1voro\\ring"
      L" -cp C:\\Temp\\tmp-1voro\\ring\\lib\\boot\\* com.e1c.ring.cli.boot.RingBootstrap ";
  EXPECT_EQ(RingPrefix(wf), prefix);
  EXPECT_EQ(LicenseListCommand(wf),
            prefix + L"license list --path C:\\Temp\\tmp-1voro\\ --send-statistics false");
  EXPECT_EQ(LicenseInfoCommand(wf, L"123-456"),
            prefix + L"license info --name 123-456 --path C:\\Temp\\tmp-1voro\\ --send-statistics false");
  EXPECT_EQ(RingVersionCommand(wf), prefix + L"--version");
  EXPECT_EQ(RingHelpCommand(wf), prefix + L"help");
  EXPECT_EQ(JavaVersionCommand(wf), L"C:\\Temp\\tmp-1voro\\java\\bin\\java.exe -version");
}

TEST(RingCommands, PathsWithBlanksAndOddNamesAreQuoted) {
  const std::wstring wf = L"C:\\Users\\Иван Петров\\Temp\\\\tmp-1voro\\";
  EXPECT_EQ(LicenseInfoCommand(wf, L"my \"lic\""),
            L"\"C:\\Users\\Иван Петров\\Temp\\\\tmp-1voro\\java\\bin\\java.exe\""
            L" \"-De1c.ring.location=C:\\Users\\Иван Петров\\Temp\\\\tmp-1voro\\ring\""
            L" -cp \"C:\\Users\\Иван Петров\\Temp\\\\tmp-1voro\\ring\\lib\\boot\\*\""
            L" com.e1c.ring.cli.boot.RingBootstrap license info --name \"my \\\"lic\\\"\""
            L" --path \"C:\\Users\\Иван Петров\\Temp\\\\tmp-1voro\\\\\" --send-statistics false");
  EXPECT_EQ(JavaVersionCommand(L"C:\\a b\\"), L"\"C:\\a b\\java\\bin\\java.exe\" -version");
}
