#pragma once
#include <windows.h>

namespace orv {

// A function that only later Windows versions than the oldest we run on have: `name` in the
// system library `module` (L"shcore.dll"), or null where this Windows lacks either. The
// library is taken from the system folder only and stays loaded.
FARPROC SystemProcAddress(const wchar_t* module, const char* name);

template <typename Function>
Function SystemFunction(const wchar_t* module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(SystemProcAddress(module, name)));
}

}  // namespace orv
