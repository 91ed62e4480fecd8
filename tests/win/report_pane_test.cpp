// The report pane's save: a report file is replaced whole, or left as it was with the
// system's create error.
#include <gtest/gtest.h>

#include "TestHost.h"
#include "TestSupport.h"
#include "core/Error.h"
#include "system/WriteBeside.h"

using namespace orv;
using namespace orv::test;

namespace {

// The file-creation error a save gives, in UTF-8; "(saved)" when it gives none.
std::string CreateErrorOf(const ReportPane& pane, const std::wstring& path) {
  try {
    pane.Save(path);
  } catch (const EFCreateError& e) {
    return Utf8(e.Message());
  }
  return "(saved)";
}

}  // namespace

TEST(ReportPane, AReportIsReplacedWholeOrNotAtAll) {
  ScratchFolder folder(L"save");
  const std::wstring path = folder / L"shop_DECODE_INFO.txt";
  TextReportPane pane;
  pane.AppendLine(L"Регистрационный номер");
  WriteBytes(path, "the earlier report");
  pane.Save(path);
  EXPECT_EQ(ReadBytes(path), Cp1251("Регистрационный номер\r\n"));

  WriteBytes(path, "the earlier report");
  // Held by another program that lets nobody write it (a read-only file is no obstacle to
  // Wine's root user, so this stands for both).
  const HANDLE held =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const std::string whileHeld = CreateErrorOf(pane, path);
  EXPECT_EQ(whileHeld.rfind("Cannot create file \"" + Utf8(path) + "\". ", 0), 0u)
      << "a report that cannot be written is not replaced: " << whileHeld;
  CloseHandle(held);
  EXPECT_EQ(ReadBytes(path), "the earlier report");
  EXPECT_EQ(FilesAt(folder.Path() + L"\\"), std::vector<std::wstring>{L"shop_DECODE_INFO.txt"})
      << "nothing is left beside it";

  // Writable itself, but the write beside it fails: a writer in place would have replaced it.
  MakeFolders(BesideName(path));
  const std::string blocked = CreateErrorOf(pane, path);
  EXPECT_EQ(blocked.rfind("Cannot create file \"" + Utf8(path) + "\". ", 0), 0u)
      << "a report whose new text could not be written whole is not replaced: " << blocked;
  EXPECT_EQ(ReadBytes(path), "the earlier report");
  RemoveTree(BesideName(path));

  const std::string missing = CreateErrorOf(pane, folder / L"missing\\r.txt");
  EXPECT_EQ(missing.rfind("Cannot create file \"" + Utf8(folder / L"missing\\r.txt") + "\". ", 0), 0u)
      << "a missing folder cannot hold a report; the error names the report's own path: " << missing;
}
