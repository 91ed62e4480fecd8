// The core's comparison of file names against the system's own, CompareStringOrdinal ignoring
// case, which the file system's names follow: for every UTF-16 unit of the scripts whose letters
// the core's table covers (Latin, Greek, Cyrillic, Armenian, fullwidth Latin), both must agree.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "core/Text.h"

using namespace orv;

namespace {

bool WindowsSame(wchar_t a, wchar_t b) { return CompareStringOrdinal(&a, 1, &b, 1, TRUE) == CSTR_EQUAL; }

std::string Hex(unsigned value) {
  char text[8];
  snprintf(text, sizeof text, "%04X", value);
  return text;
}

}  // namespace

TEST(FileNameComparison, AgreesWithTheSystemForEveryUnit) {
  std::string disagreements;
  int count = 0;
  const auto covered = [](unsigned unit) {
    return unit <= 0x058F || (unit >= 0x1E00 && unit <= 0x1EFF) || (unit >= 0xFF00 && unit <= 0xFFEF);
  };
  for (unsigned unit = 1; unit <= 0xFFFF; ++unit) {
    if (!covered(unit)) continue;
    const wchar_t c = static_cast<wchar_t>(unit);
    const wchar_t ours = FileNameUpperCase(c);
    wchar_t theirs = c;
    LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, &c, 1, &theirs, 1, nullptr, nullptr, 0);
    // What we call one name the system must too; what the system calls one, we must.
    const bool oursAgrees = WindowsSame(c, ours);
    const bool theirsAgrees =
        !WindowsSame(c, theirs) || SameFileName(std::wstring(1, c), std::wstring(1, theirs));
    if (oursAgrees && theirsAgrees) continue;
    if (++count <= 60)
      disagreements += " " + Hex(unit) + (oursAgrees ? "" : "(ours " + Hex(ours) + ")") +
                       (theirsAgrees ? "" : "(system " + Hex(theirs) + ")");
  }
  EXPECT_EQ(count, 0) << "units whose upper case differs from the system's:" << disagreements;
}
