// The core's comparison of file names (core/Text.h) is the system's own: the table the file
// system folds names by is the system's, and a copy of ours would fall behind it.
#include <windows.h>

#include <climits>

#include "core/Text.h"

namespace orv {

bool SameFileName(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  if (a.size() > INT_MAX) return a == b;  // longer than any name the system takes
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()),
                              TRUE) == CSTR_EQUAL;
}

}  // namespace orv
