/*
 * Turns a JPEG resource into a 32-bit bitmap through a chain of WIC objects: stream, decoder,
 * first frame, scaler, format converter. Each stage reads from the one before it, and the closing
 * CopyPixels draws the finished pixels through the chain into the memory of the bitmap that is
 * returned. A step that fails leaves by an exception, and the owning pointers release what was
 * made until then.
 */
#include "gui/Picture.h"

#include <wincodec.h>

#include <string>

#include "system/ComPtr.h"
#include "system/Resources.h"
#include "system/Win32Error.h"

namespace orv {

GdiObject<HBITMAP> LoadJpegResource(const wchar_t* name, SIZE size) {
  const std::string_view jpeg = ResourceData(name);

  ComPtr<IWICImagingFactory> factory;
  CheckResult(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                               factory.PutVoid()));
  ComPtr<IWICStream> stream;
  CheckResult(factory->CreateStream(stream.Put()));
  // The stream reads the resource bytes in place, without a copy, so they must stay valid until
  // CopyPixels is done.
  CheckResult(stream->InitializeFromMemory(reinterpret_cast<BYTE*>(const_cast<char*>(jpeg.data())),
                                           static_cast<DWORD>(jpeg.size())));
  ComPtr<IWICBitmapDecoder> decoder;
  CheckResult(
      factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.Put()));
  ComPtr<IWICBitmapFrameDecode> frame;
  CheckResult(decoder->GetFrame(0, frame.Put()));
  ComPtr<IWICBitmapScaler> scaler;
  CheckResult(factory->CreateBitmapScaler(scaler.Put()));
  CheckResult(scaler->Initialize(frame.Get(), static_cast<UINT>(size.cx), static_cast<UINT>(size.cy),
                                 WICBitmapInterpolationModeFant));
  ComPtr<IWICFormatConverter> converter;
  CheckResult(factory->CreateFormatConverter(converter.Put()));
  // This format has the byte order of a 32-bit BI_RGB bitmap, so the rows can be copied as they
  // are.
  CheckResult(converter->Initialize(scaler.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone,
                                    nullptr, 0.0, WICBitmapPaletteTypeCustom));

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = size.cx;
  info.bmiHeader.biHeight = -size.cy;  // top-down, as WIC hands the rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* pixels = nullptr;
  GdiObject<HBITMAP> bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0));
  if (!bitmap) RaiseLastError(L"CreateDIBSection");
  // At four bytes a pixel the rows meet a DIB's 4-byte alignment without padding: 3 pixels give 12
  // bytes.
  const UINT stride = static_cast<UINT>(size.cx) * 4;
  CheckResult(converter->CopyPixels(nullptr, stride, stride * static_cast<UINT>(size.cy),
                                    static_cast<BYTE*>(pixels)));
  return bitmap;
}

}  // namespace orv
