// Holds a file open as a scanner or a backup agent would: no sharing at all, so no one else
// can read, write, rename or delete it; with a third argument "read", others may still read
// it. Arguments: the file, then how long (ms). Writes "held\n" to standard output once the
// file is open, and ends with 1 when it cannot be.
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  if (argc != 3 && !(argc == 4 && std::wcscmp(argv[3], L"read") == 0)) return 2;
  const DWORD share = argc == 4 ? FILE_SHARE_READ : 0;
  const HANDLE file = CreateFileW(argv[1], GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "held\n", 5, &written, nullptr);
  Sleep(static_cast<DWORD>(_wtoi(argv[2])));
  CloseHandle(file);
  return 0;
}
