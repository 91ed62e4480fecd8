#pragma once
#include <chrono>
#include <string>

namespace orv {

// A tool that has not closed its output after this long is ended with all it started.
inline constexpr std::chrono::milliseconds kCommandTimeLimit = std::chrono::minutes(10);

// Runs a complete command line with no visible window and returns everything the program
// (and whatever it started) wrote to standard output and standard error, in writing order,
// decoded from the ANSI code page. Returns when no process holds the output any more, or
// after `timeLimit`, when the whole process tree is ended and what was read is returned.
// A program that cannot be started gives empty text.
std::wstring RunCommand(const std::wstring& commandLine,
                        std::chrono::milliseconds timeLimit = kCommandTimeLimit);

}  // namespace orv
