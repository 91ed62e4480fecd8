#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace orv {

inline constexpr std::wstring_view kCrLf = L"\r\n";

// Lines end at CR LF, a lone CR or a lone LF; a break at the very end ends the last line
// and does not start an empty one.
std::vector<std::wstring> SplitLines(std::wstring_view text);

// Every line followed by CR LF, the last one included.
std::wstring JoinLines(const std::vector<std::wstring>& lines);

// SplitLines then JoinLines: the rule by which stored texts are read.
std::wstring NormalizeLineBreaks(std::wstring_view text);

// Without leading and trailing characters of code U+0020 and below.
std::wstring TrimControl(std::wstring_view text);

// Lower case for the letters file names mostly hold: Latin A-Z and Cyrillic А-Я, Ё. For the
// program's own words (switches, keys of a configuration file), never for file names.
wchar_t FoldCase(wchar_t c);
bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b);

// Two file names or paths as Windows compares them: CompareStringOrdinal(..., TRUE). The one
// comparison for every place where names of files and folders meet. It is the platform's own,
// linked in below the core: system/FileNames.cpp calls the system; the core's native tests link
// a stand-in table of the same rule (tests/core/platform).
bool SameFileName(std::wstring_view a, std::wstring_view b);

std::wstring ReplaceAll(std::wstring_view text, std::wstring_view what, std::wstring_view with);

}  // namespace orv
