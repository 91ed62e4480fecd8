// The open and save dialogs, filled from a second thread as a person fills them.
#include <gtest/gtest.h>

#include "GuiSupport.h"
#include "gui/Dialogs.h"

using namespace orv;
using namespace orv::test;

namespace {

// A fresh folder under TEMP, removed with its files.
struct Folder {
  Folder() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    path = std::wstring(temp) + L"orv-dialogs-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(path.c_str(), nullptr);
  }
  ~Folder() {
    for (const wchar_t* name : {L"exists.txt"}) DeleteFileW((path + L"\\" + name).c_str());
    RemoveDirectoryW(path.c_str());
  }
  std::wstring path;
};

struct Seen {
  std::wstring caption, name, filter;
  int dialogs = 0;
};

// Reads the dialog, types `name` and confirms (or cancels for an empty name). A second
// dialog, such as a question before replacing a file, is counted and cancelled.
void Answer(Seen& seen, const std::wstring& name) {
  const HWND dialog = e2e::WaitDialog(GetCurrentProcessId(), nullptr, std::chrono::seconds(15));
  if (!dialog) return;
  ++seen.dialogs;
  seen.caption = e2e::Text(dialog);
  seen.name = e2e::Text(e2e::FileNameBox(dialog));
  seen.filter = e2e::Text(e2e::ChildById(dialog, 0x470));  // cmb1, the file types
  if (name.empty()) {
    e2e::CancelDialog(dialog);
    return;
  }
  e2e::ConfirmFileDialog(dialog, name);
  e2e::WaitUntil([&] {
    for (HWND other : e2e::TopWindows(GetCurrentProcessId(), L"#32770"))
      if (other != dialog) {
        ++seen.dialogs;
        e2e::CancelDialog(other);
        return true;
      }
    return !IsWindow(dialog);
  });
}

}  // namespace

TEST(OpenDialog, AcceptsATypedMissingFileAndStartsNextTimeWithIt) {
  InitializeOnce();
  Folder folder;
  OpenDialog dialog;
  dialog.filter = L"Файлы лицензий 1С|*.lic";
  const std::wstring missing = folder.path + L"\\missing.lic";
  Seen first;
  std::optional<std::wstring> chosen;
  {
    Helper answer([&] { Answer(first, missing); });
    chosen = dialog.Execute(nullptr);
  }
  ASSERT_TRUE(chosen.has_value()) << "no check that the file exists";
  EXPECT_EQ(Utf8(*chosen), Utf8(missing));
  EXPECT_EQ(first.dialogs, 1);
  EXPECT_EQ(Utf8(first.name), "");
  EXPECT_EQ(Utf8(first.filter).rfind("Файлы лицензий 1С", 0), 0u) << Utf8(first.filter);

  Seen second;
  {
    Helper answer([&] { Answer(second, L""); });
    chosen = dialog.Execute(nullptr);
  }
  EXPECT_FALSE(chosen.has_value()) << "cancelled";
  EXPECT_NE(Utf8(second.name).find("missing.lic"), std::string::npos)
      << "the last choice is the initial name";
  EXPECT_EQ(Utf8(dialog.fileName), Utf8(missing)) << "a cancel keeps the last choice";
}

TEST(SaveDialog, ProposesTheNameAndFolderAndAddsTheDefaultExtension) {
  InitializeOnce();
  Folder folder;
  const HANDLE existing = CreateFileW((folder.path + L"\\exists.txt").c_str(), GENERIC_WRITE, 0, nullptr,
                                      CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(existing, "x", 1, &written, nullptr);
  CloseHandle(existing);
  struct Case {
    const wchar_t* typed;
    std::wstring result;
  } cases[] = {
      {L"shop_DECODE_INFO", folder.path + L"\\shop_DECODE_INFO.txt"},
      {L"report.csv", folder.path + L"\\report.csv"},
      {L"exists.txt", folder.path + L"\\exists.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.typed));
    SaveDialog dialog;
    dialog.title = L"Сохранение данных";
    dialog.filter = L"Текстовый файл|*.txt";
    dialog.defaultExtension = L"txt";
    dialog.fileName = L"shop_DECODE_INFO";
    dialog.initialFolder = folder.path;
    Seen seen;
    std::optional<std::wstring> chosen;
    {
      Helper answer([&] { Answer(seen, c.typed); });
      chosen = dialog.Execute(nullptr);
    }
    EXPECT_EQ(Utf8(seen.caption), "Сохранение данных");
    EXPECT_EQ(Utf8(seen.name), "shop_DECODE_INFO");
    EXPECT_EQ(Utf8(seen.filter).rfind("Текстовый файл", 0), 0u) << Utf8(seen.filter);
    EXPECT_EQ(seen.dialogs, 1) << "no question before replacing a file";
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(Utf8(*chosen), Utf8(c.result)) << "relative to the initial folder";
  }
}
