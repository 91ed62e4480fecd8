/*
 * Checks that LicenceFilesInOrder filters and sorts a folder's names, and that RefusedPathText
 * shows a control character as a question mark.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/LicenceBatch.h"

using namespace orv;

namespace {

using Paths = std::vector<std::wstring>;

}  // namespace

TEST(LicenceBatch, AFolderGivesItsLicenceFilesInNameOrderIgnoringCase) {
  const Paths inFolder = {L"b.lic", L"notes.txt", L"А.LIC", L"A.lic",  L"c.lice", L"a.lic",
                          L"lic",   L"ё.lic",     L"Я.lic", L"10.lic", L"9.lic"};
  // Names compare character by character, not by number, so 10.lic comes before 9.lic.
  EXPECT_EQ(LicenceFilesInOrder(inFolder),
            (Paths{L"10.lic", L"9.lic", L"A.lic", L"a.lic", L"b.lic", L"А.LIC", L"Я.lic", L"ё.lic"}))
      << "only names ending in .lic, ordered by name ignoring Latin and Cyrillic case";
}

TEST(LicenceBatch, ARefusedPathIsShownWithoutItsControlCharacters) {
  EXPECT_EQ(RefusedPathText(L"C:\\a\nb").find(L"C:\\a?b"), 5u);
}
