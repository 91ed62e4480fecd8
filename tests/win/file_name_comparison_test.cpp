// The core's native tests compare file names by a stand-in table (tests/core/platform); the
// program compares them by the system itself, CompareStringOrdinal ignoring case. For every
// UTF-16 unit of the BMP the stand-in must agree with the system, or the native tests would
// prove a rule the program does not follow.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/FileNameStandIn.h"

using namespace orv;

namespace {

bool WindowsSame(wchar_t a, wchar_t b) { return CompareStringOrdinal(&a, 1, &b, 1, TRUE) == CSTR_EQUAL; }

std::string Hex(unsigned value) {
  char text[8];
  snprintf(text, sizeof text, "%04X", value);
  return text;
}

}  // namespace

TEST(FileNameComparison, TheStandInAgreesWithTheSystemForEveryUnit) {
  std::string disagreements;
  int count = 0;
  for (unsigned unit = 1; unit <= 0xFFFF; ++unit) {
    const wchar_t c = static_cast<wchar_t>(unit);
    const wchar_t ours = test::StandInUpperCase(c);
    wchar_t theirs = c;
    LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, &c, 1, &theirs, 1, nullptr, nullptr, 0);
    // What the stand-in calls one name the system must too; what the system calls one, the
    // stand-in must.
    const bool oursAgrees = WindowsSame(c, ours);
    const bool theirsAgrees = !WindowsSame(c, theirs) || test::StandInSameFileName({&c, 1}, {&theirs, 1});
    if (oursAgrees && theirsAgrees) continue;
    if (++count <= 60)
      disagreements += " " + Hex(unit) + (oursAgrees ? "" : "(ours " + Hex(ours) + ")") +
                       (theirsAgrees ? "" : "(system " + Hex(theirs) + ")");
  }
  EXPECT_EQ(count, 0) << "units whose upper case differs from the system's:" << disagreements;
}
