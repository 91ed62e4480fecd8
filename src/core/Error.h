#pragma once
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

// The error kinds, each with the type name the start-up error box reports.
template <typename Kind>
class ErrorOf : public Exception {
 public:
  using Exception::Exception;
  const wchar_t* ClassName() const override { return Kind::kName; }
};

struct FCreateKind {
  static constexpr const wchar_t* kName = L"EFCreateError";
};
struct FOpenKind {
  static constexpr const wchar_t* kName = L"EFOpenError";
};
struct WriteKind {
  static constexpr const wchar_t* kName = L"EWriteError";
};
struct ResNotFoundKind {
  static constexpr const wchar_t* kName = L"EResNotFound";
};
struct OSKind {
  static constexpr const wchar_t* kName = L"EOSError";
};
struct SevenZipKind {
  static constexpr const wchar_t* kName = L"ESevenZipError";
};
struct InUseKind {
  static constexpr const wchar_t* kName = L"EInUseError";
};

using EFCreateError = ErrorOf<FCreateKind>;     // a file cannot be created
using EFOpenError = ErrorOf<FOpenKind>;         // a file cannot be opened
using EWriteError = ErrorOf<WriteKind>;         // fewer bytes written than asked
using EResNotFound = ErrorOf<ResNotFoundKind>;  // no such resource
using EOSError = ErrorOf<OSKind>;               // an operating-system result code
using ESevenZipError = ErrorOf<SevenZipKind>;   // the archive library is unusable
using EInUseError = ErrorOf<InUseKind>;         // another running instance uses the working folder

// Message with "." added when its last character has a code above that of ".".
std::wstring WithClosingDot(const std::wstring& message);

}  // namespace orv
