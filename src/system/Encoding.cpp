/*
 * Converts between bytes and wide text through the Windows code page functions, each conversion
 * first asking for the length and then filling a buffer of that size. Loading a file gathers its
 * bytes whole before decoding, so no character is split at a chunk's edge.
 */
#include "system/Encoding.h"

#include <windows.h>

#include "core/Error.h"
#include "system/Handle.h"
#include "system/Win32Error.h"

namespace orv {

std::wstring DecodeBytes(unsigned codePage, std::string_view bytes) {
  // MultiByteToWideChar treats a length of 0 as an error, so empty input is answered here.
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  const int length = MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
  std::wstring text(length, L'\0');
  MultiByteToWideChar(codePage, 0, bytes.data(), size, text.data(), length);
  return text;
}

std::wstring AnsiToWide(std::string_view bytes) { return DecodeBytes(GetACP(), bytes); }

std::string WideToAnsi(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = WideCharToMultiByte(CP_ACP, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string bytes(length, '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), size, bytes.data(), length, nullptr, nullptr);
  return bytes;
}

std::string EncodeTextFile(std::wstring_view text) {
  // The mark makes DecodeTextFile choose UTF-8 even where the file is later read under another
  // ANSI code page.
  std::string bytes = GetACP() == CP_UTF8 ? "\xEF\xBB\xBF" : "";
  return bytes + WideToAnsi(text);
}

std::wstring DecodeTextFile(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return DecodeBytes(CP_UTF8, bytes.substr(3));
  const bool le = bytes.starts_with("\xFF\xFE"), be = bytes.starts_with("\xFE\xFF");
  if (le || be) {
    std::wstring text;
    // Pairs start after the two-byte mark: FF FE 41 00 and FE FF 00 41 both give U+0041. An odd
    // last byte is left out.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      // Without the unsigned cast, a byte of 80 or above could be sign-extended and spoil the
      // other half.
      const auto lo = static_cast<unsigned char>(bytes[le ? i : i + 1]);
      const auto hi = static_cast<unsigned char>(bytes[le ? i + 1 : i]);
      text += static_cast<wchar_t>(lo | hi << 8);
    }
    return text;
  }
  return AnsiToWide(bytes);
}

std::wstring LoadTextFile(const std::wstring& path) {
  // Sharing for writing lets a file be read while another program holds it open to write.
  const Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) RaiseOpenError(path, GetLastError());
  std::string bytes;
  char chunk[4096];
  DWORD read = 0;
  while (ReadFile(file.Get(), chunk, sizeof chunk, &read, nullptr) && read > 0) bytes.append(chunk, read);
  return DecodeTextFile(bytes);
}

}  // namespace orv
