#pragma once
#include <string_view>

namespace orv::test {

// A UTF-16 unit as Windows upper-cases it to compare names, by a table of our own.
wchar_t StandInUpperCase(wchar_t c);
// Two names as CompareStringOrdinal(..., TRUE) compares them, by that table.
bool StandInSameFileName(std::wstring_view a, std::wstring_view b);

}  // namespace orv::test
