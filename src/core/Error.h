#pragma once
#include <cstddef>
#include <exception>
#include <string>

namespace orv {

// Errors carry the system's own message. The address of the code that raised the error is
// kept for the start-up error box, which reports it relative to the module.
class Exception : public std::exception {
 public:
  explicit Exception(std::wstring message);
  // An error raised at a known place rather than where it is constructed (a processor fault).
  Exception(std::wstring message, const void* address);
  const std::wstring& Message() const { return message_; }
  const void* Address() const { return address_; }
  virtual const wchar_t* ClassName() const { return L"Exception"; }
  const char* what() const noexcept override { return narrow_.c_str(); }

 private:
  std::wstring message_;
  std::string narrow_;
  const void* address_;
};

// The type name an error kind reports, as a template argument: each name is a type of its own.
template <size_t N>
struct KindName {
  constexpr KindName(const wchar_t (&name)[N]) {
    for (size_t i = 0; i < N; ++i) text[i] = name[i];
  }
  wchar_t text[N];
};

// The error kinds, each with the type name the start-up error box reports.
template <KindName Name>
class ErrorOf : public Exception {
 public:
  using Exception::Exception;
  const wchar_t* ClassName() const override { return Name.text; }
};

using EFCreateError = ErrorOf<L"EFCreateError">;    // a file cannot be created
using EFOpenError = ErrorOf<L"EFOpenError">;        // a file cannot be opened
using EWriteError = ErrorOf<L"EWriteError">;        // fewer bytes written than asked
using EResNotFound = ErrorOf<L"EResNotFound">;      // no such resource
using EOSError = ErrorOf<L"EOSError">;              // an operating-system result code
using ESevenZipError = ErrorOf<L"ESevenZipError">;  // the archive library is unusable
using EInUseError = ErrorOf<L"EInUseError">;        // another running instance uses the working folder

// Message with "." added when its last character has a code above that of ".".
std::wstring WithClosingDot(const std::wstring& message);

}  // namespace orv
