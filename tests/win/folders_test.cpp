// Nested folders made once for every caller: the levels that are missing, top down, never
// above the highest one allowed, and the count of those made, which the close undoes.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "system/Folders.h"

using namespace orv;
using namespace orv::test;

TEST(CreateFolders, MakesTheMissingLevelsBelowTheHighestAllowedAndCountsThem) {
  struct Case {
    const char* label;
    const wchar_t* existing;  // folders there before, "" for none
    const wchar_t* blocker;   // a file in the way, "" for none
    const wchar_t* path;
    const wchar_t* highest;
    int made;
    const wchar_t* thereAfter;  // a folder that must be there ("" for none)
    const wchar_t* notThere;    // a folder that must not be made ("" for none)
  } cases[] = {
      {"three levels missing", L"", L"", L"a\\b\\c", L"", 3, L"a\\b\\c", L""},
      {"a trailing backslash counts the same", L"", L"", L"a\\b\\", L"", 2, L"a\\b", L""},
      {"the levels there are left and not counted", L"a\\b", L"", L"a\\b\\c\\d", L"", 2, L"a\\b\\c\\d", L""},
      {"everything there", L"a\\b", L"", L"a\\b", L"", 0, L"a\\b", L""},
      {"the highest level is made", L"", L"", L"a\\b\\c", L"a", 3, L"a\\b\\c", L""},
      {"nothing above the highest level", L"", L"", L"a\\b\\c", L"a\\b", 0, L"", L"a"},
      {"a file in the way", L"", L"a", L"a\\b\\c", L"", 0, L"", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const ScratchFolder scratch(L"orvandel-folders");
    if (*c.existing) MakeFolders(scratch / c.existing);
    if (*c.blocker) WriteBytes(scratch / c.blocker, "file");
    const std::wstring highest = *c.highest ? scratch / c.highest : std::wstring();
    EXPECT_EQ(CreateFolders(scratch / c.path, nullptr, highest), c.made) << "the levels made are counted";
    if (*c.thereAfter) {
      const DWORD attributes = GetFileAttributesW((scratch / c.thereAfter).c_str());
      EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
          << "the folder is there";
    }
    if (*c.notThere) EXPECT_FALSE(Exists(scratch / c.notThere)) << "a level above the highest is never made";
  }
}
