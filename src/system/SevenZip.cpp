#include "system/SevenZip.h"

#include <propidl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <cwchar>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "core/ArchivePath.h"
#include "core/Error.h"
#include "core/Paths.h"
#include "core/WorkShares.h"
#include "system/Win32Error.h"

namespace orv {
// 7-Zip's interfaces, declared from its published layout: stdcall COM, single inheritance,
// interface ids {23170F69-40C1-278A-0000-00gg00ii0000} (group, interface). Not in an unnamed
// namespace: the library's objects implement them, and the compiler would otherwise take the
// classes below for the only implementations and drop calls on the library's objects.
namespace sevenzip {

constexpr GUID SevenZipIid(BYTE group, BYTE id) {
  return {0x23170F69, 0x40C1, 0x278A, {0x00, 0x00, 0x00, group, 0x00, id, 0x00, 0x00}};
}
constexpr GUID kIidUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr GUID kIidProgress = SevenZipIid(0x00, 0x05);
constexpr GUID kIidSequentialInStream = SevenZipIid(0x03, 0x01);
constexpr GUID kIidSequentialOutStream = SevenZipIid(0x03, 0x02);
constexpr GUID kIidInStream = SevenZipIid(0x03, 0x03);
constexpr GUID kIidArchiveOpenCallback = SevenZipIid(0x06, 0x10);
constexpr GUID kIidArchiveExtractCallback = SevenZipIid(0x06, 0x20);
constexpr GUID kIidInArchive = SevenZipIid(0x06, 0x60);

struct ISequentialInStream : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Read(void* data, UINT32 size, UINT32* processed) = 0;
};
struct IInStream : ISequentialInStream {
  virtual HRESULT STDMETHODCALLTYPE Seek(INT64 offset, UINT32 origin, UINT64* position) = 0;
};
struct ISequentialOutStream : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Write(const void* data, UINT32 size, UINT32* processed) = 0;
};
struct IProgress : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetTotal(UINT64 total) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetCompleted(const UINT64* completed) = 0;
};
struct IArchiveOpenCallback : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetTotal(const UINT64* files, const UINT64* bytes) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetCompleted(const UINT64* files, const UINT64* bytes) = 0;
};
struct IArchiveExtractCallback : IProgress {
  virtual HRESULT STDMETHODCALLTYPE GetStream(UINT32 index, ISequentialOutStream** stream, INT32 askMode) = 0;
  virtual HRESULT STDMETHODCALLTYPE PrepareOperation(INT32 askMode) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetOperationResult(INT32 result) = 0;
};
struct IInArchive : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Open(IInStream* stream, const UINT64* maxCheckStart, IArchiveOpenCallback* callback) = 0;
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetNumberOfItems(UINT32* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetProperty(UINT32 index, PROPID id, PROPVARIANT* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE Extract(const UINT32* indices, UINT32 count, INT32 testMode,
                                            IArchiveExtractCallback* callback) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetArchiveProperty(PROPID id, PROPVARIANT* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetNumberOfProperties(UINT32* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPropertyInfo(UINT32 index, BSTR* name, PROPID* id, VARTYPE* type) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetNumberOfArchiveProperties(UINT32* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetArchivePropertyInfo(UINT32 index, BSTR* name, PROPID* id, VARTYPE* type) = 0;
};
using CreateObjectFunction = HRESULT(WINAPI*)(const GUID* classId, const GUID* iid, void** object);

}  // namespace sevenzip

namespace {
using namespace sevenzip;

constexpr PROPID kpidPath = 3;
constexpr PROPID kpidIsDir = 6;
constexpr PROPID kpidSize = 7;
constexpr INT32 kAskExtract = 0;
constexpr UINT32 kAllItems = 0xFFFFFFFF;
enum OperationResult : INT32 { kOK = 0, kUnsupportedMethod, kDataError, kCRCError, kUnavailable, kUnexpectedEnd };
// How far into the file the handler looks for the archive's start (7-Zip's own default).
constexpr UINT64 kMaxCheckStart = 1 << 22;
// How often the calling thread hands the workers' progress on: often enough for a smooth bar.
constexpr std::chrono::milliseconds kProgressPeriod{20};

struct Releaser {
  void operator()(IUnknown* object) const { object->Release(); }
};
template <typename T>
using ComPtr = std::unique_ptr<T, Releaser>;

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

HRESULT LastErrorResult() {
  const DWORD code = GetLastError();
  return code ? HRESULT_FROM_WIN32(code) : E_FAIL;
}

// The system's text for a result; a Win32 error wrapped in a result gives that error's text.
std::wstring ResultMessage(HRESULT result) {
  const std::wstring text = HRESULT_FACILITY(result) == FACILITY_WIN32 ? SystemErrorMessage(HRESULT_CODE(result))
                                                                       : SystemErrorMessage(static_cast<DWORD>(result));
  if (!text.empty()) return text;
  wchar_t code[16];
  swprintf(code, 16, L"%08lX", static_cast<unsigned long>(result));
  return L"Error 0x" + std::wstring(code);
}

[[noreturn]] void RaiseResult(HRESULT result) { throw EOSError(ResultMessage(result)); }

class FileInStream final : public ComObject<IInStream, kIidSequentialInStream, kIidInStream> {
public:
  explicit FileInStream(HANDLE file) : file_(file) {}
  HRESULT STDMETHODCALLTYPE Read(void* data, UINT32 size, UINT32* processed) override {
    DWORD read = 0;
    const BOOL ok = ReadFile(file_, data, size, &read, nullptr);
    if (processed) *processed = read;
    return ok ? S_OK : LastErrorResult();
  }
  HRESULT STDMETHODCALLTYPE Seek(INT64 offset, UINT32 origin, UINT64* position) override {
    LARGE_INTEGER distance, moved;
    distance.QuadPart = offset;
    if (!SetFilePointerEx(file_, distance, &moved, origin)) return LastErrorResult();
    if (position) *position = moved.QuadPart;
    return S_OK;
  }

private:
  ~FileInStream() override { CloseHandle(file_); }
  HANDLE file_;
};

// The archive where it lies in memory (the program's own mapped image): nothing is copied
// but what the handler asks to read.
class BytesInStream final : public ComObject<IInStream, kIidSequentialInStream, kIidInStream> {
public:
  explicit BytesInStream(std::string_view bytes) : bytes_(bytes) {}
  HRESULT STDMETHODCALLTYPE Read(void* data, UINT32 size, UINT32* processed) override {
    const UINT64 left = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
    const UINT32 count = static_cast<UINT32>(std::min<UINT64>(size, left));
    if (count) std::memcpy(data, bytes_.data() + position_, count);
    position_ += count;
    if (processed) *processed = count;
    return S_OK;
  }
  // As a file does: any position at or past the end is allowed, none before the start.
  HRESULT STDMETHODCALLTYPE Seek(INT64 offset, UINT32 origin, UINT64* position) override {
    if (origin > FILE_END) return STG_E_INVALIDFUNCTION;
    const INT64 base = origin == FILE_BEGIN ? 0 : origin == FILE_CURRENT ? static_cast<INT64>(position_)
                                                                         : static_cast<INT64>(bytes_.size());
    if (offset < -base) return HRESULT_FROM_WIN32(ERROR_NEGATIVE_SEEK);
    position_ = static_cast<UINT64>(base + offset);
    if (position) *position = position_;
    return S_OK;
  }

private:
  std::string_view bytes_;
  UINT64 position_ = 0;
};

class FileOutStream final : public ComObject<ISequentialOutStream, kIidSequentialOutStream> {
public:
  explicit FileOutStream(HANDLE file) : file_(file) {}
  // Straight to the file: the library hands over its own output buffer.
  HRESULT STDMETHODCALLTYPE Write(const void* data, UINT32 size, UINT32* processed) override {
    DWORD written = 0;
    const BOOL ok = WriteFile(file_, data, size, &written, nullptr);
    if (processed) *processed = written;
    return ok ? S_OK : LastErrorResult();
  }

private:
  ~FileOutStream() override { CloseHandle(file_); }
  HANDLE file_;
};

// Opening reports nothing: the progress callback follows the extraction only.
class SilentOpenCallback final : public ComObject<IArchiveOpenCallback, kIidArchiveOpenCallback> {
public:
  HRESULT STDMETHODCALLTYPE SetTotal(const UINT64*, const UINT64*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetCompleted(const UINT64*, const UINT64*) override { return S_OK; }
};

struct ItemInfo {
  std::wstring path;
  bool isFolder = false;
};

ItemInfo ReadItem(IInArchive& archive, UINT32 index) {
  ItemInfo item;
  PROPVARIANT value;
  PropVariantInit(&value);
  const HRESULT hasPath = archive.GetProperty(index, kpidPath, &value);
  if (hasPath == S_OK && value.vt == VT_BSTR && value.bstrVal)
    item.path.assign(value.bstrVal, SysStringLen(value.bstrVal));
  PropVariantClear(&value);
  if (archive.GetProperty(index, kpidIsDir, &value) == S_OK && value.vt == VT_BOOL)
    item.isFolder = value.boolVal != VARIANT_FALSE;
  PropVariantClear(&value);
  return item;
}

// A damaged item fails the whole extraction: tools with a broken file must not be run.
HRESULT ItemResult(INT32 result) {
  switch (result) {
    case kOK: return S_OK;
    case kDataError:
    case kCRCError: return HRESULT_FROM_WIN32(ERROR_CRC);
    case kUnexpectedEnd: return HRESULT_FROM_WIN32(ERROR_HANDLE_EOF);
    case kUnsupportedMethod: return HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
    default: return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
  }
}

// `folder` ends with "\", `item` is relative with "\" between its levels.
HANDLE CreateItemFile(const std::wstring& folder, const std::wstring& item) {
  const std::wstring path = folder + item;
  auto create = [&] {
    return CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  HANDLE file = create();
  // Folder items make nothing, so a file's folders are made when it first needs them: the
  // extraction folder and the levels below it, never a missing folder above it (a TEMP that
  // names no folder fails the extraction rather than being made).
  if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_PATH_NOT_FOUND) {
    CreateDirectoryW(folder.substr(0, folder.size() - 1).c_str(), nullptr);
    for (size_t at = item.find(L'\\'); at != std::wstring::npos; at = item.find(L'\\', at + 1))
      CreateDirectoryW((folder + item.substr(0, at)).c_str(), nullptr);
    file = create();
  }
  return file;
}

// Where an extraction's progress goes: the registered callback, or a worker's slot.
using ProgressReport = std::function<HRESULT(bool total, UINT64 value)>;

class ExtractCallback final
    : public ComObject<IArchiveExtractCallback, kIidProgress, kIidArchiveExtractCallback> {
public:
  ExtractCallback(IInArchive& archive, std::wstring folder, ProgressReport report)
      : archive_(archive), folder_(std::move(folder)), report_(std::move(report)) {}

  HRESULT STDMETHODCALLTYPE SetTotal(UINT64 total) override { return report_(true, total); }
  HRESULT STDMETHODCALLTYPE SetCompleted(const UINT64* completed) override {
    return completed ? report_(false, *completed) : S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetStream(UINT32 index, ISequentialOutStream** stream, INT32 askMode) override {
    *stream = nullptr;
    if (askMode != kAskExtract) return S_OK;
    const ItemInfo item = ReadItem(archive_, index);
    if (!IsContainedItemPath(item.path)) return HRESULT_FROM_WIN32(ERROR_INVALID_NAME);
    if (item.isFolder) return S_OK;
    const HANDLE file = CreateItemFile(folder_, WindowsItemPath(item.path));
    if (file == INVALID_HANDLE_VALUE) return LastErrorResult();
    *stream = new FileOutStream(file);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PrepareOperation(INT32) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetOperationResult(INT32 result) override { return ItemResult(result); }

private:
  IInArchive& archive_;
  std::wstring folder_;
  ProgressReport report_;
};

// `indices` in ascending order; nullptr with kAllItems for all of them.
HRESULT ExtractItems(IInArchive& archive, const std::wstring& folder, const UINT32* indices, UINT32 count,
                     ProgressReport report) {
  ComPtr<IArchiveExtractCallback> callback(new ExtractCallback(archive, folder, std::move(report)));
  return archive.Extract(indices, count, 0, callback.get());
}

std::vector<uint64_t> ItemSizes(IInArchive& archive) {
  UINT32 count = 0;
  if (archive.GetNumberOfItems(&count) != S_OK) count = 0;
  std::vector<uint64_t> sizes(count, 0);
  for (UINT32 index = 0; index < count; ++index) {
    PROPVARIANT value;
    PropVariantInit(&value);
    if (archive.GetProperty(index, kpidSize, &value) == S_OK)
      sizes[index] = value.vt == VT_UI8 ? value.uhVal.QuadPart : value.vt == VT_UI4 ? value.ulVal : 0;
    PropVariantClear(&value);
  }
  return sizes;
}

// What the workers share: each one's total and amount done, how many have finished, and the
// first failure, which stops the others at their next report.
class Crew {
public:
  explicit Crew(size_t workers) : totals_(workers), done_(workers), totalKnown_(workers) {}

  HRESULT Report(size_t worker, bool total, UINT64 value) {
    if (stopped_) return E_ABORT;
    if (total) {
      totals_[worker] = value;
      totalKnown_[worker] = true;
    } else {
      done_[worker] = value;
    }
    return S_OK;
  }
  void Fail(HRESULT result, std::exception_ptr error = nullptr) {
    std::lock_guard lock(mutex_);
    if (failure_ == S_OK) {
      failure_ = result;
      error_ = std::move(error);
    }
    stopped_ = true;
  }
  // A worker's error of any kind (bad_alloc, an error of ours) is kept, not let end the
  // process: the first failure is raised once, on the calling thread.
  void FailWithCurrentError() { Fail(E_FAIL, std::current_exception()); }
  void RaiseFailure() {
    std::lock_guard lock(mutex_);
    if (error_) std::rethrow_exception(error_);
    if (failure_ != S_OK) RaiseResult(failure_);
  }
  void Finish(HRESULT result) {
    if (result != S_OK) Fail(result);
    {
      std::lock_guard lock(mutex_);
      ++finished_;
    }
    wake_.notify_one();
  }
  // Waits until all of `started` workers have finished, for `period` at most.
  bool WaitFinished(size_t started, std::chrono::milliseconds period) {
    std::unique_lock lock(mutex_);
    return wake_.wait_for(lock, period, [&] { return finished_ == started; });
  }

  bool Stopped() const { return stopped_; }
  HRESULT Failure() {
    std::lock_guard lock(mutex_);
    return failure_;
  }
  bool TotalsKnown() const {
    return std::all_of(totalKnown_.begin(), totalKnown_.end(), [](const auto& known) { return known.load(); });
  }
  // Each worker's figures only grow, so a later sum is never smaller.
  UINT64 Total() const { return Sum(totals_); }
  UINT64 Done() const { return Sum(done_); }

private:
  static UINT64 Sum(const std::vector<std::atomic<UINT64>>& values) {
    UINT64 sum = 0;
    for (const auto& value : values) sum += value;
    return sum;
  }

  std::vector<std::atomic<UINT64>> totals_, done_;
  std::vector<std::atomic<bool>> totalKnown_;
  std::atomic<bool> stopped_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  size_t finished_ = 0;
  HRESULT failure_ = S_OK;
  std::exception_ptr error_;
};

class Library {
public:
  explicit Library(const std::wstring& path) {
    // The full path, and the library's own folder for whatever it loads in turn: a file of
    // the same name elsewhere in the search order must never be picked.
    std::wstring full(GetFullPathNameW(path.c_str(), 0, nullptr, nullptr), L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length > 0 && length < full.size())
      module_ = LoadLibraryExW(full.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module_) throw ESevenZipError(L"Error loading library " + path);
    createObject_ = reinterpret_cast<CreateObjectFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(module_, "CreateObject")));
    const bool hasHandlerProperty = GetProcAddress(module_, "GetHandlerProperty") != nullptr;
    if (!createObject_ || !hasHandlerProperty) {
      FreeLibrary(module_);
      throw ESevenZipError(path + (createObject_ ? L" is not a Format library" : L" is not a 7z library"));
    }
  }
  ~Library() { FreeLibrary(module_); }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  CreateObjectFunction CreateObject() const { return createObject_; }

private:
  HMODULE module_ = nullptr;
  CreateObjectFunction createObject_ = nullptr;
};

ComPtr<IInStream> OpenFileStream(const std::wstring& path) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) RaiseOpenError(path, GetLastError());
  return ComPtr<IInStream>(new FileInStream(file));
}

class InArchive final : public I7zInArchive {
public:
  InArchive(const GUID& classId, const std::wstring& libraryPath) : library_(libraryPath), classId_(classId) {}

  void OpenFile(const std::wstring& path) override {
    Open([path] { return OpenFileStream(path); });
  }
  void OpenBytes(std::string_view bytes) override {
    Open([bytes] { return ComPtr<IInStream>(new BytesInStream(bytes)); });
  }

  void SetProgressCallback(void* sender, T7zProgressCallback callback) override {
    sender_ = sender;
    progress_ = callback;
  }
  void SetWorkers(unsigned count) override { workers_ = count; }

  void ExtractTo(const std::wstring& folder) override {
    if (!handler_) RaiseResult(E_UNEXPECTED);
    const std::wstring target = WithTrailingBackslash(folder);
    const auto shares = workers_ > 1 ? SplitEvenly(ItemSizes(*handler_), workers_) : std::vector<std::vector<uint32_t>>{};
    if (shares.size() < 2) {
      const HRESULT result = ExtractItems(*handler_, target, nullptr, kAllItems, [this](bool total, UINT64 value) {
        return Report(total, value);
      });
      if (result != S_OK) RaiseResult(result);
      return;
    }
    ExtractShares(target, shares);
  }

private:
  using StreamMaker = std::function<ComPtr<IInStream>()>;

  // Each worker reads the archive through a stream of its own: the stream keeps a position.
  void Open(StreamMaker makeStream) {
    handler_ = OpenHandler(makeStream());  // it keeps the stream, and so a file, open
    makeStream_ = std::move(makeStream);
  }

  ComPtr<IInArchive> OpenHandler(ComPtr<IInStream> stream) const {
    IInArchive* handler = nullptr;
    const HRESULT made = library_.CreateObject()(&classId_, &kIidInArchive, reinterpret_cast<void**>(&handler));
    if (made != S_OK || !handler) RaiseResult(made != S_OK ? made : E_NOINTERFACE);
    ComPtr<IInArchive> opened(handler);
    ComPtr<IArchiveOpenCallback> callback(new SilentOpenCallback);
    const HRESULT result = opened->Open(stream.get(), &kMaxCheckStart, callback.get());
    if (result != S_OK) RaiseResult(result);
    return opened;
  }

  HRESULT Report(bool total, UINT64 value) const {
    return progress_ ? progress_(sender_, total, static_cast<int64_t>(value)) : S_OK;
  }

  // The first share is extracted by our own handler, every other one by a handler opened
  // anew on the same archive; all on worker threads, while this thread reports.
  void ExtractShares(const std::wstring& folder, const std::vector<std::vector<uint32_t>>& shares) {
    std::vector<ComPtr<IInArchive>> handlers;
    handlers.push_back(nullptr);
    for (size_t w = 1; w < shares.size(); ++w) handlers.push_back(OpenHandler(makeStream_()));
    Crew crew(shares.size());
    std::vector<std::thread> threads;
    try {
      for (size_t w = 0; w < shares.size(); ++w) {
        IInArchive* handler = w ? handlers[w].get() : handler_.get();
        const std::vector<uint32_t>* share = &shares[w];
        threads.emplace_back([&crew, &folder, handler, share, w] {
          HRESULT result = E_FAIL;
          try {
            result = ExtractItems(*handler, folder, share->data(), static_cast<UINT32>(share->size()),
                                  [&crew, w](bool total, UINT64 value) { return crew.Report(w, total, value); });
          } catch (...) {
            crew.FailWithCurrentError();
          }
          crew.Finish(result);
        });
      }
    } catch (const std::system_error&) {
      crew.Fail(HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY));  // no thread to be had: stop the others
    }
    FollowProgress(crew, threads.size());
    for (auto& thread : threads) thread.join();
    crew.RaiseFailure();
  }

  // Hands the workers' sums on from this thread, with the rules of a single extraction: the
  // total once, before any amount, then amounts that never go down and end at the total.
  void FollowProgress(Crew& crew, size_t started) const {
    bool totalReported = false, doneReported = false;
    UINT64 last = 0;
    for (bool finished = false; !finished;) {
      finished = crew.WaitFinished(started, kProgressPeriod);
      if (crew.Stopped()) continue;
      if (!totalReported) {
        if (!crew.TotalsKnown() && !finished) continue;
        totalReported = true;
        if (const HRESULT result = Report(true, crew.Total()); result != S_OK) {
          crew.Fail(result);
          continue;
        }
      }
      const UINT64 done = crew.Done();
      if (done == last && (doneReported || !finished)) continue;
      last = done;
      doneReported = true;
      if (const HRESULT result = Report(false, done); result != S_OK) crew.Fail(result);
    }
  }

  Library library_;  // declared first, so it is unloaded after the handler whose code it holds
  GUID classId_;
  ComPtr<IInArchive> handler_;
  StreamMaker makeStream_;
  void* sender_ = nullptr;
  T7zProgressCallback progress_ = nullptr;
  unsigned workers_ = 1;
};

}  // namespace

std::unique_ptr<I7zInArchive> CreateInArchive(const GUID& classId, const std::wstring& libraryPath) {
  return std::make_unique<InArchive>(classId, libraryPath);
}

}  // namespace orv
