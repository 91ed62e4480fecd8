/*
 * Packs licence file paths into one block of bytes, unpacks such a block, and words the message
 * for files that could not be handed over. The encoder and the decoder share one layout, low byte
 * first with a NUL after each path, so a change to one needs the same change to the other.
 */
#include "HandOver.h"

#include <string_view>

#include "Paths.h"

namespace orv {

std::wstring HandOverRefusedText(bool noWindow, bool gone, const std::vector<std::wstring>& paths) {
  std::wstring text =
      noWindow ? L"Orvandel уже запущен в этом сеансе, но сейчас не может принять файлы лицензий: он строит "
                 L"отчёт (/report) или показывает сообщение об ошибке запуска. Дождитесь его завершения и "
                 L"откройте файлы снова."
      : gone ? L"Orvandel, запущенный в этом сеансе, завершился, не приняв файлы лицензий. Откройте их снова."
             : L"Orvandel, запущенный в этом сеансе, не принял файлы лицензий: его окно не ответило.";
  text += L"\r\n\r\nНе открыты:";
  for (const std::wstring& path : paths) text += L"\r\n" + path;
  return text;
}

std::vector<unsigned char> EncodeHandOver(const std::vector<std::wstring>& paths) {
  std::vector<unsigned char> bytes;
  const auto put = [&](wchar_t c) {
    bytes.push_back(static_cast<unsigned char>(c & 0xFF));
    bytes.push_back(static_cast<unsigned char>((c >> 8) & 0xFF));
  };
  for (const std::wstring& path : paths) {
    for (wchar_t c : path) put(c);
    put(L'\0');
  }
  return bytes;
}

std::optional<std::vector<std::wstring>> DecodeHandOver(std::uintptr_t tag, const unsigned char* data,
                                                        std::size_t size) {
  // The even size lets the loop read data[i + 1]. An empty list encodes to no bytes and is refused
  // here, while exactly 1048576 bytes still pass.
  if (tag != kHandOverTag || !data || size == 0 || size % 2 || size > kMaxHandOverBytes) return std::nullopt;
  std::vector<std::wstring> paths;
  std::wstring path;
  for (std::size_t i = 0; i < size; i += 2) {
    const wchar_t c = static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
    if (c != L'\0') {
      path += c;
      continue;
    }
    paths.push_back(std::move(path));
    // A moved-from string has unspecified contents, so it is emptied before the next path.
    path.clear();
  }
  if (!path.empty()) return std::nullopt;  // the last path was not ended
  return paths;
}

}  // namespace orv
