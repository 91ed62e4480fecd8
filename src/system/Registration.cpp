/*
 * Writes the program's entries under the user's Software\Classes key, or takes them away, and
 * reports the outcome on the console. Registration goes through a journal that notes each value's
 * former content and each key it creates, so that a failure part way can be rolled back. Removal
 * keeps no journal: it deletes the values first, then those keys that are left empty.
 * RegistrationCommand opens the root key, runs one of the two and turns the result into an exit
 * code, 0 or 2.
 */
#include "system/Registration.h"

#include <shlobj.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "core/Error.h"
#include "core/Registration.h"
#include "core/Text.h"
#include "system/Console.h"
#include "system/Win32Error.h"

namespace orv {
namespace {

// Owns an open registry key.
class Key {
 public:
  Key() = default;
  Key(Key&& other) noexcept : key_(std::exchange(other.key_, nullptr)) {}
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  ~Key() {
    if (key_) RegCloseKey(key_);
  }
  // Does not close a key already held, so it is for a Key that is still empty.
  HKEY* Out() { return &key_; }
  HKEY Get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// `key` is relative to the Classes root; the message adds the part before it.
[[noreturn]] void Raise(LSTATUS status, const std::wstring& key) {
  throw EOSError(SystemErrorMessage(static_cast<DWORD>(status)) + L" (HKCU\\Software\\Classes\\" + key +
                 L")");
}

// Type and raw bytes are kept as found, so a value that was not REG_SZ goes back unchanged too.
struct StoredValue {
  DWORD type = REG_NONE;
  std::vector<BYTE> bytes;
};

std::optional<StoredValue> ReadValue(HKEY key, const std::wstring& name) {
  StoredValue value;
  DWORD size = 0;
  if (RegQueryValueExW(key, name.c_str(), nullptr, &value.type, nullptr, &size) != ERROR_SUCCESS) return {};
  value.bytes.resize(size);
  if (RegQueryValueExW(key, name.c_str(), nullptr, &value.type, value.bytes.data(), &size) != ERROR_SUCCESS)
    return {};
  // The second call sets `size` to what it really wrote, which may be less than was first
  // reported.
  value.bytes.resize(size);
  return value;
}

// What a registration changed, so that a failure can take it back, newest first.
class Journal {
 public:
  explicit Journal(HKEY classes) : classes_(classes) {}

  // The key opened for setting values; each level of its path made here is noted.
  Key Open(const std::wstring& path) {
    // For a\b\c this opens a, then a\b, then a\b\c. One call could create the whole path, but its
    // disposition speaks for the last level only, and the parents made on the way would go
    // unnoted.
    for (std::size_t end = path.find(L'\\');; end = path.find(L'\\', end + 1)) {
      const std::wstring level = path.substr(0, end);
      Key opened;
      DWORD disposition = 0;
      const LSTATUS status =
          RegCreateKeyExW(classes_, level.c_str(), 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr,
                          opened.Out(), &disposition);
      if (status != ERROR_SUCCESS) Raise(status, level);
      // Keys that were there before are not noted, so Undo leaves them in place.
      if (disposition == REG_CREATED_NEW_KEY) made_.push_back(level);
      if (end == std::wstring::npos) return opened;
    }
  }

  void Set(const RegistryValue& value) {
    const Key key = Open(value.key);
    // Noted before the write, so that Undo also covers a write that fails.
    values_.push_back({value.key, value.name, ReadValue(key.Get(), value.name)});
    const auto* data = reinterpret_cast<const BYTE*>(value.data.c_str());
    // The size is in bytes and counts the closing null: three characters give (3 + 1) * 2 = 8.
    const auto size = static_cast<DWORD>((value.data.size() + 1) * sizeof(wchar_t));
    const LSTATUS status = RegSetValueExW(key.Get(), value.name.c_str(), 0, REG_SZ, data, size);
    if (status != ERROR_SUCCESS) Raise(status, value.key);
  }

  // Every value as it was, then the keys made, deepest (latest) first. True when all went back.
  bool Undo() {
    bool undone = true;
    // Going backwards matters when one value was set twice: the oldest note is applied last and
    // wins.
    for (auto it = values_.rbegin(); it != values_.rend(); ++it) {
      Key key;
      // One key that cannot be opened does not stop the rest from going back; it only makes the
      // result false.
      if (RegOpenKeyExW(classes_, it->key.c_str(), 0, KEY_SET_VALUE, key.Out()) != ERROR_SUCCESS) {
        undone = false;
        continue;
      }
      const LSTATUS status =
          it->before ? RegSetValueExW(key.Get(), it->name.c_str(), 0, it->before->type,
                                      it->before->bytes.data(), static_cast<DWORD>(it->before->bytes.size()))
                     : RegDeleteValueW(key.Get(), it->name.c_str());
      // A value that was absent before and is absent now counts as undone: its write may never
      // have happened.
      undone = undone && (status == ERROR_SUCCESS || (!it->before && status == ERROR_FILE_NOT_FOUND));
    }
    // RegDeleteKeyW refuses a key that has sub-keys, hence the reverse order. The call stands left
    // of && so that it runs even after an earlier failure.
    for (auto it = made_.rbegin(); it != made_.rend(); ++it)
      undone = RegDeleteKeyW(classes_, it->c_str()) == ERROR_SUCCESS && undone;
    return undone;
  }

