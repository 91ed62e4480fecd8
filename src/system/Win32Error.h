#pragma once
#include <windows.h>

#include <exception>
#include <string>

namespace orv {

// The text of an error, for the boxes and the console: the message of our errors, what() of
// others (in the ANSI code page).
std::wstring ErrorMessage(const std::exception_ptr& error);

// The system's text for an error code, without the trailing line break and dot. No code (0)
// is no error: "код ошибки не получен", never the system's text for success.
std::wstring SystemErrorMessage(DWORD code);

// EOSError with the system's text for the last error, taken at once. A call that failed without
// setting one is named instead: "<call> : код ошибки не получен".
[[noreturn]] void RaiseLastError(const wchar_t* call);

// The system's text for a result; a Win32 error wrapped in a result gives that error's text,
// a result the system has no text for "Error 0x" and its eight hex digits; S_OK, no failure at
// all, "код ошибки не получен".
std::wstring ResultMessage(HRESULT result);
// EOSError with ResultMessage.
[[noreturn]] void RaiseResult(HRESULT result);
// RaiseResult for a failed result (FAILED: S_FALSE passes).
inline void CheckResult(HRESULT result) {
  if (FAILED(result)) RaiseResult(result);
}

// EFCreateError "Cannot create file "<path>". <system text>" for the error `code`, taken by the
// caller before anything could change the last error.
[[noreturn]] void RaiseCreateError(const std::wstring& path, DWORD code);
// EWriteError "Cannot write file "<path>". <system text>" for the error `code` (a full disk:
// "Недостаточно места на диске").
[[noreturn]] void RaiseWriteError(const std::wstring& path, DWORD code);
// EFOpenError "Cannot open file "<path>". <system text>" for the error `code`.
[[noreturn]] void RaiseOpenError(const std::wstring& path, DWORD code);

}  // namespace orv
