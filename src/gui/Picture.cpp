#include "gui/Picture.h"

#include <wincodec.h>

#include <string>

#include "core/Error.h"
#include "system/Win32Error.h"

namespace orv {
namespace {

template <typename T>
class ComPtr {
public:
  ComPtr() = default;
  ~ComPtr() {
    if (p_) p_->Release();
  }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  T** operator&() { return &p_; }
  T* operator->() const { return p_; }
  T* get() const { return p_; }

private:
  T* p_ = nullptr;
};

void Check(HRESULT result) {
  if (FAILED(result)) throw EOSError(SystemErrorMessage(static_cast<DWORD>(result)));
}

}  // namespace

HBITMAP LoadJpegResource(const wchar_t* name, SIZE size) {
  const HMODULE module = GetModuleHandleW(nullptr);
  const HRSRC resource = FindResourceW(module, name, MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  const HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
  if (!loaded) throw EResNotFound(L"Resource " + std::wstring(name) + L" not found");
  BYTE* bytes = static_cast<BYTE*>(LockResource(loaded));
  const DWORD length = SizeofResource(module, resource);

  ComPtr<IWICImagingFactory> factory;
  Check(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                         reinterpret_cast<void**>(&factory)));
  ComPtr<IWICStream> stream;
  Check(factory->CreateStream(&stream));
  Check(stream->InitializeFromMemory(bytes, length));
  ComPtr<IWICBitmapDecoder> decoder;
  Check(factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand, &decoder));
  ComPtr<IWICBitmapFrameDecode> frame;
  Check(decoder->GetFrame(0, &frame));
  ComPtr<IWICBitmapScaler> scaler;
  Check(factory->CreateBitmapScaler(&scaler));
  Check(scaler->Initialize(frame.get(), static_cast<UINT>(size.cx), static_cast<UINT>(size.cy),
                           WICBitmapInterpolationModeFant));
  ComPtr<IWICFormatConverter> converter;
  Check(factory->CreateFormatConverter(&converter));
  Check(converter->Initialize(scaler.get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                              WICBitmapPaletteTypeCustom));

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = size.cx;
  info.bmiHeader.biHeight = -size.cy;  // top-down, as WIC hands the rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* pixels = nullptr;
  const HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
  if (!bitmap) throw EOSError(SystemErrorMessage(GetLastError()));
  const UINT stride = static_cast<UINT>(size.cx) * 4;
  const HRESULT copied = converter->CopyPixels(nullptr, stride, stride * static_cast<UINT>(size.cy),
                                               static_cast<BYTE*>(pixels));
  if (FAILED(copied)) {
    DeleteObject(bitmap);
    Check(copied);
  }
  return bitmap;
}

}  // namespace orv
