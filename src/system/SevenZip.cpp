#include "system/SevenZip.h"

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "core/ArchivePath.h"
#include "core/Error.h"
#include "core/Paths.h"
#include "core/WorkShares.h"
#include "system/ComPtr.h"
#include "system/Creation.h"
#include "system/Environment.h"
#include "system/FaultHook.h"
#include "system/Folders.h"
#include "system/Handle.h"
#include "system/Ownership.h"
#include "system/ParallelExtraction.h"
#include "system/SevenZipInterfaces.h"
#include "system/SevenZipStreams.h"
#include "system/Win32Error.h"

namespace orv {
namespace {
using namespace sevenzip;

// How far into the file the handler looks for the archive's start (7-Zip's own default).
constexpr UINT64 kMaxCheckStart = 1 << 22;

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
    case kOK:
      return S_OK;
    case kDataError:
    case kCRCError:
      return HRESULT_FROM_WIN32(ERROR_CRC);
    case kUnexpectedEnd:
      return HRESULT_FROM_WIN32(ERROR_HANDLE_EOF);
    case kUnsupportedMethod:
      return HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
    default:
      return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
  }
}

// The folders below the extraction folder that this extraction made, for all its workers: a
// file goes only into one of them (or the extraction folder itself), never into a folder that
// was there before, whoever put it there.
class MadeFolders {
 public:
  // Makes the levels of `folder` below `top` (both ending with "\") that this extraction has
  // not made yet, ours alone; raises for one that was there already. A level that cannot be
  // made shows when the file is created.
  void Make(const std::wstring& top, const std::wstring& folder) {
    const std::lock_guard lock(mutex_);
    for (size_t end = folder.find(L'\\', top.size()); end != std::wstring::npos;
         end = folder.find(L'\\', end + 1)) {
      const std::wstring level = folder.substr(0, end);
      std::wstring key = level;
      CharUpperBuffW(key.data(), static_cast<DWORD>(key.size()));
      if (made_.contains(key)) continue;
      OurSecurity ours = OursAlone();
      if (CreateFolderWith(level, ours.Attributes())) {
        made_.insert(key);
      } else if (GetLastError() == ERROR_ALREADY_EXISTS) {
        throw Exception(L"Папка " + level + L" появилась не при этой распаковке: в неё ничего не пишется");
      } else {
        return;
      }
    }
  }

 private:
  std::mutex mutex_;
  std::set<std::wstring> made_;
};
using SharedMadeFolders = std::shared_ptr<MadeFolders>;

// `folder` ends with "\", `item` is relative with "\" between its levels. Folder items make
// nothing, so a file's folders are made when it first needs them: the extraction folder and the
// levels below it, never a missing folder above it (a TEMP that names no folder fails the
// extraction rather than being made); with `made`, only the levels below it, each once.
Handle CreateItemFile(const std::wstring& folder, const std::wstring& item, MadeFolders* made) {
  const std::wstring path = folder + item;
  OurSecurity ours = OursAlone();
  const auto create = [&] {
    return Handle(CreateFileWith(path, GENERIC_WRITE, 0, ours.Attributes(), CREATE_ALWAYS));
  };
  if (made) {
    made->Make(folder, FolderOf(path));
    return create();
  }
  Handle file = create();
  if (!file && GetLastError() == ERROR_PATH_NOT_FOUND) {
    CreateFolders(FolderOf(path), ours.Attributes(), folder);
    file = create();
  }
  return file;
}

class ExtractCallback final
    : public ComObject<IArchiveExtractCallback, kIidProgress, kIidArchiveExtractCallback> {
 public:
  ExtractCallback(IInArchive& archive, std::wstring folder, ProgressReport report, SharedKeptError kept,
                  SharedMadeFolders made)
      : archive_(archive),
        folder_(std::move(folder)),
        report_(std::move(report)),
        kept_(std::move(kept)),
        made_(std::move(made)) {}

  HRESULT STDMETHODCALLTYPE SetTotal(UINT64 total) override {
    return kept_->Guard([&] { return report_(true, total); });
  }
  HRESULT STDMETHODCALLTYPE SetCompleted(const UINT64* completed) override {
    return kept_->Guard([&] { return completed ? report_(false, *completed) : S_OK; });
  }

  HRESULT STDMETHODCALLTYPE GetStream(UINT32 index, ISequentialOutStream** stream, INT32 askMode) override {
    *stream = nullptr;
    return kept_->Guard([&] { return MakeStream(index, stream, askMode); });
  }
  HRESULT STDMETHODCALLTYPE PrepareOperation(INT32) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetOperationResult(INT32 result) override { return ItemResult(result); }

 private:
  HRESULT MakeStream(UINT32 index, ISequentialOutStream** stream, INT32 askMode) {
    if (askMode != kAskExtract) return S_OK;
    const ItemInfo item = ReadItem(archive_, index);
    if (!IsContainedItemPath(item.path)) return HRESULT_FROM_WIN32(ERROR_INVALID_NAME);
    if (item.isFolder) return S_OK;
    Handle file = CreateItemFile(folder_, WindowsItemPath(item.path), made_.get());
    if (!file) return LastErrorResult();
    *stream = NewFileOutStream(std::move(file), kept_).Detach();
    return S_OK;
  }

  IInArchive& archive_;
  std::wstring folder_;
  ProgressReport report_;
  SharedKeptError kept_;
  SharedMadeFolders made_;
};

