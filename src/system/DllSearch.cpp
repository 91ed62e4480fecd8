#include "system/DllSearch.h"

#include <windows.h>

#include "system/SystemFunction.h"

namespace orv {

void HardenDllSearch() {
  // Vista and Windows 7 without KB2533623 lack SetDefaultDllDirectories.
  using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
  const auto setDefault =
      SystemFunction<SetDefaultDllDirectoriesFunction>(L"kernel32.dll", "SetDefaultDllDirectories");
  if (setDefault) setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32);
  SetDllDirectoryW(L"");
}

}  // namespace orv
