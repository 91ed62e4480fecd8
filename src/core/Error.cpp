#include "Error.h"

namespace orv {

__attribute__((noinline)) Exception::Exception(std::wstring message)
    : Exception(std::move(message), __builtin_return_address(0)) {}

Exception::Exception(std::wstring message, const void* address)
    : message_(std::move(message)), address_(address) {
  // what() is for debuggers and test output only: keep ASCII, mark the rest.
  narrow_.reserve(message_.size());
  for (wchar_t c : message_) narrow_.push_back(c < 0x80 ? static_cast<char>(c) : '?');
}

std::wstring WithClosingDot(const std::wstring& message) {
  std::wstring result = message;
  if (!result.empty() && result.back() > L'.') result += L'.';
  return result;
}

}  // namespace orv
