// Quoted arguments must reach a Windows child unchanged through its C runtime's own parse.
// The child (tests/helpers/argv_echo.cpp) prints its argv as hex of UTF-16, so what comes
// back through the pipe does not depend on the code page.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <random>

#include "TestSupport.h"
#include "core/Commands.h"
#include "system/RunCommand.h"

using namespace orv;
using namespace orv::test;

namespace {

// Runs a command line and gives back the child's argv, argv[0] included.
std::vector<std::wstring> ChildArgv(const std::wstring& commandLine) {
  // The child writes one line per argument, four hex digits for each UTF-16 unit, so "00410042"
  // and a line break give "AB". An empty line is an empty argument and is kept; text with no line
  // break after it is not added.
  const std::wstring output = RunCommand(commandLine).output;
  std::vector<std::wstring> argv;
  std::wstring current;
  for (size_t i = 0; i < output.size(); ++i) {
    if (output[i] == L'\n') {
      argv.push_back(current);
      current.clear();
    } else if (i + 4 <= output.size()) {
      current += static_cast<wchar_t>(std::stoul(output.substr(i, 4), nullptr, 16));
      i += 3;
    }
  }
  return argv;
}

// An argument's characters as \uXXXX where they are not plain, for failure messages.
std::string Shown(const std::wstring& text) {
  std::string shown;
  for (wchar_t c : text) {
    if (c >= 0x21 && c < 0x7f) {
      shown += static_cast<char>(c);
    } else {
      // A UTF-16 unit has at most four hex digits, so the longest text is six characters and the
      // closing zero, 7 of the 8 bytes.
      char code[8];
      snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(c));
      shown += code;
    }
  }
  return "[" + shown + "]";
}

// Random arguments built of the pieces that quoting can get wrong.
class ArgumentMaker {
 public:
  explicit ArgumentMaker(unsigned seed) : random_(seed) {}

  std::wstring Next() {
    static const std::vector<std::wstring> kPieces = {L" ",
                                                      L"  ",
                                                      L"\t",
                                                      L"\"",
                                                      L"\"\"",
                                                      L"\\",
                                                      L"\\\\",
                                                      L"\\\\\\",
                                                      L"\\\"",
                                                      L"\\\\\"",
                                                      L"%",
                                                      L"%PATH%",
                                                      L"^",
                                                      L"&",
                                                      L"|",
                                                      L"<",
                                                      L">",
                                                      L"(",
                                                      L")",
                                                      L"!",
                                                      L"*",
                                                      L"?",
                                                      L"'",
                                                      L";",
                                                      L",",
                                                      L"=",
                                                      L"a",
                                                      L"Z9",
                                                      L"-De1c.ring.location=",
                                                      L"Ж",
                                                      L"ёЁ",
                                                      L"Иван Петров",
                                                      L"№",
                                                      L"\u00a0",
                                                      L"€"};
    std::wstring argument;
    // 0 to 7 pieces, so an empty argument turns up too; on a command line it survives only as a
    // pair of quotes.
    for (int n = Pick(8); n > 0; --n) argument += kPieces[Pick(kPieces.size())];
    // One time in three, 1 to 4 backslashes go at the end. Where the argument is put in quotes
    // they stand right before the closing one, and the runtime takes an odd number there as
    // escaping it.
    if (Pick(3) == 0) argument.append(1 + Pick(4), L'\\');  // trailing backslashes
    return argument;
  }

 private:
  // The distribution includes its upper bound, hence n - 1. n must be at least 1, as 0 - 1 would
  // wrap to the largest size_t.
  size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }
  std::mt19937 random_;
};

// A fixed seed in the environment repeats a run's arguments with the same standard library; text
// that is not a number counts as 0.
unsigned FuzzSeed() {
  if (const char* fixed = std::getenv("ORVANDEL_FUZZ_SEED"))
    return static_cast<unsigned>(std::strtoul(fixed, nullptr, 10));
  return std::random_device{}();
}

}  // namespace

