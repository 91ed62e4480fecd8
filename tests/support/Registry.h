#pragma once
// The registry as the tests compare it: a key's whole tree read into one map.
#include <windows.h>

#include <map>
#include <string>

namespace orv::test {

// Every key under `path` of `root` (as "sub\key\", empty keys included) and every value (as
// "sub\key\[name]" = "type:data", a string's data as text, other data in hex). Empty when the
// key is not there.
std::map<std::wstring, std::wstring> RegistryTree(HKEY root, const std::wstring& path);

// A scratch key under HKCU\Software, removed with everything in it at the end.
struct ScratchKey {
  ScratchKey();
  ~ScratchKey();
  ScratchKey(const ScratchKey&) = delete;
  ScratchKey& operator=(const ScratchKey&) = delete;
  std::wstring path;  // under HKEY_CURRENT_USER
  HKEY key = nullptr;
};

// A string value set, its key and the key's parents made where missing.
void SetRegistryString(HKEY root, const std::wstring& key, const std::wstring& name,
                       const std::wstring& data);
// A volatile key below a lasting parent: no lasting key can be made under it
// (ERROR_CHILD_MUST_BE_VOLATILE), a failure the registry itself gives midway through a
// registration.
void MakeVolatileKey(HKEY root, const std::wstring& key);
void DeleteRegistryTree(HKEY root, const std::wstring& key);

}  // namespace orv::test
