/*
 * Holds the registry values that tie the program to .lic files and folders, and the texts that
 * report on writing and removing them. One table of values is the source for both directions:
 * registration takes it with the program's path, and the list of keys to clean up is derived from
 * the same table, so a value added there is covered by removal as well. Key paths are relative to
 * the current user's classes key, which only the printed texts spell out.
 */
#include "Registration.h"

#include <algorithm>

#include "Text.h"

namespace orv {
namespace {

constexpr const wchar_t* kLicenceVerb = L"SystemFileAssociations\\.lic\\shell\\Orvandel";
constexpr const wchar_t* kFolderVerb = L"Directory\\shell\\Orvandel";
constexpr const wchar_t* kBackgroundVerb = L"Directory\\Background\\shell\\Orvandel";
constexpr const wchar_t* kApplication = L"Applications\\Orvandel.exe";
constexpr const wchar_t* kProgId = L"Orvandel.LicenceFile";
constexpr const wchar_t* kLicenceText = L"Показать данные лицензии (Orvandel)";
constexpr const wchar_t* kFolderText = L"Найти лицензии в папке (Orvandel)";
constexpr const wchar_t* kClasses = L"HKCU\\Software\\Classes\\";

// Both parts are quoted so that a path with spaces stays one argument: C:\My Tools\a.exe with %1
// gives "C:\My Tools\a.exe" "%1".
std::wstring Command(const std::wstring& program, const wchar_t* placeholder) {
  return L"\"" + program + L"\" \"" + placeholder + L"\"";
}

}  // namespace

std::vector<RegistryValue> RegistrationValues(const std::wstring& program) {
  // The suffix picks the first icon in the program file.
  const std::wstring icon = program + L",0";
  const std::wstring key = kLicenceVerb, folder = kFolderVerb, background = kBackgroundVerb;
  const std::wstring application = kApplication, progId = kProgId;
  return {
      {key, L"", kLicenceText},
      {key, L"Icon", icon},
      {key, L"MultiSelectModel", L"Player"},
      {key + L"\\command", L"", Command(program, L"%1")},
      {folder, L"", kFolderText},
      {folder, L"Icon", icon},
      {folder + L"\\command", L"", Command(program, L"%1")},
      {background, L"", kFolderText},
      {background, L"Icon", icon},
      {background + L"\\command", L"", Command(program, L"%V")},
      {application, L"FriendlyAppName", L"Orvandel"},
      {application + L"\\SupportedTypes", L".lic", L""},
      {application + L"\\shell\\open\\command", L"", Command(program, L"%1")},
      {progId, L"", L"Файл лицензии 1С"},
      {progId + L"\\DefaultIcon", L"", icon},
      {progId + L"\\shell\\open\\command", L"", Command(program, L"%1")},
      {L".lic\\OpenWithProgids", progId, L""},
  };
}

std::vector<std::wstring> RegistrationKeys() {
  std::vector<std::wstring> keys;
  // The path goes only into names' data, never into a key, so an empty one yields the same keys.
  for (const RegistryValue& value : RegistrationValues(L"")) {
    // Walks from the full key up to its root: .lic\OpenWithProgids gives itself, then .lic. The
    // search restarts one character left of the last separator; starting on it would find the same
    // one again and never end.
    for (std::size_t end = value.key.size(); end != std::wstring::npos && end > 0;
         end = value.key.rfind(L'\\', end - 1)) {
      const std::wstring key = value.key.substr(0, end);
      // Branches share parents, such as Directory, which must be listed once. These parents also
      // belong to other programs, so a caller may delete a key only when it is empty.
      if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    }
  }
  // Deeper keys first; among keys of one depth, the order of the values.
  std::stable_sort(keys.begin(), keys.end(), [](const std::wstring& a, const std::wstring& b) {
    // The number of separators is the depth: Directory\shell\Orvandel\command has three and
    // precedes Directory\shell\Orvandel with two. A parent can become empty only after its subkeys
    // are gone.
    return std::count(a.begin(), a.end(), L'\\') > std::count(b.begin(), b.end(), L'\\');
  });
  return keys;
}

std::wstring RegisteredText(const std::wstring& program) {
  return JoinLines({
      L"Orvandel зарегистрирован для текущего пользователя (HKCU\\Software\\Classes):",
      L"    файлы *.lic: \"" + std::wstring(kLicenceText) + L"\";",
      L"    папки и фон папки: \"" + std::wstring(kFolderText) + L"\";",
      L"    \"Открыть с помощью\" для файлов *.lic.",
      L"Программа: " + program,
      L"Программа по умолчанию для файлов *.lic не изменена. Отменить: Orvandel.exe /unregister",
  });
}

std::wstring UnregisteredText(const std::vector<std::wstring>& removed) {
  if (removed.empty())
    return JoinLines({L"Orvandel не был зарегистрирован для текущего пользователя: удалять нечего."});
  std::vector<std::wstring> lines{L"Удалено из реестра текущего пользователя:"};
  for (const std::wstring& item : removed) lines.push_back(L"    " + std::wstring(kClasses) + item);
  return JoinLines(lines);
}

std::wstring RegistrationFailedText(bool unregister, const std::wstring& message) {
  return (unregister ? L"Не удалось удалить регистрацию Orvandel: "
                     : L"Не удалось зарегистрировать Orvandel: ") +
         message;
}

// The full stop after the message is added here, so the message should come without one.
std::wstring RegistrationUndoneText(const std::wstring& message, bool undone) {
  return RegistrationFailedText(false, message) +
         (undone ? L". Записанное удалено." : L". Записанное удалить не удалось.");
}

}  // namespace orv
