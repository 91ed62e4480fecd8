/*
 * Picks the licence files out of a folder's names, tells whether a run has a licence step, and
 * words the messages for steps and reports that came to nothing. The functions share no state:
 * each works from its arguments alone and returns a new value.
 */
#include "LicenceBatch.h"

#include <algorithm>

#include "Text.h"

namespace orv {
namespace {

// The length is tested first because the subtraction would wrap for a name shorter than four
// characters.
bool IsLicenceFileName(std::wstring_view name) {
  constexpr std::wstring_view kExtension = L".lic";
  return name.size() >= kExtension.size() &&
         SameFileName(name.substr(name.size() - kExtension.size()), kExtension);
}

// Gives false for two equal names, as std::sort requires of its order.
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

bool HoldsLicence(const std::vector<LicenceItem>& items) {
  return std::any_of(items.begin(), items.end(), [](const LicenceItem& item) { return item.IsLicence(); });
}

std::wstring ReportNamesTakenText(std::wstring_view firstName, std::wstring_view secondName) {
  if (SameFileName(firstName, secondName))
    return L"файл " + std::wstring(firstName) + L" уже занят отчётом другой лицензии";
  return L"файлы " + std::wstring(firstName) + L" и " + std::wstring(secondName) +
         L" уже заняты отчётами других лицензий";
}

std::wstring RefusedPathText(std::wstring_view path) {
  std::wstring shown(path);
  // Control characters become "?", so a line break in the path cannot split the message.
  for (wchar_t& c : shown)
    if (c < 0x20) c = L'?';
  return L"Путь " + shown +
         L" не принят: нужен полный путь к файлу или папке (X:\\... или \\\\сервер\\...) "
         L"без подстановочных знаков, потоков и имён устройств.";
}

std::wstring NoLicenceInFolderText(std::wstring_view folder) {
  return L"В папке " + std::wstring(folder) + L" нет файлов лицензий (*.lic).";
}

}  // namespace orv
