/*
 * Looks up a system function at run time, so a Windows that lacks it gives null instead of a
 * program that cannot start. SystemModule finds or loads the library, and a failure there skips
 * the name lookup.
 */
#include "system/SystemFunction.h"

#include <string>

namespace orv {
namespace {

HMODULE SystemModule(const wchar_t* module) {
  if (const HMODULE loaded = GetModuleHandleW(module)) return loaded;
  if (const HMODULE loaded = LoadLibraryExW(module, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) return loaded;
  // Vista, and Windows 7 without KB2533623, refuse the flag: the full path instead.
  if (GetLastError() != ERROR_INVALID_PARAMETER) return nullptr;
  wchar_t folder[MAX_PATH];
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  const std::wstring path = std::wstring(folder, length) + L'\\' + module;
  // Given a full path, this flag makes the loader look for the library's dependencies in its own
  // folder, not in the program's.
  return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace

FARPROC SystemProcAddress(const wchar_t* module, const char* name) {
  const HMODULE handle = SystemModule(module);
  return handle ? GetProcAddress(handle, name) : nullptr;
}

}  // namespace orv
