#pragma once
#include <windows.h>

#include <optional>
#include <string>

namespace orv {

// The standard file dialogs with the framework's default options: no check that the file or
// its folder exists, read-only files accepted, no question before replacing a file.
// Filters are written as in the layouts: "description|pattern|description|pattern...".

class OpenDialog {
 public:
  std::wstring filter;
  std::wstring fileName;  // the initial name; a confirmed choice is kept for the next time

  // The full path chosen; nothing when the user cancels or the dialog cannot be shown.
  std::optional<std::wstring> Execute(HWND owner);
};

class SaveDialog {
 public:
  std::wstring title;
  std::wstring filter;
  std::wstring defaultExtension;  // without the dot; added to a name confirmed without one
  std::wstring fileName;
  std::wstring initialFolder;

  std::optional<std::wstring> Execute(HWND owner);
};

}  // namespace orv
