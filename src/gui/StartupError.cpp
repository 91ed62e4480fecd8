/*
 * Builds and shows the error text for an exception that ended the start-up. The exception is
 * rethrown to learn its type; an address it carries is turned into a module name and an offset,
 * and all the branches end in the one function that formats the text. The module lookups also
 * serve the processor fault handling.
 */
#include "gui/StartupError.h"

#include <windows.h>

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <typeinfo>

#include "core/Error.h"
#include "core/Paths.h"
#include "gui/Application.h"
#include "system/Encoding.h"

namespace orv {

std::wstring StartupErrorText(const std::wstring& typeName, const std::wstring& moduleName, uintptr_t offset,
                              const std::wstring& message) {
  wchar_t address[16];
  // The cast keeps the low 32 bits, so the text has eight digits in a 64-bit build too: 0x1234
  // gives 00001234.
  swprintf(address, 16, L"%08X", static_cast<unsigned>(offset));
  const bool dot = !message.empty() && message.back() != L'.';
  return L"Exception " + typeName + L" in module " + moduleName + L" at " + address + L".\r\n" + message +
         (dot ? L"." : L"") + L"\r\n";
}

HMODULE ModuleAt(const void* address) {
  HMODULE module = nullptr;
  // The reference count stays as it is, so the caller must not free the module. When the call
  // fails, `module` is still nullptr.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     static_cast<const wchar_t*>(address), &module);
  return module;
}

std::wstring ModuleFileName(HMODULE module) {
  // Starts empty, so a failed call gives an empty name; a null module means the program's own
  // file.
  wchar_t path[MAX_PATH * 4] = L"";
  GetModuleFileNameW(module, path, static_cast<DWORD>(std::size(path)));
  return FileNameOf(path);
}

namespace {

struct RaiseSite {
  std::wstring moduleName;
  uintptr_t offset = 0;
};

RaiseSite SiteOf(const void* address) {
  HMODULE module = address ? ModuleAt(address) : nullptr;
  // Without an address, or with one outside every module, the program itself is named.
  if (!module) module = GetModuleHandleW(nullptr);
  const uintptr_t base = reinterpret_cast<uintptr_t>(module);
  const uintptr_t at = reinterpret_cast<uintptr_t>(address);
  // With base 0x400000, address 0x401234 gives 0x1234; an address below the base, null included,
  // gives 0 instead of wrapping round.
  return RaiseSite{ModuleFileName(module), at >= base ? at - base : 0};
}

std::wstring TypeNameOf(const std::type_info& type) {
  int status = 0;
  char* readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  // When demangling fails the raw type name is used. The readable name is allocated with malloc,
  // hence the free below.
  std::wstring name = AnsiToWide(status == 0 && readable ? readable : type.name());
  std::free(readable);
  return name;
}

}  // namespace

std::wstring StartupErrorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const Exception& e) {
    const RaiseSite site = SiteOf(e.Address());
    return StartupErrorText(e.ClassName(), site.moduleName, site.offset, e.Message());
  } catch (const std::exception& e) {
    // Errors of the library carry no raise site.
    return StartupErrorText(TypeNameOf(typeid(e)), SiteOf(nullptr).moduleName, 0, ErrorMessage(error));
  } catch (...) {
    return StartupErrorText(L"Exception", SiteOf(nullptr).moduleName, 0, ErrorMessage(error));
  }
}

void ShowStartupError(const std::exception_ptr& error) {
  const std::wstring text = StartupErrorText(error);
  MessageBoxW(nullptr, text.c_str(), L"Application Error", MB_OK | MB_ICONSTOP | MB_TASKMODAL);
}

}  // namespace orv
