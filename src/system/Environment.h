#pragma once
#include <string>

namespace orv {

// The value of an environment variable; empty when it is unset.
std::wstring GetEnvironment(const wchar_t* name);
void SetEnvironment(const wchar_t* name, const std::wstring& value);
// The path made full against the current directory and drive, as the system does it; the
// path as it is when the system cannot.
std::wstring FullPathOf(const std::wstring& path);

}  // namespace orv