// Fills one command line after another with random arguments, has a child echo each line and
// compares piece by piece. kCases is a floor, not an exact count, since a batch is counted whole.
TEST(QuotingFuzz, RandomArgumentsComeBackExactlyThroughTheChildRuntime) {
  const unsigned seed = FuzzSeed();
  // Printed before the first child starts, so the seed is known even if the test breaks off.
  std::cout << "quoting fuzz seed " << seed << " (ORVANDEL_FUZZ_SEED=" << seed << " repeats it)\n";
  RecordProperty("seed", std::to_string(seed));
  ArgumentMaker maker(seed);

  const std::wstring program = HelperExe(L"argv_echo");
  const size_t kCases = 50000;
  // CreateProcess takes at most 32767 characters; many arguments share one child.
  const size_t kLineLimit = 32000;
  size_t cases = 0, children = 0, failures = 0;
  const auto start = std::chrono::steady_clock::now();
  while (cases < kCases && failures < 5) {
    std::vector<std::wstring> batch;
    std::wstring line = QuoteArgument(program);
    for (std::wstring argument = maker.Next();; argument = maker.Next()) {
      const std::wstring quoted = QuoteArgument(argument);
      // The 1 is the blank between arguments. With 31990 characters so far, a quoted argument of 9
      // still fits and one of 10 does not. The argument that does not fit is dropped, and the next
      // line starts with a new one.
      if (line.size() + 1 + quoted.size() > kLineLimit) break;
      line += L" " + quoted;
      batch.push_back(argument);
    }
    const std::vector<std::wstring> argv = ChildArgv(line);
    ++children;
    cases += batch.size();
    ASSERT_FALSE(argv.empty()) << "the child gave no argv";
    EXPECT_EQ(argv[0], program) << "the program path";
    for (size_t i = 0; i < batch.size() && failures < 5; ++i) {
      // argv[0] is the program, so argument i arrives at i + 1. A missing one is reported as
      // <nothing> instead of reading past the end.
      const std::wstring arrived = i + 1 < argv.size() ? argv[i + 1] : L"<nothing>";
      if (arrived == batch[i]) continue;
      ++failures;
      ADD_FAILURE() << "argument " << i << " " << Shown(batch[i]) << " quoted as "
                    << Shown(QuoteArgument(batch[i])) << " arrived as " << Shown(arrived) << " (seed " << seed
                    << ")";
    }
    // Comes after the comparison so that the arguments at fault are reported first. It also
    // catches what the loop cannot: an extra argument at the end, when those before it match.
    ASSERT_EQ(argv.size(), batch.size() + 1)
        << "every argument must arrive as exactly one (seed " << seed << ")";
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::cout << "quoting fuzz: " << cases << " arguments in " << children << " children, " << seconds
            << " s\n";
}

// The tool's real command lines from an odd working folder: the child must see exactly the
// pieces the lines are made of. A stand-in java.exe that echoes its argv takes the real one's place.
TEST(QuotingRoundTrip, LicenceCommandLinesArriveAsTheirPieces) {
  ScratchFolder root(L"quoting");
  const std::wstring echo = HelperExe(L"argv_echo");
  struct Case {
    const char* label;
    std::wstring folder, name;  // folder relative to the scratch root, ending with "\"
  } cases[] = {
      {"documented shape: no blank", L"Temp\\tmp-1voro\\", L"123456789012345-8100123456"},
      {"blank and Cyrillic in the folder, blank in the name", L"Иван Петров\\Temp\\tmp-1voro\\",
       L"имя с пробелом"},
      {"TEMP with a trailing backslash", L"Temp\\\\tmp-1voro\\", L"a\"b"},
      {"shell characters in the folder", L"100% ^&(x)!;,'=\\tmp-1voro\\", L"%PATH% ^& | <x>"},
      {"leading and double blanks", L" a  b\\tmp-1voro\\", L"tail\\"},
      {"empty licence name", L"Temp\\tmp-1voro\\", L""},
      {"name of backslashes and quotes", L"Temp\\tmp-1voro\\", L"\\\"\\\\\" \\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::wstring wf = root.Path() + L"\\" + c.folder;
    MakeFolders(wf + L"java\\bin");
    MakeFolders(wf + L"ring\\lib\\boot");
    WriteBytes(wf + L"ring\\lib\\boot\\boot.jar", "");  // the class path's "*" must stay a "*"
    // Put where the command lines expect java.exe, so argv[0] comes back as that path and is
    // compared with the rest.
    ASSERT_TRUE(CopyFileW(echo.c_str(), (wf + L"java\\bin\\java.exe").c_str(), FALSE)) << Utf8(wf);

    const std::vector<std::wstring> prefix = {
        wf + L"java\\bin\\java.exe", L"-De1c.ring.location=" + wf + L"ring", L"-cp",
        wf + L"ring\\lib\\boot\\*", L"com.e1c.ring.cli.boot.RingBootstrap"};
    auto with = [&](std::initializer_list<std::wstring> tail) {
      std::vector<std::wstring> pieces = prefix;
      pieces.insert(pieces.end(), tail);
      return pieces;
    };
    // wf ends with a backslash, so where the folder has a blank the closing quote comes straight
    // after one, the spot where a path could run into the next argument.
    EXPECT_EQ(ChildArgv(LicenseListCommand(wf)),
              with({L"license", L"list", L"--path", wf, L"--send-statistics", L"false"}))
        << "license list, folder " << Shown(wf);
    // The name is only passed along and never becomes a file here, so it may hold quotes and bars.
    // The empty one must still arrive as a piece of its own, or --path would be taken for the
    // name.
    EXPECT_EQ(ChildArgv(LicenseInfoCommand(wf, c.name)),
              with({L"license", L"info", L"--name", c.name, L"--path", wf, L"--send-statistics", L"false"}))
        << "license info, folder " << Shown(wf) << ", name " << Shown(c.name);
  }
}
