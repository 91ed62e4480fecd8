#pragma once
// 7-Zip's interfaces as this program uses them; for the system layer's 7-Zip files only.
#include <windows.h>

#include <propidl.h>

#include <functional>

namespace orv {
// Declared from its published layout: stdcall COM, single inheritance, interface ids
// {23170F69-40C1-278A-0000-00gg00ii0000} (group, interface). Not in an unnamed namespace: the
// library's objects implement them, and the compiler would otherwise take our classes for the
// only implementations and drop calls on the library's objects.
namespace sevenzip {

constexpr GUID SevenZipIid(BYTE group, BYTE id) {
  return {0x23170F69, 0x40C1, 0x278A, {0x00, 0x00, 0x00, group, 0x00, id, 0x00, 0x00}};
}
inline constexpr GUID kIidUnknown = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr GUID kIidProgress = SevenZipIid(0x00, 0x05);
inline constexpr GUID kIidSequentialInStream = SevenZipIid(0x03, 0x01);
inline constexpr GUID kIidSequentialOutStream = SevenZipIid(0x03, 0x02);
inline constexpr GUID kIidInStream = SevenZipIid(0x03, 0x03);
inline constexpr GUID kIidArchiveOpenCallback = SevenZipIid(0x06, 0x10);
inline constexpr GUID kIidArchiveExtractCallback = SevenZipIid(0x06, 0x20);
inline constexpr GUID kIidInArchive = SevenZipIid(0x06, 0x60);

inline constexpr PROPID kpidPath = 3;
inline constexpr PROPID kpidIsDir = 6;
inline constexpr PROPID kpidSize = 7;
inline constexpr INT32 kAskExtract = 0;
inline constexpr UINT32 kAllItems = 0xFFFFFFFF;
enum OperationResult : INT32 {
  kOK = 0,
  kUnsupportedMethod,
  kDataError,
  kCRCError,
  kUnavailable,
  kUnexpectedEnd
};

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
  virtual HRESULT STDMETHODCALLTYPE Open(IInStream* stream, const UINT64* maxCheckStart,
                                         IArchiveOpenCallback* callback) = 0;
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetNumberOfItems(UINT32* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetProperty(UINT32 index, PROPID id, PROPVARIANT* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE Extract(const UINT32* indices, UINT32 count, INT32 testMode,
                                            IArchiveExtractCallback* callback) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetArchiveProperty(PROPID id, PROPVARIANT* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetNumberOfProperties(UINT32* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPropertyInfo(UINT32 index, BSTR* name, PROPID* id, VARTYPE* type) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetNumberOfArchiveProperties(UINT32* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetArchivePropertyInfo(UINT32 index, BSTR* name, PROPID* id,
                                                           VARTYPE* type) = 0;
};
using CreateObjectFunction = HRESULT(WINAPI*)(const GUID* classId, const GUID* iid, void** object);

// Where an extraction's progress goes: the registered callback, or a worker's slot. `total`
// as for T7zProgressCallback; 0 lets it go on, anything else stops it with that result.
using ProgressReport = std::function<HRESULT(bool total, UINT64 value)>;

}  // namespace sevenzip
}  // namespace orv
