#pragma once
#include <windows.h>

#include <cstdint>
#include <exception>
#include <string>

namespace orv {

// "Exception <type> in module <file> at <offset>." CR LF "<message>[.]" CR LF, the offset as
// eight upper-case hex digits; "." only when the message is not empty and does not end with one.
std::wstring StartupErrorText(const std::wstring& typeName, const std::wstring& moduleName, uintptr_t offset,
                              const std::wstring& message);

// The same for an error that escaped start-up: its type, the module it was raised in and the
// raise site relative to that module.
std::wstring StartupErrorText(const std::exception_ptr& error);

// The module that holds `address`, nullptr when none does; a module's file name without folder.
HMODULE ModuleAt(const void* address);
std::wstring ModuleFileName(HMODULE module);

// The "Application Error" box: no owner, task-modal, stop icon, OK.
void ShowStartupError(const std::exception_ptr& error);

}  // namespace orv
