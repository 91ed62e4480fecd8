// Prints every element of its argv, argv[0] included, one a line, as hex of its UTF-16 units:
// the parse of the C runtime, in a form that no code page of the pipe can change.
#include <windows.h>

#include <string>

int wmain(int argc, wchar_t** argv) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < argc; ++i) {
    for (const wchar_t* c = argv[i]; *c; ++c)
      for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(*c >> shift) & 15];
    out += '\n';
  }
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), out.data(), static_cast<DWORD>(out.size()), &written, nullptr);
  return 0;
}
