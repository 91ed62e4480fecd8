#pragma once
#include <windows.h>

#include <utility>

namespace orv {

// Owns a kernel handle and closes it once. The API's functions fail with either nullptr or
// INVALID_HANDLE_VALUE, so both count as no handle.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE owned) : h_(owned) {}
  ~Handle() { Close(); }
  Handle(Handle&& other) noexcept : h_(std::exchange(other.h_, nullptr)) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      Close();
      h_ = std::exchange(other.h_, nullptr);
    }
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  HANDLE Get() const { return h_; }
  bool Valid() const { return h_ && h_ != INVALID_HANDLE_VALUE; }
  explicit operator bool() const { return Valid(); }

  void Close() {
    if (Valid()) CloseHandle(h_);
    h_ = nullptr;
  }

 private:
  HANDLE h_ = nullptr;
};

}  // namespace orv
