// The report pane's save: a report file is replaced whole, or left as it was with the
// system's create error.
#include <gtest/gtest.h>

#include "TestHost.h"
#include "TestSupport.h"
#include "core/Error.h"
#include "system/WriteBeside.h"

using namespace orv;
using namespace orv::test;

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
  try {
    pane.Save(path);
    ADD_FAILURE() << "a report that cannot be written is not replaced";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(Utf8(e.Message()).rfind("Cannot create file \"" + Utf8(path) + "\". ", 0), 0u)
        << Utf8(e.Message());
  }
  CloseHandle(held);
  EXPECT_EQ(ReadBytes(path), "the earlier report");
  EXPECT_EQ(FilesAt(folder.Path() + L"\\"), std::vector<std::wstring>{L"shop_DECODE_INFO.txt"})
      << "nothing is left beside it";

  // Writable itself, but the write beside it fails: a writer in place would have replaced it.
  MakeFolders(BesideName(path));
  try {
    pane.Save(path);
    ADD_FAILURE() << "a report whose new text could not be written whole is not replaced";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(Utf8(e.Message()).rfind("Cannot create file \"" + Utf8(path) + "\". ", 0), 0u)
        << Utf8(e.Message());
  }
  EXPECT_EQ(ReadBytes(path), "the earlier report");
  RemoveTree(BesideName(path));

  try {
    pane.Save(folder / L"missing\\r.txt");
    ADD_FAILURE() << "a missing folder cannot hold a report";
  } catch (const EFCreateError& e) {
    EXPECT_NE(Utf8(e.Message()).find(Utf8(folder / L"missing\\r.txt") + "\". "), std::string::npos)
        << "the report's own path, not the one beside it: " << Utf8(e.Message());
  }
}
