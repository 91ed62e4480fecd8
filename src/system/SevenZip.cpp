#include "system/SevenZip.h"

#include <propidl.h>

#include <cwchar>

#include "core/ArchivePath.h"
#include "core/Error.h"
#include "core/Paths.h"
#include "system/Folders.h"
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
constexpr INT32 kAskExtract = 0;
constexpr UINT32 kAllItems = 0xFFFFFFFF;
enum OperationResult : INT32 { kOK = 0, kUnsupportedMethod, kDataError, kCRCError, kUnavailable, kUnexpectedEnd };
// How far into the file the handler looks for the archive's start (7-Zip's own default).
constexpr UINT64 kMaxCheckStart = 1 << 22;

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

HANDLE CreateItemFile(const std::wstring& path) {
  auto create = [&] {
    return CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  HANDLE file = create();
  // Folder items make nothing, so a file's folders are made when it first needs them.
  if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_PATH_NOT_FOUND) {
    CreateFolders(FolderOf(path));
    file = create();
  }
  return file;
}

class ExtractCallback final
    : public ComObject<IArchiveExtractCallback, kIidProgress, kIidArchiveExtractCallback> {
public:
  ExtractCallback(IInArchive& archive, std::wstring folder, void* sender, T7zProgressCallback progress)
      : archive_(archive), folder_(std::move(folder)), sender_(sender), progress_(progress) {}

  HRESULT STDMETHODCALLTYPE SetTotal(UINT64 total) override { return Report(true, total); }
  HRESULT STDMETHODCALLTYPE SetCompleted(const UINT64* completed) override {
    return completed ? Report(false, *completed) : S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetStream(UINT32 index, ISequentialOutStream** stream, INT32 askMode) override {
    *stream = nullptr;
    if (askMode != kAskExtract) return S_OK;
    const ItemInfo item = ReadItem(archive_, index);
    if (!IsContainedItemPath(item.path)) return HRESULT_FROM_WIN32(ERROR_INVALID_NAME);
    if (item.isFolder) return S_OK;
    const HANDLE file = CreateItemFile(folder_ + WindowsItemPath(item.path));
    if (file == INVALID_HANDLE_VALUE) return LastErrorResult();
    *stream = new FileOutStream(file);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PrepareOperation(INT32) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetOperationResult(INT32 result) override { return ItemResult(result); }

private:
  HRESULT Report(bool total, UINT64 value) {
    return progress_ ? progress_(sender_, total, static_cast<int64_t>(value)) : S_OK;
  }

  IInArchive& archive_;
  std::wstring folder_;
  void* sender_;
  T7zProgressCallback progress_;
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

class InArchive final : public I7zInArchive {
public:
  InArchive(const GUID& classId, const std::wstring& libraryPath) : library_(libraryPath), classId_(classId) {}

  void OpenFile(const std::wstring& path) override {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) RaiseOpenError(path, GetLastError());
    ComPtr<IInStream> stream(new FileInStream(file));

    IInArchive* handler = nullptr;
    const HRESULT made = library_.CreateObject()(&classId_, &kIidInArchive, reinterpret_cast<void**>(&handler));
    if (made != S_OK || !handler) RaiseResult(made != S_OK ? made : E_NOINTERFACE);
    ComPtr<IInArchive> opened(handler);
    ComPtr<IArchiveOpenCallback> callback(new SilentOpenCallback);
    const HRESULT result = opened->Open(stream.get(), &kMaxCheckStart, callback.get());
    if (result != S_OK) RaiseResult(result);
    handler_ = std::move(opened);  // it keeps the stream, and so the file, open
  }

  void SetProgressCallback(void* sender, T7zProgressCallback callback) override {
    sender_ = sender;
    progress_ = callback;
  }

  void ExtractTo(const std::wstring& folder) override {
    if (!handler_) RaiseResult(E_UNEXPECTED);
    ComPtr<IArchiveExtractCallback> callback(
        new ExtractCallback(*handler_, WithTrailingBackslash(folder), sender_, progress_));
    const HRESULT result = handler_->Extract(nullptr, kAllItems, 0, callback.get());
    if (result != S_OK) RaiseResult(result);
  }

private:
  Library library_;  // declared first, so it is unloaded after the handler whose code it holds
  GUID classId_;
  ComPtr<IInArchive> handler_;
  void* sender_ = nullptr;
  T7zProgressCallback progress_ = nullptr;
};

}  // namespace

std::unique_ptr<I7zInArchive> CreateInArchive(const GUID& classId, const std::wstring& libraryPath) {
  return std::make_unique<InArchive>(classId, libraryPath);
}

}  // namespace orv
