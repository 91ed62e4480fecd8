// The stand-in tools are as strict as the real ones where the program depends on it.
#include <gtest/gtest.h>

#include <vector>

#include "TestSupport.h"
#include "core/Commands.h"
#include "system/Encoding.h"
#include "system/RunCommand.h"

using namespace orv;
using namespace orv::test;

namespace {

// A Java runtime started as any program would start it, with this process's environment:
// not through RunCommand, which removes the Java option variables.
std::wstring RunPlainly(const std::wstring& commandLine) {
  // TRUE makes both ends of the pipe inheritable, which the child needs for the write end.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  CreatePipe(&readEnd, &writeEnd, &inherit, 0);
  // The read end is taken out of inheritance again, so that this process is the only reader.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = startup.hStdError = writeEnd;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into its command line, so it gets a writable copy with its own
  // terminating zero.
  std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
  line.push_back(L'\0');
  // The null environment passes this process's variables on unchanged. Handle inheritance has to
  // be on, or the write end named in startup would mean nothing in the child.
  if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    // Nobody waits on the process itself: the end of the pipe tells that the output is complete.
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
  }
  // Our own write end has to go before the loop, or the reads would never see the pipe end. If the
  // process did not start, this was the last one, and the result is empty text.
  CloseHandle(writeEnd);
  std::string bytes;
  char chunk[4096];
  DWORD n = 0;
  while (ReadFile(readEnd, chunk, sizeof chunk, &n, nullptr) && n > 0) bytes.append(chunk, n);
  CloseHandle(readEnd);
  // Converted once, after the last read, so the edges of the chunks cannot affect the text.
  return AnsiToWide(bytes);
}

}  // namespace

TEST(StandinTools, RefuseWhatTheRealToolsRefuse) {
  ScratchFolder root(L"standin");
  // Ends in a backslash, so file names are appended to it directly.
  const std::wstring wf = root.Path() + L"\\Temp\\tmp-1voro\\";
  // Set before any command runs, since a child receives its environment when it starts.
  const ScopedEnv allUsers(L"ALLUSERSPROFILE", (root / L"ProgramData").c_str());
  InstallStandinTools(wf, root / L"ProgramData");
  CopyFileW(SourcePath(L"samples\\shop.lic").c_str(), (wf + L"shop.lic").c_str(), FALSE);
  // The same folder, named with characters code page 1251 lacks: a narrow launcher gets "?".
  MakeFolders(root / L"日本");
  // The license file really is in this folder, so the answer that no folder was found can come
  // only from the name being lost on the way.
  CopyFileW(SourcePath(L"samples\\shop.lic").c_str(), (root / L"日本\\shop.lic").c_str(), FALSE);
  struct Case {
    const char* label;
    std::wstring commandLine, output;
  } cases[] = {
      {"the documented list command is answered", LicenseListCommand(wf),
       L"123456789012345-8100123456 (файл shop.lic)\r\n"},
      {"a license command without --send-statistics false",
       RingPrefix(wf) + L"license list --path " + QuoteArgument(wf),
       L"Ошибка: команда license запускается только с --send-statistics false\r\n"},
      {"statistics on",
       RingPrefix(wf) + L"license list --path " + QuoteArgument(wf) + L" --send-statistics true",
       L"Ошибка: команда license запускается только с --send-statistics false\r\n"},
      {"a folder the ANSI code page cannot write",
       RingPrefix(wf) + L"license list --path " + QuoteArgument(root / L"日本\\") +
           L" --send-statistics false",
       L"Ошибка: каталог лицензий не найден\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Both sides are turned into UTF-8 so that a failure prints readable text.
    EXPECT_EQ(Utf8(RunCommand(c.commandLine).output), Utf8(c.output));
  }
}

TEST(StandinTools, AnnounceTheJavaOptionVariablesFirstAsAJavaRuntimeDoes) {
  ScratchFolder root(L"standin");
  const std::wstring wf = root.Path() + L"\\Temp\\tmp-1voro\\";
  InstallStandinTools(wf, root / L"ProgramData");
  const ScopedEnv tool(L"JAVA_TOOL_OPTIONS", L"-Dfile.encoding=UTF-8");
  const ScopedEnv options(L"_JAVA_OPTIONS", L"-Xmx64m");
  // RunCommand would remove both variables before the tool could announce them, hence the plain
  // start.
  const std::wstring output = RunPlainly(JavaVersionCommand(wf));
  // Compares only what comes before the version text. If that text is missing, find gives npos and
  // substr returns the whole output, which the failure then shows.
  EXPECT_EQ(Utf8(output.substr(0, output.find(L"java version"))),
            "Picked up JAVA_TOOL_OPTIONS: -Dfile.encoding=UTF-8\r\nPicked up _JAVA_OPTIONS: -Xmx64m\r\n");
}
