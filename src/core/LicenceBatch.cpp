#include "LicenceBatch.h"

#include <algorithm>

#include "Text.h"

namespace orv {
namespace {

bool IsLicenceFileName(std::wstring_view name) {
  constexpr std::wstring_view kExtension = L".lic";
  return name.size() >= kExtension.size() &&
         EqualsIgnoringCase(name.substr(name.size() - kExtension.size()), kExtension);
}

bool NameBefore(const std::wstring& a, const std::wstring& b) {
  const auto folded = [](const std::wstring& s) {
    std::wstring f(s);
    std::transform(f.begin(), f.end(), f.begin(), FoldCase);
    return f;
  };
  const std::wstring fa = folded(a), fb = folded(b);
  return fa != fb ? fa < fb : a < b;  // names that differ only in case keep one order
}

}  // namespace

std::vector<std::wstring> LicenceFilesInOrder(std::vector<std::wstring> names) {
  std::erase_if(names, [](const std::wstring& name) { return !IsLicenceFileName(name); });
  std::sort(names.begin(), names.end(), NameBefore);
  return names;
}

std::wstring NoLicenceInFolderText(std::wstring_view folder) {
  return L"В папке " + std::wstring(folder) + L" нет файлов лицензий (*.lic).";
}

}  // namespace orv
