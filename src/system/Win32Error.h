#pragma once
#include <windows.h>

#include <string>

namespace orv {

// The system's text for an error code, without the trailing line break and dot.
std::wstring SystemErrorMessage(DWORD code);

// "Cannot create file "<path>". <system text>" for the last error.
[[noreturn]] void RaiseCreateError(const std::wstring& path, DWORD code);
// "Cannot open file "<path>". <system text>" for the last error.
[[noreturn]] void RaiseOpenError(const std::wstring& path, DWORD code);

}  // namespace orv
