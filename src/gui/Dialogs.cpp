/*
 * Fills an OPENFILENAMEW for the system's file dialogs and runs them. Each Execute builds a
 * Dialog, which owns the filter and path memory that the structure points into, and copies a
 * confirmed path back to fileName. A cancel or failure leaves fileName as it was.
 */
#include "gui/Dialogs.h"

#include <commdlg.h>

#include <vector>

namespace orv {
namespace {

// "a|b|c|d" as the dialogs take it: every piece ended by a zero, and one more zero.
std::wstring FilterPieces(const std::wstring& filter) {
  // "a|b" becomes a, zero, b, zero, zero; the doubled zero is where the dialog stops reading.
  std::wstring pieces = filter;
  for (wchar_t& c : pieces)
    if (c == L'|') c = L'\0';
  pieces.push_back(L'\0');
  pieces.push_back(L'\0');
  return pieces;
}

constexpr DWORD kMaxPath = 32768;
constexpr DWORD kDefaultOptions = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING;

struct Dialog {
  Dialog(HWND owner, const std::wstring& filterText, const std::wstring& fileName)
      : filter(FilterPieces(filterText)), buffer(kMaxPath, L'\0') {
    // At most kMaxPath - 1 characters are copied, so the zero-filled buffer stays terminated
    // however long the name is.
    fileName.copy(buffer.data(), kMaxPath - 1);
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    // The pointer goes into this object's own filter, so a copied Dialog would still refer to the
    // original's memory.
    ofn.lpstrFilter = filterText.empty() ? nullptr : filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = kMaxPath;
    ofn.Flags = kDefaultOptions;
  }
  std::wstring Chosen() const { return std::wstring(buffer.data()); }

  std::wstring filter;
  std::vector<wchar_t> buffer;
  OPENFILENAMEW ofn{};
};

}  // namespace

std::optional<std::wstring> OpenDialog::Execute(HWND owner) {
  Dialog dialog(owner, filter, fileName);
  if (!GetOpenFileNameW(&dialog.ofn)) return std::nullopt;
  fileName = dialog.Chosen();
  return fileName;
}

std::optional<std::wstring> SaveDialog::Execute(HWND owner) {
  Dialog dialog(owner, filter, fileName);
  dialog.ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
  dialog.ofn.lpstrDefExt = defaultExtension.empty() ? nullptr : defaultExtension.c_str();
  dialog.ofn.lpstrInitialDir = initialFolder.empty() ? nullptr : initialFolder.c_str();
  if (!GetSaveFileNameW(&dialog.ofn)) return std::nullopt;
  fileName = dialog.Chosen();
  return fileName;
}

}  // namespace orv
