/*
 * Gives 7-Zip its input and output as COM streams: an archive read from an open file or from bytes
 * in memory, and an unpacked item written to a file. The New... functions at the end are the way
 * in, and hide the classes behind the interface pointers they return. Each Read, Seek and Write
 * does its work inside Guard of a KeptError that the stream shares with its maker, which can so
 * raise the error itself once 7-Zip has returned.
 */
#include "system/SevenZipStreams.h"

#include <algorithm>
#include <cstring>

#include "system/FaultHook.h"

namespace orv::sevenzip {
namespace {

class FileInStream final : public ComObject<IInStream, kIidSequentialInStream, kIidInStream> {
 public:
  FileInStream(Handle file, SharedKeptError kept) : file_(std::move(file)), kept_(std::move(kept)) {}
  HRESULT STDMETHODCALLTYPE Read(void* data, UINT32 size, UINT32* processed) override {
    return kept_->Guard([&] {
      DWORD read = 0;
      const BOOL ok = ReadFile(file_.Get(), data, size, &read, nullptr);
      // At the end of the file ReadFile succeeds with 0 bytes, so the end shows as S_OK with a
      // count of 0, not as an error.
      if (processed) *processed = read;
      return ok ? S_OK : LastErrorResult();
    });
  }
  HRESULT STDMETHODCALLTYPE Seek(INT64 offset, UINT32 origin, UINT64* position) override {
    return kept_->Guard([&] {
      LARGE_INTEGER distance, moved;
      distance.QuadPart = offset;
      if (!SetFilePointerEx(file_.Get(), distance, &moved, origin)) return LastErrorResult();
      if (position) *position = moved.QuadPart;
      return S_OK;
    });
  }

 private:
  ~FileInStream() override = default;
  Handle file_;
  SharedKeptError kept_;
};

class BytesInStream final : public ComObject<IInStream, kIidSequentialInStream, kIidInStream> {
 public:
  BytesInStream(std::string_view bytes, SharedKeptError kept) : bytes_(bytes), kept_(std::move(kept)) {}
  HRESULT STDMETHODCALLTYPE Read(void* data, UINT32 size, UINT32* processed) override {
    return kept_->Guard([&] { return ReadBytes(data, size, processed); });
  }
  HRESULT STDMETHODCALLTYPE Seek(INT64 offset, UINT32 origin, UINT64* position) override {
    return kept_->Guard([&] { return SeekBytes(offset, origin, position); });
  }

 private:
  HRESULT ReadBytes(void* data, UINT32 size, UINT32* processed) {
    // Seek may have left the position past the end, where the unsigned subtraction would wrap:
    // with 10 bytes and position 12, `left` is 0.
    const UINT64 left = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
    // The minimum is taken in 64 bits and is at most `size`, so the cast loses nothing. With 10
    // bytes, position 8 and size 4, 2 are read.
    const UINT32 count = static_cast<UINT32>(std::min<UINT64>(size, left));
    if (count) std::memcpy(data, bytes_.data() + position_, count);
    position_ += count;
    if (processed) *processed = count;
    return S_OK;
  }
  // As a file does: any position at or past the end is allowed, none before the start.
  HRESULT SeekBytes(INT64 offset, UINT32 origin, UINT64* position) {
    if (origin > FILE_END) return STG_E_INVALIDFUNCTION;
    const INT64 base = origin == FILE_BEGIN     ? 0
                       : origin == FILE_CURRENT ? static_cast<INT64>(position_)
                                                : static_cast<INT64>(bytes_.size());
    // Checked before position_ changes, so a refused seek leaves it as it was. From the end of 10
    // bytes, -10 gives 0 and -11 is refused.
    if (offset < -base) return HRESULT_FROM_WIN32(ERROR_NEGATIVE_SEEK);
    position_ = static_cast<UINT64>(base + offset);
    if (position) *position = position_;
    return S_OK;
  }

  std::string_view bytes_;
  UINT64 position_ = 0;
  SharedKeptError kept_;
};

class FileOutStream final : public ComObject<ISequentialOutStream, kIidSequentialOutStream> {
 public:
  FileOutStream(Handle file, SharedKeptError kept) : file_(std::move(file)), kept_(std::move(kept)) {}
  HRESULT STDMETHODCALLTYPE Write(const void* data, UINT32 size, UINT32* processed) override {
    return kept_->Guard([&] {
      // Set first, so the count is 0 if the step is left before WriteFile.
      if (processed) *processed = 0;
      LowerFaultPoint(L"extract-write");
      DWORD written = 0;
      const BOOL ok = WriteFile(file_.Get(), data, size, &written, nullptr);
      if (processed) *processed = written;
      return ok ? S_OK : LastErrorResult();
    });
  }

 private:
  ~FileOutStream() override = default;
  Handle file_;
  SharedKeptError kept_;
};

}  // namespace

// To be called right after the failed call, before another one changes the thread's last error.
// Code 0 would convert to S_OK and pass for success, hence E_FAIL.
HRESULT LastErrorResult() {
  const DWORD code = GetLastError();
  return code ? HRESULT_FROM_WIN32(code) : E_FAIL;
}

ComPtr<IInStream> NewFileInStream(Handle file, SharedKeptError kept) {
  return ComPtr<IInStream>(new FileInStream(std::move(file), std::move(kept)));
}

// Only the view is stored, so the bytes must outlive the last reference to the stream.
ComPtr<IInStream> NewBytesInStream(std::string_view bytes, SharedKeptError kept) {
  return ComPtr<IInStream>(new BytesInStream(bytes, std::move(kept)));
}

ComPtr<ISequentialOutStream> NewFileOutStream(Handle file, SharedKeptError kept) {
  return ComPtr<ISequentialOutStream>(new FileOutStream(std::move(file), std::move(kept)));
}

}  // namespace orv::sevenzip