 private:
  struct Change {
    std::wstring key, name;
    std::optional<StoredValue> before;
  };
  HKEY classes_;
  std::vector<Change> values_;
  std::vector<std::wstring> made_;
};

// A key that holds no value and no sub-key.
bool Empty(HKEY classes, const std::wstring& path) {
  Key key;
  // A key that is missing or cannot be read counts as not empty, so the caller passes over it.
  if (RegOpenKeyExW(classes, path.c_str(), 0, KEY_QUERY_VALUE, key.Out()) != ERROR_SUCCESS) return false;
  DWORD keys = 0, values = 0;
  if (RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, &keys, nullptr, nullptr, &values, nullptr,
                       nullptr, nullptr, nullptr) != ERROR_SUCCESS)
    return false;
  return keys == 0 && values == 0;
}

// RemoveRegistration cuts the key back out of this label at the first ": ", so the two must change
// together.
std::wstring ValueLabel(const RegistryValue& value) {
  return value.key + L": " + (value.name.empty() ? L"(по умолчанию)" : value.name);
}

// The program's own full path, as Explorer will start it.
std::wstring ThisProgram() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) RaiseLastError(L"GetModuleFileNameW");
    // A path that does not fit is cut and the buffer's full size returned, so only a smaller
    // length proves it whole. The buffer then doubles, from 260 to 520 and on.
    if (length < path.size()) return path.substr(0, length);
    path.resize(path.size() * 2);
  }
}

std::vector<std::wstring> RemoveRegistration(HKEY classes) {
  std::vector<std::wstring> removedValues, removedKeys;
  // Only the key and name of each value are used here, not its data.
  for (const RegistryValue& value : RegistrationValues(L"")) {
    Key key;
    LSTATUS status = RegOpenKeyExW(classes, value.key.c_str(), 0, KEY_SET_VALUE, key.Out());
    // A key or value that is already gone is no error, so removal can be repeated.
    if (status == ERROR_FILE_NOT_FOUND) continue;
    if (status == ERROR_SUCCESS) status = RegDeleteValueW(key.Get(), value.name.c_str());
    if (status == ERROR_FILE_NOT_FOUND) continue;
    if (status != ERROR_SUCCESS) Raise(status, value.key);
    removedValues.push_back(ValueLabel(value));
  }
  // Runs after the values are gone, since a key still holding anything, another program's entries
  // included, stays. A parent can go only if its sub-keys come earlier in the list.
  for (const std::wstring& path : RegistrationKeys()) {
    if (!Empty(classes, path)) continue;
    const LSTATUS status = RegDeleteKeyW(classes, path.c_str());
    if (status != ERROR_SUCCESS) Raise(status, path);
    removedKeys.push_back(path);
  }
  // A value is named on its own only where its key stays.
  std::vector<std::wstring> removed;
  for (const std::wstring& label : removedValues) {
    // If key K went, its label "K: name" is dropped and K alone is listed; if K stayed, the label
    // is what tells of the removed value.
    const std::wstring key = label.substr(0, label.find(L": "));
    if (std::find(removedKeys.begin(), removedKeys.end(), key) == removedKeys.end()) removed.push_back(label);
  }
  removed.insert(removed.end(), removedKeys.begin(), removedKeys.end());
  return removed;
}

}  // namespace

void RegisterProgram(HKEY classes, const std::wstring& program) {
  Journal journal(classes);
  try {
    for (const RegistryValue& value : RegistrationValues(program)) journal.Set(value);
  } catch (const Exception& e) {
    // Undo comes before the throw because the message says whether everything went back.
    const bool undone = journal.Undo();
    throw EOSError(RegistrationUndoneText(e.Message(), undone));
  }
}

std::vector<std::wstring> UnregisterProgram(HKEY classes) {
  try {
    return RemoveRegistration(classes);
  } catch (const Exception& e) {
    throw EOSError(RegistrationFailedText(true, e.Message()));
  }
}

int RegistrationCommand(bool unregister) {
  const ParentConsole console;
  Key classes;
  const LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Classes", 0, nullptr, 0,
                                         KEY_ALL_ACCESS, nullptr, classes.Out(), nullptr);
  if (status != ERROR_SUCCESS) {
    console.ErrorLine(RegistrationFailedText(unregister, SystemErrorMessage(static_cast<DWORD>(status))));
    return 2;
  }
  // Each error of the two says what failed and, for a registration, that its writes went back.
  try {
    std::wstring said;
    if (unregister) {
      said = UnregisteredText(UnregisterProgram(classes.Get()));
    } else {
      // Found before the first write, so a failure here leaves the registry untouched.
      const std::wstring program = ThisProgram();
      RegisterProgram(classes.Get(), program);
      said = RegisteredText(program);
    }
    // Tells Explorer to reread the file associations; reached only when the change succeeded.
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
    console.Line(TrimControl(said));
    return 0;
  } catch (const Exception& e) {
    console.ErrorLine(e.Message());
    return 2;
  }
}

}  // namespace orv
