#pragma once
#include <chrono>
#include <cstddef>
#include <string>

#include "core/Commands.h"

namespace orv {

// A tool that has not closed its output after this long is ended with all it started, and
// reading stops whoever still holds the pipe.
inline constexpr std::chrono::milliseconds kCommandTimeLimit = std::chrono::minutes(2);
// Output past this many bytes is not kept: no licence report is that long.
inline constexpr size_t kCommandOutputCap = size_t{1} << 20;

struct CommandLimits {
  std::chrono::milliseconds time = kCommandTimeLimit;
  size_t outputBytes = kCommandOutputCap;
};

struct CommandResult {
  std::wstring output;
  CommandEnd end = CommandEnd::Finished;
  // The program's own exit code; meaningful when it Finished.
  unsigned long exitCode = 0;
  // Ran to its end and said it succeeded: a tool's answer to be trusted.
  bool Succeeded() const { return end == CommandEnd::Finished && exitCode == 0; }
  // Stopped by a limit: the output is not the tool's whole answer.
  bool CutShort() const {
    return end == CommandEnd::TimeLimit || end == CommandEnd::OutputCap || end == CommandEnd::Ended;
  }
};

// Runs a complete command line with no visible window and returns everything the program
// (and whatever it started) wrote to standard output and standard error, in writing order,
// decoded from the ANSI code page. The program gets our environment without the variables a
// Java runtime reads its options from (ToolEnvironment). Returns when no process holds the
// output any more, or at a limit, when the whole process tree is ended and what was read is
// returned. Once the output is closed the program itself is waited for, within the same time
// limit, for its exit code. While it waits the windows repaint but take no input (WaitKeepingWindowsAlive).
// `currentFolder`, when given, is the program's current directory; otherwise it inherits ours.
// A program that cannot be put into the job, which ends it with all it starts, is ended at
// once and counts as not started.
CommandResult RunCommand(const std::wstring& commandLine, const CommandLimits& limits = {},
                         const std::wstring& currentFolder = {});

// A command's output as it is kept: the bytes of each read up to its first zero byte (the
// rest of that read is dropped), converted from the code page once, at the end, so a
// character or a word split across two reads comes out whole.
class OutputBytes {
 public:
  void AddRead(const char* bytes, size_t count);
  size_t Size() const { return bytes_.size(); }
  std::wstring Text(unsigned codePage) const;

 private:
  std::string bytes_;
};

// For the end of the session or of the console: ends every command that runs now with all it
// started, one that is being started included, so that their waits return (cut short), and
// starts none after it. Any thread.
void EndCommands();
// Whether EndCommands has run: nothing more is to be written for the tools.
bool CommandsEnded();

}  // namespace orv
