// The console command runner with real child processes (tests/helpers/emit.cpp): what comes
// back through the one pipe, in which order, and how a child that never lets go is ended.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>

#include "TestSupport.h"
#include "core/Commands.h"
#include "system/RunCommand.h"

using namespace orv;
using namespace orv::test;
using namespace std::chrono_literals;

namespace {

// Runs RunCommand on a real helper process, scripted by space-separated steps on its command line,
// and checks the text, the exit code and the way the run ended. Emit puts the steps after the
// helper's quoted path, while Hex and PatternText prepare the bytes to write and the text expected
// back. Elapsed and HasExited serve the tests of waiting and time limits, where it matters when
// the call returns and whether the processes are gone. One test needs no child and feeds
// OutputBytes directly, read by read.
std::wstring Emit(const std::wstring& steps) { return QuoteArgument(HelperExe(L"emit")) + L" " + steps; }

// The step that writes these bytes, e.g. Hex(L'o', "ab") is "o6162".
std::wstring Hex(wchar_t step, const std::string& bytes) {
  static const wchar_t kDigits[] = L"0123456789abcdef";
  std::wstring out(1, step);
  // Unsigned, because a byte such as 0xCE would be negative as a signed char and its shift would
  // index before the digits; here it gives "ce".
  for (unsigned char b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// The text that emit's "n<count>" step writes.
std::wstring PatternText(size_t count) {
  // These 19 characters take one byte each in code page 1251, so a count of bytes is also a count
  // of characters. A count of 300 is 15 whole patterns and 15 characters more, ending in
  // "01234567".
  const std::wstring pattern = L"Ошибка 0123456789\r\n";
  std::wstring text;
  for (size_t k = 0; k < count; ++k) text += pattern[k % pattern.size()];
  return text;
}

// Measured on the steady clock, so a change of the system time during a test cannot alter the
// result.
std::chrono::milliseconds Elapsed(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since);
}

bool HasExited(DWORD pid) {
  // SYNCHRONIZE is the one right that waiting needs. A process that cannot be opened counts as
  // ended.
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (!process) return true;  // no such process any more
  // The kill is asynchronous; a moment's grace, far below any hang.
  const bool exited = WaitForSingleObject(process, 1000) == WAIT_OBJECT_0;
  CloseHandle(process);
  return exited;
}

}  // namespace

TEST(RunCommand, ReturnsWhatTheChildWroteToBothStreamsInWritingOrder) {
  // The expected texts below rest on this code page; under another one the cases would fail for a
  // reason that has nothing to do with the runner.
  ASSERT_EQ(GetACP(), 1251u) << "the tests run with ANSI code page 1251";
  struct Case {
    const char* label;
    std::wstring steps, output;
  } cases[] = {
      {"nothing written gives empty text", L"", L""},
      {"output and error interleaved",
       Hex(L'o', "out1 ") + L" " + Hex(L'e', "err1 ") + L" " + Hex(L'o', "out2 ") + L" " + Hex(L'e', "err2"),
       L"out1 err1 out2 err2"},
      {"bytes decoded from code page 1251", Hex(L'e', Cp1251("Ошибка: ёЁ №")), L"Ошибка: ёЁ №"},
      {"several KB in one write come back whole", L"n5000", PatternText(5000)},
      // A read that gives no bytes is a write of none at the other end, not the pipe's end.
      {"a write of no bytes ends nothing", Hex(L'o', "before ") + L" o s200 o " + Hex(L'e', "after"),
       L"before after"},
      {"hundreds of small writes to both streams keep their order", L"i400",
       [] {
         std::wstring lines;
         // Odd numbers go to output and even ones to error: "out 1", "err 2", "out 3". Any swap
         // between the streams therefore shows in the text.
         for (int k = 1; k <= 400; ++k) lines += (k % 2 ? L"out " : L"err ") + std::to_wstring(k) + L"\n";
         return lines;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const CommandResult result = RunCommand(Emit(c.steps));
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(result.end, CommandEnd::Finished);
  }
}

TEST(RunCommand, GivesTheProgramsExitCodeAndOnlyZeroIsSuccess) {
  struct Case {
    const char* label;
    std::wstring steps;
    // As wide as a Windows exit code. Cut to one byte, the 1000 below would become 232.
    unsigned long exitCode;
    bool succeeded;
  } cases[] = {
      {"a program that ends normally", Hex(L'o', "ok"), 0, true},
      {"a launcher's failure, with its text", Hex(L'e', "Error: Could not find or load main class") + L" x1",
       1, false},
      {"any other code, after a pause", L"s200 x3", 3, false},
      {"a code above 255 is kept whole", L"x1000", 1000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const CommandResult result = RunCommand(Emit(c.steps));
    EXPECT_EQ(result.end, CommandEnd::Finished);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.Succeeded(), c.succeeded);
  }
  EXPECT_FALSE((CommandResult{L"", CommandEnd::NotStarted}.Succeeded())) << "a program never started";
  EXPECT_FALSE(RunCommand(Emit(L"h"), {1s}).Succeeded()) << "a program stopped at the time limit";
}

// A zero byte ends the text of its own read, and the next read starts afresh. In the 300-byte case
// ten digits, the zero and 245 x fill the first 256 bytes, so the digits survive, the x are lost
// and the 44 y arrive whole in the second read.
TEST(RunCommand, AZeroByteDropsTheRestOfItsReadOnly) {
  // Each write waits until the runner has read it, so that it is one read of its own.
  struct Case {
    const char* label;
    // The strings holding a zero are built with an explicit length or by joining, since a plain
    // literal would stop at the zero.
    std::vector<std::string> writes;
    std::wstring output;
  } cases[] = {
      {"zero inside a chunk", {std::string("abc\0def", 7), "ghi"}, L"abcghi"},
      {"zero first drops the whole chunk", {std::string("\0xyz", 4), "ok"}, L"ok"},
      {"zero last drops nothing", {std::string("abc\0", 4), std::string("\0", 1), "d"}, L"abcd"},
      {"one 300-byte write is read as 256 + 44: only the first read is cut",
       {std::string("0123456789") + '\0' + std::string(245, 'x') + std::string(44, 'y')},
       L"0123456789" + std::wstring(44, L'y')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::wstring steps;
    for (const auto& w : c.writes) steps += Hex(L'o', w) + L" r5000 ";
    EXPECT_EQ(RunCommand(Emit(steps)).output, c.output);
  }
}

TEST(RunCommand, AProgramThatCannotStartGivesEmptyText) {
  struct Case {
    const char* label;
    std::wstring commandLine;
  } cases[] = {
      {"no such program", QuoteArgument(BuildPath(L"no such folder\\no-such-program.exe")) + L" -version"},
      {"empty command line", L""},
      {"a folder, not a program", QuoteArgument(BuildPath(L"tests"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const CommandResult result = RunCommand(c.commandLine, {5s});
    EXPECT_EQ(result.output, L"");
    // The empty text alone proves little: a child that ran and wrote nothing gives it too, but
    // ends as Finished.
    EXPECT_EQ(result.end, CommandEnd::NotStarted);
  }
}

// The expected 257 is 0x100 + 0x1, the two flags together, and the 0 after it is SW_HIDE.
TEST(RunCommand, TheChildGetsAHiddenWindowAndThePipeAsItsHandles) {
  // STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW, SW_HIDE.
  const CommandResult result = RunCommand(Emit(L"w"));
  // How it ended tells a child that never ran (NotStarted) from one whose output was lost.
  EXPECT_EQ(result.output, L"257 0\n") << "ended as " << static_cast<int>(result.end);
}

TEST(RunCommand, TheChildInheritsItsOwnPipeAndNothingElseOfOurs) {
  // Commands run on several threads at once: whatever else of ours is inheritable while a child
  // starts (here a pipe's write end, as another command's is while its own child starts) must
  // stay out of it, or that other command would wait for this child to end.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  // The inherit attributes make both ends inheritable. An inherited handle keeps its number in the
  // child, so the number passed with the "k" step would be usable there if the handle had leaked.
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &inherit, 0));
  const std::wstring said =
      RunCommand(Emit(L"k" + std::to_wstring(reinterpret_cast<uintptr_t>(writeEnd)))).output;
  // Has to be closed before the read: while this process holds a write end, ReadFile on the empty
  // pipe would wait for ever.
  CloseHandle(writeEnd);
  char bytes[16];
  DWORD got = 0;
  ReadFile(readEnd, bytes, sizeof bytes, &got, nullptr);  // at once: no other holder is left
  CloseHandle(readEnd);
  EXPECT_EQ(got, 0u) << "the child wrote into a pipe of ours it was never given; it said: " << Utf8(said);
}

// The steps joined by a comma to "g" are the grandchild's. It sleeps 1500 ms before writing
// "late", while its parent writes "early " and ends. The pipe reaches its end only when the last
// write handle is closed, so waiting for the child alone would lose "late".
TEST(RunCommand, WaitsForAGrandchildThatStillHoldsThePipe) {
  const auto start = std::chrono::steady_clock::now();
  const std::wstring output =
      RunCommand(Emit(L"gs1500," + Hex(L'o', "late") + L" " + Hex(L'o', "early "))).output;
  EXPECT_EQ(output, L"early late") << "the grandchild's output, written after its parent ended, is there too";
  // 100 ms less than the grandchild's sleep, to allow for timer inaccuracy.
  EXPECT_GE(Elapsed(start), 1400ms) << "the call returns only when the grandchild closes the pipe";
}

TEST(RunCommand, AtTheTimeLimitTheWholeTreeIsEndedAndWhatWasReadReturned) {
  struct Case {
    const char* label;
    std::wstring steps;
  } cases[] = {
      {"child and grandchild hang", L"gh p " + Hex(L'o', "before") + L" h"},
      {"child ends, grandchild hangs holding the pipe", L"gh p " + Hex(L'o', "before")},
  };
  const auto limit = 2s;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto start = std::chrono::steady_clock::now();
    const CommandResult result = RunCommand(Emit(c.steps), {limit});
    const std::wstring& output = result.output;
    // Taken before HasExited is called, whose own waits of up to a second would otherwise count
    // towards the run.
    const auto elapsed = Elapsed(start);
    EXPECT_EQ(result.end, CommandEnd::TimeLimit) << "a run stopped at the limit says so";
    EXPECT_GE(elapsed, limit - 100ms) << "nothing may end the tree before the limit";
    // Far above Wine's process start-up on a busy machine, far below the two-minute hang.
    EXPECT_LT(elapsed, limit + 20s) << "the call must return soon after the limit";

    // The text reads "child grandchild before", the first two being process ids. Should the output
    // be short or malformed, the ids stay 0 and the assertions below stop the test before
    // HasExited is asked about them.
    std::wistringstream in(output);
    DWORD child = 0, grandchild = 0;
    std::wstring rest;
    in >> child >> grandchild >> rest;
    ASSERT_NE(child, 0u) << "output: " << Utf8(output);
    ASSERT_NE(grandchild, 0u) << "output: " << Utf8(output);
    EXPECT_EQ(rest, L"before") << "what was read before the limit is returned";
    EXPECT_TRUE(HasExited(child)) << "the child must be ended";
    EXPECT_TRUE(HasExited(grandchild)) << "the grandchild must be ended with it";
  }
}

TEST(RunCommand, ReadingStopsAtTheLimitWhenAProcessOutsideTheJobHoldsThePipe) {
  // The child hands a copy of its output to this test process, which no job ends, and exits.
  const auto start = std::chrono::steady_clock::now();
  const CommandResult result =
      RunCommand(Emit(L"d" + std::to_wstring(GetCurrentProcessId()) + L" " + Hex(L'o', "done")), {2s});
  const auto elapsed = Elapsed(start);
  // The output begins with the number of the handle copied into this process, and stoull stops at
  // the first character that is not a digit. It would throw on empty text, so "0" stands in and
  // the assertion below reports the null handle instead.
  const HANDLE held = reinterpret_cast<HANDLE>(
      static_cast<uintptr_t>(std::stoull(result.output.empty() ? L"0" : result.output)));
  ASSERT_NE(held, nullptr) << "the copy was made: " << Utf8(result.output);
  EXPECT_GE(elapsed, 1900ms) << "the pipe is still held until the limit";
  EXPECT_LT(elapsed, 2s + 20s) << "reading must stop at the limit whoever holds the pipe";
  EXPECT_EQ(result.end, CommandEnd::TimeLimit);
  EXPECT_NE(result.output.find(L"done"), std::wstring::npos) << "what was read is kept";
  // The copy belongs to this process, so ending the child does not release it. It stays open until
  // here, which is what keeps the pipe from ending during the run.
  CloseHandle(held);
}

TEST(RunCommand, OutputPastTheCapIsNotKeptAndTheRunCountsAsCut) {
  struct Case {
    const char* label;
    std::wstring steps;
    // The cap is in bytes and kept is in characters; they agree because the pattern has one byte
    // per character. With a cap of 500, two writes of 300 leave the first whole and 200 bytes of
    // the second.
    size_t cap, kept;
    CommandEnd end;
  } cases[] = {
      {"one byte over the cap", L"n5001", 5000, 5000, CommandEnd::OutputCap},
      {"exactly the cap is whole", L"n5000", 5000, 5000, CommandEnd::Finished},
      {"a later write passes the cap", L"n300 s100 n300", 500, 500, CommandEnd::OutputCap},
      {"3 MiB against the default 1 MiB cap", L"n3145728", kCommandOutputCap, kCommandOutputCap,
       CommandEnd::OutputCap},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const CommandResult result = RunCommand(Emit(c.steps), {10s, c.cap});
    // Reaching the cap is not a cut: 5000 bytes against 5000 end as Finished, and byte 5001 makes
    // it OutputCap.
    EXPECT_EQ(result.end, c.end);
    ASSERT_EQ(result.output.size(), c.kept) << "only the bytes up to the cap are kept";
    // 300 characters is less than any case keeps, so the comparison never runs past the text.
    EXPECT_EQ(result.output.substr(0, 300), PatternText(300));
  }
}

TEST(RunCommand, TheToolsGetOurEnvironmentWithoutTheJavaOptionVariables) {
  const ScopedEnv tool(L"JAVA_TOOL_OPTIONS", L"-Dfile.encoding=UTF-8");
  // Written in lower case while the child asks for _JAVA_OPTIONS: Windows ignores case in variable
  // names, so the removal has to do so too.
  const ScopedEnv options(L"_java_options", L"-Xmx64m");
  const ScopedEnv kept(L"ORVANDEL_TEST_KEPT", L"kept value");
  // Begins with the whole of a removed name, so a comparison of prefixes instead of full names
  // would wrongly drop it.
  const ScopedEnv similar(L"JAVA_TOOL_OPTIONS_X", L"near");
  EXPECT_EQ(
      RunCommand(Emit(L"vJAVA_TOOL_OPTIONS v_JAVA_OPTIONS vORVANDEL_TEST_KEPT vJAVA_TOOL_OPTIONS_X")).output,
      L"JAVA_TOOL_OPTIONS unset\n_JAVA_OPTIONS unset\nORVANDEL_TEST_KEPT=kept "
      L"value\nJAVA_TOOL_OPTIONS_X=near\n")
      << "only the two Java option variables are removed, in any case";
  wchar_t value[64];
  // Returns the value's length, or 0 when the variable is not set, so this shows that the removal
  // touched the child's environment alone.
  EXPECT_GT(GetEnvironmentVariableW(L"JAVA_TOOL_OPTIONS", value, 64), 0u)
      << "our own environment is unchanged";
}

// Takes 0xD0 and 0x9E arriving in separate reads: converted one by one, neither is a letter, but
// joined they are one. The bytes are therefore gathered first and converted in Text, while the cut
// at a zero byte is still made per read.
TEST(RunCommand, TheOutputIsConvertedOnceSoNothingSplitAcrossReadsIsGarbled) {
  struct Case {
    const char* label;
    unsigned codePage;
    // The third case's second read is replaced below by its index, so a case inserted before it
    // would shift that replacement onto the wrong one.
    std::vector<std::string> reads;
    std::wstring text;
  } cases[] = {
      {"a UTF-8 letter split across two reads",
       CP_UTF8,
       {"\xD0",
        "\x9E"
        "k"},
       L"Оk"},
      {"the error word split across three reads",
       CP_UTF8,
       {"x \xD0\x9E\xD1", "\x88\xD0\xB8\xD0\xB1\xD0", "\xBA\xD0\xB0!"},
       L"x Ошибка!"},
      {"a zero byte drops only the rest of its own read",
       CP_UTF8,
       {"\xD0", "\x9E\0dropped", "\xD1\x88"},
       L"Ош"},
      {"a single-byte code page, as before", 1251, {"\xCE\xF8", "\xE8\xE1\xEA\xE0"}, L"Ошибка"},
      {"nothing read", CP_UTF8, {}, L""},
  };
  // The zero byte above is inside the literal: give each read its true length.
  cases[2].reads[1] = std::string("\x9E\0dropped", 9);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    OutputBytes output;
    // The size goes along with the data because a read may contain zero bytes. In the third case
    // 0xD0, 0x9E and 0xD1 0x88 remain, which make two letters.
    for (const std::string& read : c.reads) output.AddRead(read.data(), read.size());
    EXPECT_EQ(Utf8(output.Text(c.codePage)), Utf8(c.text));
  }
}

TEST(RunCommand, TheProgramRunsInTheFolderItIsGiven) {
  ScratchFolder folder(L"run-here");
  // The empty braces keep the default limits. The child prints the folder it finds itself in,
  // followed by a line feed.
  const CommandResult result = RunCommand(Emit(L"c"), {}, folder.Path());
  EXPECT_EQ(Utf8(result.output), Utf8(folder.Path() + L"\n"))
      << "not our current directory, which Open may move";
}
