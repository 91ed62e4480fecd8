#pragma once
// Our objects handed to 7-Zip's library: their reference counting, the first error of their
// methods kept across its calls, and the streams. For the 7-Zip facade only.
#include <exception>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>

#include "system/ComPtr.h"
#include "system/Handle.h"
#include "system/SevenZipInterfaces.h"

namespace orv::sevenzip {

// Reference counting for our objects handed to the library; made with one reference, the
// creator's.
template <typename Interface, const GUID&... Iids>
class ComObject : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (((iid == kIidUnknown) || ... || (iid == Iids))) {
      *object = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~ComObject() = default;

 private:
  ULONG references_ = 1;
};

// 7-Zip declares the methods we implement for it as not throwing: an error that left one would
// end the process. Each runs its body under Guard, which keeps the first error of all the
// objects of one archive (any thread) and stops 7-Zip with E_ABORT; the archive raises the
// kept error on the caller's thread once 7-Zip has returned.
class KeptError {
 public:
  template <typename Body>
  HRESULT Guard(Body&& body) noexcept {
    try {
      return body();
    } catch (...) {
      Keep(std::current_exception());
      return E_ABORT;
    }
  }
  void Keep(std::exception_ptr error) noexcept {
    const std::lock_guard lock(guard_);
    if (!first_) first_ = std::move(error);
  }
  // The first error kept, raised and forgotten.
  void RaiseIfAny() {
    std::exception_ptr error;
    {
      const std::lock_guard lock(guard_);
      error = std::exchange(first_, nullptr);
    }
    if (error) std::rethrow_exception(error);
  }

 private:
  std::mutex guard_;
  std::exception_ptr first_;
};
using SharedKeptError = std::shared_ptr<KeptError>;

// The last error as a result; E_FAIL when the call set none.
HRESULT LastErrorResult();

// New streams over a file opened for reading, over bytes in memory (the archive where it lies,
// the program's own mapped image: nothing is copied but what the handler asks to read; the
// bytes must outlive the stream), and over a file opened for writing, to which the library
// hands its own output buffer. Errors of their methods are kept in `kept`.
ComPtr<IInStream> NewFileInStream(Handle file, SharedKeptError kept);
ComPtr<IInStream> NewBytesInStream(std::string_view bytes, SharedKeptError kept);
ComPtr<ISequentialOutStream> NewFileOutStream(Handle file, SharedKeptError kept);

}  // namespace orv::sevenzip
