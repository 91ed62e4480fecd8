#pragma once
#include <string>
#include <string_view>

namespace orv {

// How a command ended, as the command runner tells it.
enum class CommandEnd {
  Finished,    // every holder of the pipe closed it
  NotStarted,  // the program could not be started: the output is empty
  TimeLimit,   // stopped at the time limit
  OutputCap,   // stopped at the output cap
  Ended,       // ended by EndCommands
};

// One argument as the Microsoft C runtime reads it back: unchanged unless it is empty or holds
// a blank, a tab or a double quote; otherwise enclosed in double quotes, with quotes escaped
// and the backslashes before them (and before the closing quote) doubled.
std::wstring QuoteArgument(std::wstring_view argument);

// The command lines of the vendor's tools. `workingFolder` ends with "\". Every path is
// quoted by the rule above, so a folder with a blank still reaches the tools as one value;
// without a blank the lines are exactly the tools' documented ones.
std::wstring RingPrefix(std::wstring_view workingFolder);
std::wstring LicenseListCommand(std::wstring_view workingFolder);
std::wstring LicenseInfoCommand(std::wstring_view workingFolder, std::wstring_view licenseName);
// The same with `--path` naming another folder than the working folder (a worker's own).
std::wstring LicenseListCommand(std::wstring_view workingFolder, std::wstring_view licenceFolder);
std::wstring LicenseInfoCommand(std::wstring_view workingFolder, std::wstring_view licenceFolder,
                                std::wstring_view licenseName);
std::wstring RingVersionCommand(std::wstring_view workingFolder);
std::wstring RingHelpCommand(std::wstring_view workingFolder);
std::wstring JavaVersionCommand(std::wstring_view workingFolder);

// The environment block the tools run with: ours, less JAVA_TOOL_OPTIONS and _JAVA_OPTIONS
// (any case), which make a Java runtime print a "Picked up ..." line before its output and
// can change how it writes. `block` and the result are "name=value" entries, each ended by
// a zero, and a zero after the last.
std::wstring ToolEnvironment(std::wstring_view block);

}  // namespace orv
