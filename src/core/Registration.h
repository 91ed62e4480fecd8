#pragma once
#include <string>
#include <vector>

namespace orv {

// What "/register" writes for the current user, under HKCU\Software\Classes and nowhere else:
//
//   SystemFileAssociations\.lic\shell\Orvandel    the verb on .lic files, its icon, and
//                                                 MultiSelectModel=Player (a selection of more
//                                                 than 15 files is not cut)
//     \command                                    "<program>" "%1"
//   Directory\shell\Orvandel(\command)            the verb on folders, "%1"
//   Directory\Background\shell\Orvandel(\command) the same on a folder's background, "%V"
//   Applications\Orvandel.exe                     "Open with": its name, SupportedTypes\.lic,
//                                                 shell\open\command
//   Orvandel.LicenceFile                          the ProgID "Open with" lists ...
//   .lic\OpenWithProgids                          ... named here, beside the user's default
//
// The default value of .lic (the user's default program) and Explorer's UserChoice are never
// written. "/unregister" removes these values by name, whatever program path they hold, then
// every key of these paths that holds nothing any more; a value of someone else's keeps its key.
struct RegistryValue {
  std::wstring key;   // under HKCU\Software\Classes
  std::wstring name;  // empty: the key's default value
  std::wstring data;  // a string (REG_SZ)
  bool operator==(const RegistryValue&) const = default;
};

// The values for the program at this full path, in the order they are written.
std::vector<RegistryValue> RegistrationValues(const std::wstring& program);

// Every key on the values' paths, the deepest first: the order in which the empty ones go.
std::vector<std::wstring> RegistrationKeys();

// What the commands print (Russian). `removed`: "key" or "key: value" lines of what went.
std::wstring RegisteredText(const std::wstring& program);
std::wstring UnregisteredText(const std::vector<std::wstring>& removed);
// A failure's one line, for the standard error.
std::wstring RegistrationFailedText(bool unregister, const std::wstring& message);
// A failure of /register once it had written: `undone`, all of it is back as it was.
std::wstring RegistrationUndoneText(const std::wstring& message, bool undone);

}  // namespace orv
