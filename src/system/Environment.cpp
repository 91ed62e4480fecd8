/*
 * Wraps the Windows calls for environment variables and full paths, turning their buffer-size
 * conventions into plain strings.
 */
#include "system/Environment.h"

#include <windows.h>

namespace orv {

std::wstring GetEnvironment(const wchar_t* name) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(name, value.data(), size);
  // Success returns the length without the null, so below `size`; a value that grew between the
  // two calls yields empty.
  value.resize(length < size ? length : 0);
  return value;
}

void SetEnvironment(const wchar_t* name, const std::wstring& value) {
  SetEnvironmentVariableW(name, value.c_str());
}

std::wstring FullPathOf(const std::wstring& path) {
  std::wstring full(MAX_PATH, L'\0');
  DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  // Too small a buffer returns the size needed, null included: a 300-character path gives 301, and
  // the second call then returns 300.
  if (length >= full.size()) {
    full.resize(length);
    length = GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
  }
  if (length == 0 || length >= full.size()) return path;
  full.resize(length);
  return full;
}

}  // namespace orv
