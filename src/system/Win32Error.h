#pragma once
#include <windows.h>

#include <exception>
#include <string>

namespace orv {

// The text of an error, for the boxes and the console: the message of our errors, what() of
// others (in the ANSI code page).
std::wstring ErrorMessage(const std::exception_ptr& error);

// The system's text for an error code, without the trailing line break and dot.
std::wstring SystemErrorMessage(DWORD code);

// "Cannot create file "<path>". <system text>" for the last error.
[[noreturn]] void RaiseCreateError(const std::wstring& path, DWORD code);
// "Cannot open file "<path>". <system text>" for the last error.
[[noreturn]] void RaiseOpenError(const std::wstring& path, DWORD code);

}  // namespace orv
