/*
 * Flattens a registry key into a map of strings that tests can compare, and makes and removes keys
 * for them. RegistryTree opens the starting key and ReadTree descends from it, adding to one
 * shared map. ScratchKey ties a key's life to an object and leaves the removal to
 * DeleteRegistryTree.
 */
#include "Registry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace orv::test {
namespace {

std::wstring Hex(const std::vector<BYTE>& bytes) {
  std::wstring text;
  wchar_t digits[4];
  for (BYTE b : bytes) {
    swprintf(digits, 4, L"%02x", b);
    text += digits;
  }
  return text;
}

// The starting key has the empty prefix. Below it, a string "abc" named N in key sub becomes
// "sub\[N]" = "1:abc", and a DWORD 5 becomes "4:05000000", its bytes in stored order.
void ReadTree(HKEY key, const std::wstring& prefix, std::map<std::wstring, std::wstring>& tree) {
  tree[prefix] = L"";
  for (DWORD i = 0;; ++i) {
    wchar_t name[16384];
    DWORD nameLength = 16384, type = 0, size = 0;
    if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
    // The spare bytes keep the buffer from being empty for a value without data.
    std::vector<BYTE> data(size + 2);
    // The first call put the name's length here; the second needs the buffer's size again.
    nameLength = 16384;
    RegEnumValueW(key, i, name, &nameLength, nullptr, &type, data.data(), &size);
    data.resize(size);
    std::wstring text;
    // Strings may be stored with or without a terminator, so trailing nulls are dropped below and
    // both forms compare equal.
    if (type == REG_SZ || type == REG_EXPAND_SZ)
      text.assign(reinterpret_cast<const wchar_t*>(data.data()), size / sizeof(wchar_t));
    else
      text = Hex(data);
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    tree[prefix + L"[" + name + L"]"] = std::to_wstring(type) + L":" + text;
  }
  for (DWORD i = 0;; ++i) {
    // A key name has at most 255 characters, plus the terminator.
    wchar_t name[256];
    DWORD nameLength = 256;
    if (RegEnumKeyExW(key, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    HKEY sub = nullptr;
    if (RegOpenKeyExW(key, name, 0, KEY_READ, &sub) != ERROR_SUCCESS) continue;
    ReadTree(sub, prefix + name + L"\\", tree);
    RegCloseKey(sub);
  }
}

}  // namespace

std::map<std::wstring, std::wstring> RegistryTree(HKEY root, const std::wstring& path) {
  std::map<std::wstring, std::wstring> tree;
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return tree;
  ReadTree(key, L"", tree);
  RegCloseKey(key);
  return tree;
}

ScratchKey::ScratchKey() {
  static int count = 0;
  // The process ID keeps parallel test programs apart, the counter the keys within one.
  path =
      L"Software\\OrvandelTests\\" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++count);
  EXPECT_EQ(
      RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
      ERROR_SUCCESS);
}

ScratchKey::~ScratchKey() {
  RegCloseKey(key);
  DeleteRegistryTree(HKEY_CURRENT_USER, path);
}

void SetRegistryString(HKEY root, const std::wstring& key, const std::wstring& name,
                       const std::wstring& data) {
  HKEY opened = nullptr;
  ASSERT_EQ(RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &opened, nullptr),
            ERROR_SUCCESS);
  // The size is in bytes and includes the terminating null.
  EXPECT_EQ(RegSetValueExW(opened, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                           static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
  RegCloseKey(opened);
}

// For A\B\C, A\B is made lasting and C volatile. The key needs at least one backslash to be split
// at.
void MakeVolatileKey(HKEY root, const std::wstring& key) {
  // Only the last key: keys made on the way would be volatile too.
  const std::size_t cut = key.rfind(L'\\');
  HKEY parent = nullptr, opened = nullptr;
  ASSERT_EQ(RegCreateKeyExW(root, key.substr(0, cut).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &parent,
                            nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(RegCreateKeyExW(parent, key.substr(cut + 1).c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &opened, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(opened);
  RegCloseKey(parent);
}

void DeleteRegistryTree(HKEY root, const std::wstring& key) {
  // Results are ignored, so a key that is already gone is no error.
  RegDeleteTreeW(root, key.c_str());
  RegDeleteKeyW(root, key.c_str());
}

}  // namespace orv::test
