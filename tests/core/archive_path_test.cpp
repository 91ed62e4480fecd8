/*
 * Table tests for the two helpers that handle item paths of an archive: one decides whether a path
 * stays inside the target folder, the other rewrites it with backslashes.
 */
#include <gtest/gtest.h>

#include "core/ArchivePath.h"

using namespace orv;

// A level of nothing but dots and blanks is refused, except a single ".", so "a/.../x" fails while
// "...x/.hidden" passes. Even "a\.." fails, though it leads no higher than the folder itself. A
// colon anywhere is refused, as a drive or a stream.
TEST(ArchiveItemPath, OnlyPathsThatStayInsideTheFolderAreAccepted) {
  struct Case {
    std::wstring path;
    bool contained;
  } cases[] = {
      {L"java/bin/java.exe", true},
      {L"ring\\lib\\boot\\com.e1c.ring.cli.boot-0.17.0-1.jar", true},
      {L"java/lib/applet/", true},
      {L"a/./b", true},
      {L"a..b/..c/d..", true},
      {L"...x/.hidden", true},
      {L"", false},
      {L"../x", false},
      {L"..\\x", false},
      {L"a/../../x", false},
      {L"a\\..", false},
      {L"..", false},
      {L"a/.../x", false},
      {L"a/. ./x", false},
      {L"a/.. /x", false},
      {L"C:\\x", false},
      {L"C:x", false},
      {L"a:stream", false},
      {L"a\\b.txt::$DATA", false},
      {L"\\\\?\\C:\\x", false},
      {L"\\\\.\\PhysicalDrive0", false},
      {L"\\\\server\\share\\x", false},
      {L"//server/share/x", false},
      {L"/abs", false},
      {L"\\abs", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
    EXPECT_EQ(IsContainedItemPath(c.path), c.contained);
  }
}

// A trailing separator is converted, not dropped.
TEST(ArchiveItemPath, LevelsAreSeparatedByBackslashes) {
  EXPECT_EQ(WindowsItemPath(L"java/lib/applet/"), L"java\\lib\\applet\\");
  EXPECT_EQ(WindowsItemPath(L"ring\\lib/boot"), L"ring\\lib\\boot");
}
