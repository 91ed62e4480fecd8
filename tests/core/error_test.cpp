/*
 * Checks WithClosingDot, which adds a dot only when the last character stands above the dot, so
 * empty text stays empty.
 */
#include <gtest/gtest.h>

#include "core/Error.h"

using namespace orv;

TEST(ErrorBoxText, DotAddedOnlyAfterACharacterAboveTheDot) {
  EXPECT_EQ(WithClosingDot(L"Access denied"), L"Access denied.");
  EXPECT_EQ(WithClosingDot(L"Done."), L"Done.");
  EXPECT_EQ(WithClosingDot(L"Path \"C:\\x\""), L"Path \"C:\\x\"") << "a quote is below the dot";
  EXPECT_EQ(WithClosingDot(L"Size 5"), L"Size 5.") << "digits are above the dot";
  EXPECT_EQ(WithClosingDot(L""), L"");
}
