#pragma once
#include <string>
#include <string_view>

namespace orv {

// Whether the ANSI code page writes the text without a replacement character: a tool that
// reads its arguments and files in that code page gets it as it is.
bool FitsAnsi(std::wstring_view text);

// The path itself when the ANSI code page can write it, else its short (8.3) form when that
// fits; empty when neither does (no short form, or the path does not exist).
std::wstring AnsiPath(const std::wstring& path);

// A folder (ending in "\") as a tool reading the ANSI code page gets it: its AnsiPath, or the
// folder itself when that is empty.
std::wstring AnsiFolder(const std::wstring& folder);

// The working folder in the temporary folder kept at start-up, as the tools' command lines
// name it (ending with "\"): in its short form where the ANSI code page cannot write it; the
// long form when neither fits.
std::wstring ToolsWorkingFolder(const std::wstring& tempFolder);

}  // namespace orv
