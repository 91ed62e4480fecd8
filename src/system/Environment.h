#pragma once
#include <string>

namespace orv {

// The value of an environment variable; empty when it is unset.
std::wstring GetEnvironment(const wchar_t* name);
std::wstring CurrentDirectory();

}  // namespace orv
