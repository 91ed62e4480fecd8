#include "system/Console.h"

#include "system/Encoding.h"

namespace orv {
namespace {

bool Usable(HANDLE handle) {
  return handle && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

}  // namespace

ParentConsole::ParentConsole()
    : out_(GetStdHandle(STD_OUTPUT_HANDLE)), error_(GetStdHandle(STD_ERROR_HANDLE)) {
  if (Usable(out_) && Usable(error_)) return;
  // A GUI program gets no console of its own; it may borrow its parent's.
  HANDLE console = nullptr;
  if (AttachConsole(ATTACH_PARENT_PROCESS))
    console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          nullptr, OPEN_EXISTING, 0, nullptr);
  if (!Usable(out_)) out_ = console;
  if (!Usable(error_)) error_ = Usable(out_) ? out_ : console;
}

void ParentConsole::Write(HANDLE to, const std::wstring& text) {
  if (!Usable(to)) return;
  const std::wstring line = text + L"\r\n";
  DWORD mode = 0, written = 0;
  if (GetConsoleMode(to, &mode)) {
    WriteConsoleW(to, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    return;
  }
  // Redirected into a file or pipe: the ANSI code page, like every file the program writes.
  const std::string bytes = WideToAnsi(line);
  WriteFile(to, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace orv
