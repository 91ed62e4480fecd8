/*
 * Checks the texts with which the tools are started: the quoting of a single argument, the
 * complete java and ring command lines built with it, and the environment block with the Java
 * option variables taken out. The command lines are compared as whole strings, so a change in the
 * order of options, in spacing or in quoting fails a test.
 */
#include <gtest/gtest.h>

#include "core/Commands.h"

using namespace orv;

// Quotes are added only for an empty argument or one with a blank, a tab or a quote. Backslashes
// are doubled only where a quote follows, including the closing one. Two backslashes and a quote
// therefore become five backslashes and a quote: four for the pair, one to escape the quote.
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

// The working folder comes with its trailing backslash, and the subfolders are appended directly
// to it. With one folder given, --path names the working folder itself.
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
  // A worker of a run of several: only --path names its own folder.
  EXPECT_EQ(LicenseListCommand(wf, wf + L"w2\\"),
            prefix + L"license list --path C:\\Temp\\tmp-1voro\\w2\\ --send-statistics false");
  EXPECT_EQ(LicenseInfoCommand(wf, wf + L"w2\\", L"123-456"),
            prefix + L"license info --name 123-456 --path C:\\Temp\\tmp-1voro\\w2\\ --send-statistics false");
  EXPECT_EQ(RingVersionCommand(wf), prefix + L"--version");
  EXPECT_EQ(RingHelpCommand(wf), prefix + L"help");
  // Asks java itself, so the ring prefix is absent.
  EXPECT_EQ(JavaVersionCommand(wf), L"C:\\Temp\\tmp-1voro\\java\\bin\\java.exe -version");
}

// Each argument is quoted as a whole and only if it needs it: the -D option has its key inside the
// quotes, while -cp stays bare. The doubled backslash inside the folder passes unchanged, but the
// one at the end of --path is doubled, or it would escape the closing quote.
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

// A block is a run of NUL-terminated entries closed by one more NUL. The s suffix keeps the
// embedded NULs, at the first of which a plain literal would be cut off. Names are compared whole
// and without regard to case, and when the last entry goes, a single NUL remains.
TEST(ToolEnvironment, OnlyTheJavaOptionVariablesAreRemoved) {
  using namespace std::string_literals;
  struct Case {
    const char* label;
    std::wstring in, out;
  } cases[] = {
      {"both removed, the rest kept in order",
       L"A=1\0JAVA_TOOL_OPTIONS=-Dx\0B=2\0_JAVA_OPTIONS=-Xmx1m\0C=3\0\0"s, L"A=1\0B=2\0C=3\0\0"s},
      {"names in any case", L"java_tool_options=x\0_Java_Options=y\0K=v\0\0"s, L"K=v\0\0"s},
      {"longer or shorter names stay", L"JAVA_TOOL_OPTIONS_X=1\0JAVA_OPTIONS=2\0JDK_JAVA_OPTIONS=3\0\0"s,
       L"JAVA_TOOL_OPTIONS_X=1\0JAVA_OPTIONS=2\0JDK_JAVA_OPTIONS=3\0\0"s},
      {"a value naming them stays", L"NOTE=JAVA_TOOL_OPTIONS=1\0\0"s, L"NOTE=JAVA_TOOL_OPTIONS=1\0\0"s},
      {"drive folders of the form =C:=... stay", L"=C:=C:\\work\0JAVA_TOOL_OPTIONS=1\0\0"s,
       L"=C:=C:\\work\0\0"s},
      {"an empty value is removed too", L"_JAVA_OPTIONS=\0\0"s, L"\0"s},
      {"an empty block stays empty", L"\0"s, L"\0"s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(ToolEnvironment(c.in), c.out);
  }
}
