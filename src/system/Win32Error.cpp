/*
 * Turns Windows error codes, results and caught exceptions into text, and raises typed errors
 * carrying it. Lookups of system text go through SystemErrorMessage, which gives an empty string
 * when the system has none; ResultMessage alone replaces that with the number.
 */
#include "system/Win32Error.h"

#include <cwchar>

#include "core/Error.h"
#include "system/Encoding.h"
#include "system/LocalMemory.h"

namespace orv {

std::wstring ErrorMessage(const std::exception_ptr& error) {
  try {
    // Rethrowing is the way to reach the type behind the pointer, which must not be null.
    std::rethrow_exception(error);
  } catch (const Exception& e) {
    return e.Message();
  } catch (const std::exception& e) {
    return AnsiToWide(e.what());
  } catch (...) {
    return L"Unknown error";
  }
}

namespace {
constexpr wchar_t kNoErrorCode[] = L"код ошибки не получен";
}  // namespace

std::wstring SystemErrorMessage(DWORD code) {
  if (code == ERROR_SUCCESS) return kNoErrorCode;
  LocalMemory<wchar_t*> buffer;
  // With ALLOCATE_BUFFER the call stores a pointer to its own buffer, hence the cast;
  // IGNORE_INSERTS leaves marks such as %1 alone, as no arguments are given.
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                          FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ARGUMENT_ARRAY,
                                      nullptr, code, 0, reinterpret_cast<wchar_t*>(buffer.Put()), 0, nullptr);
  // A failed lookup leaves the buffer null and the text empty.
  std::wstring text(buffer ? buffer.Get() : L"", buffer ? length : 0);
  while (!text.empty() && (text.back() <= L' ' || text.back() == L'.')) text.pop_back();
  return text;
}

void RaiseLastError(const wchar_t* call) {
  // Read before any string is built, since an allocation may change it.
  const DWORD code = GetLastError();
  if (code == ERROR_SUCCESS) throw EOSError(std::wstring(call) + L" : " + kNoErrorCode);
  throw EOSError(SystemErrorMessage(code));
}

std::wstring ResultMessage(HRESULT result) {
  // 0x80070005 has the Win32 facility and code 5, so it reads as error 5.
  const std::wstring text = HRESULT_FACILITY(result) == FACILITY_WIN32
                                ? SystemErrorMessage(HRESULT_CODE(result))
                                : SystemErrorMessage(static_cast<DWORD>(result));
  if (!text.empty()) return text;
  wchar_t code[16];
  swprintf(code, 16, L"%08lX", static_cast<unsigned long>(result));
  return L"Error 0x" + std::wstring(code);
}

void RaiseResult(HRESULT result) { throw EOSError(ResultMessage(result)); }

// Without a system text the message ends after the path.
void RaiseCreateError(const std::wstring& path, DWORD code) {
  throw EFCreateError(L"Cannot create file \"" + path + L"\". " + SystemErrorMessage(code));
}

void RaiseWriteError(const std::wstring& path, DWORD code) {
  throw EWriteError(L"Cannot write file \"" + path + L"\". " + SystemErrorMessage(code));
}

void RaiseOpenError(const std::wstring& path, DWORD code) {
  throw EFOpenError(L"Cannot open file \"" + path + L"\". " + SystemErrorMessage(code));
}

}  // namespace orv