// `indices` in ascending order; nullptr with kAllItems for all of them.
HRESULT ExtractItems(IInArchive& archive, const std::wstring& folder, const UINT32* indices, UINT32 count,
                     ProgressReport report, const SharedKeptError& kept, const SharedMadeFolders& made) {
  ComPtr<IArchiveExtractCallback> callback(
      new ExtractCallback(archive, folder, std::move(report), kept, made));
  return archive.Extract(indices, count, 0, callback.Get());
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

class Library {
 public:
  explicit Library(const std::wstring& path) {
    // The full path, and the library's own folder for whatever it loads in turn: a file of
    // the same name elsewhere in the search order must never be picked.
    if (const std::wstring full = FullPathOf(path); IsFullPath(full))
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

ComPtr<IInStream> OpenFileStream(const std::wstring& path, const SharedKeptError& kept) {
  Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) RaiseOpenError(path, GetLastError());
  return NewFileInStream(std::move(file), kept);
}

class InArchive final : public I7zInArchive {
 public:
  InArchive(const GUID& classId, const std::wstring& libraryPath)
      : library_(libraryPath), classId_(classId) {}

  void OpenFile(const std::wstring& path) override {
    Open([path, kept = kept_] { return OpenFileStream(path, kept); });
  }
  void OpenBytes(std::string_view bytes) override {
    Open([bytes, kept = kept_] { return NewBytesInStream(bytes, kept); });
  }

  void SetProgressCallback(void* sender, T7zProgressCallback callback) override {
    sender_ = sender;
    progress_ = callback;
  }
  void SetWorkers(unsigned count) override { workers_ = count; }
  void OnlyIntoFoldersItMakes() override { onlyItsOwnFolders_ = true; }

  void ExtractTo(const std::wstring& folder) override {
    RaisingKeptFirst([&] { Extract(WithTrailingBackslash(folder)); });
  }

 private:
  using StreamMaker = std::function<ComPtr<IInStream>()>;

  // An error one of our methods kept while 7-Zip ran is what went wrong; the result 7-Zip
  // gave for it (E_ABORT) is raised only when nothing was kept.
  template <typename Step>
  void RaisingKeptFirst(Step&& step) {
    try {
      step();
    } catch (...) {
      kept_->Keep(std::current_exception());
    }
    kept_->RaiseIfAny();
  }

  void Extract(const std::wstring& target) {
    if (!handler_) RaiseResult(E_UNEXPECTED);
    const auto shares =
        workers_ > 1 ? SplitEvenly(ItemSizes(*handler_), workers_) : std::vector<std::vector<uint32_t>>{};
    const auto made = onlyItsOwnFolders_ ? std::make_shared<MadeFolders>() : nullptr;
    if (shares.size() < 2) {
      const HRESULT result = ExtractItems(
          *handler_, target, nullptr, kAllItems,
          [this](bool total, UINT64 value) { return Report(total, value); }, kept_, made);
      if (result != S_OK) RaiseResult(result);
      return;
    }
    ExtractShares(target, shares, made);
  }

  // Each worker reads the archive through a stream of its own: the stream keeps a position.
  void Open(StreamMaker makeStream) {
    RaisingKeptFirst([&] {
      handler_ = OpenHandler(makeStream());  // it keeps the stream, and so a file, open
      makeStream_ = std::move(makeStream);
    });
  }

  ComPtr<IInArchive> OpenHandler(ComPtr<IInStream> stream) const {
    ComPtr<IInArchive> opened;
    const HRESULT made = library_.CreateObject()(&classId_, &kIidInArchive, opened.PutVoid());
    if (made != S_OK || !opened) RaiseResult(made != S_OK ? made : E_NOINTERFACE);
    ComPtr<IArchiveOpenCallback> callback(new SilentOpenCallback);
    const HRESULT result = opened->Open(stream.Get(), &kMaxCheckStart, callback.Get());
    if (result != S_OK) RaiseResult(result);
    return opened;
  }

  HRESULT Report(bool total, UINT64 value) const {
    return progress_ ? progress_(sender_, total, static_cast<int64_t>(value)) : S_OK;
  }

  // The first share is extracted by our own handler, every other one by a handler opened
  // anew on the same archive.
  void ExtractShares(const std::wstring& folder, const std::vector<std::vector<uint32_t>>& shares,
                     const SharedMadeFolders& made) {
    std::vector<ComPtr<IInArchive>> opened;
    std::vector<IInArchive*> handlers{handler_.Get()};
    for (size_t w = 1; w < shares.size(); ++w) {
      opened.push_back(OpenHandler(makeStream_()));
      handlers.push_back(opened.back().Get());
    }
    ExtractInParallel(
        handlers, shares,
        [&folder, &made, kept = kept_](IInArchive& handler, const std::vector<uint32_t>& share,
                                       ProgressReport report) {
          LowerFaultPoint(L"extract-worker");
          const HRESULT result =
              ExtractItems(handler, folder, share.data(), static_cast<UINT32>(share.size()),
                           std::move(report), kept, made);
          LowerFaultPoint(L"extract-worker-done");
          return result;
        },
        [this](bool total, UINT64 value) { return Report(total, value); });
  }

  Library library_;  // declared first, so it is unloaded after the handler whose code it holds
  GUID classId_;
  SharedKeptError kept_ = std::make_shared<KeptError>();
  ComPtr<IInArchive> handler_;
  StreamMaker makeStream_;
  void* sender_ = nullptr;
  T7zProgressCallback progress_ = nullptr;
  unsigned workers_ = 1;
  bool onlyItsOwnFolders_ = false;
};

}  // namespace

std::unique_ptr<I7zInArchive> CreateInArchive(const GUID& classId, const std::wstring& libraryPath) {
  return std::make_unique<InArchive>(classId, libraryPath);
}

}  // namespace orv
