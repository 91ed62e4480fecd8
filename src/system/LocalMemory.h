#pragma once
#include <windows.h>

#include <utility>

namespace orv {

// Owns what a system call allocated for the caller to free with LocalFree (the texts, SIDs and
// descriptors of the conversion functions, FormatMessageW's buffer) and frees it once. Put()
// is the call's out-parameter.
template <typename Pointer>
class LocalMemory {
 public:
  LocalMemory() = default;
  ~LocalMemory() { LocalFree(pointer_); }
  LocalMemory(LocalMemory&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
  LocalMemory& operator=(LocalMemory&& other) noexcept {
    if (this != &other) {
      LocalFree(pointer_);
      pointer_ = std::exchange(other.pointer_, nullptr);
    }
    return *this;
  }
  LocalMemory(const LocalMemory&) = delete;
  LocalMemory& operator=(const LocalMemory&) = delete;

  Pointer Get() const { return pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }
  // What the owner held goes first.
  Pointer* Put() {
    LocalFree(std::exchange(pointer_, nullptr));
    return &pointer_;
  }

 private:
  Pointer pointer_ = nullptr;
};

}  // namespace orv
