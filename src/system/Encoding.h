#pragma once
#include <string>
#include <string_view>

namespace orv {

// Bytes of the system's ANSI code page to text, and back (a character the code page lacks
// becomes its best-fit or default replacement).
std::wstring AnsiToWide(std::string_view bytes);
// Bytes of the given code page to text.
std::wstring DecodeBytes(unsigned codePage, std::string_view bytes);
std::string WideToAnsi(std::wstring_view text);

// A text file's bytes: ANSI code page, with EF BB BF in front only where that code page is
// UTF-8 (65001).
std::string EncodeTextFile(std::wstring_view text);
// Decodes a text file's bytes: a UTF-8 or UTF-16 byte-order mark selects that encoding,
// otherwise the ANSI code page.
std::wstring DecodeTextFile(std::string_view bytes);

// Reads a text file with DecodeTextFile. EFOpenError when it cannot be opened.
std::wstring LoadTextFile(const std::wstring& path);

}  // namespace orv
