#pragma once
#include <string>
#include <string_view>

namespace orv {

inline constexpr std::wstring_view kWorkingFolderName = L"tmp-1voro";
inline constexpr std::wstring_view kReportSuffix = L"_DECODE_INFO";

// "\" appended unless the text already ends with one (only "\" counts).
std::wstring WithTrailingBackslash(std::wstring_view folder);

// A path that does not depend on the current directory or drive: a drive letter with its
// delimiter ("C:\", "C:/"), or two delimiters in front (a server share, a device).
bool IsFullPath(std::wstring_view path);

// The working folder as the tool commands form it: TEMP, "\tmp-1voro", "\".
std::wstring CommandWorkingFolder(std::wstring_view temp);

// The working folder as deployment forms it: TEMP with its delimiter, then "tmp-1voro".
std::wstring DeployWorkingFolder(std::wstring_view temp);

// The part of a path after its last "\" or ":".
std::wstring FileNameOf(std::wstring_view path);

// The part of a path up to and including its last "\" or ":" (empty without either).
std::wstring FolderOf(std::wstring_view path);

// A file name up to its first "."; empty when it holds no "." or begins with one.
std::wstring BaseNameOf(std::wstring_view fileName);

// Where auto-save writes the report of a licence file.
std::wstring ReportFilePath(std::wstring_view licencePath);

// The folder the save dialog proposes for a licence file: no trailing "\" for an ordinary
// folder, the drive root with its "\", a bare "X:" after a drive colon.
std::wstring ProposedFolder(std::wstring_view licencePath);

// The file name the save dialog proposes: base name and "_DECODE_INFO", no extension.
std::wstring ProposedReportName(std::wstring_view licencePath);

}  // namespace orv
