#pragma once
#include <windows.h>

#include "gui/Gdi.h"

namespace orv {

// A JPEG stored as an RCDATA resource of the program, decoded with WIC and scaled to `size`
// (the layout's size at the current DPI). COM must be initialised on this thread.
// EResNotFound when the resource is missing, EOSError when WIC refuses it.
GdiObject<HBITMAP> LoadJpegResource(const wchar_t* name, SIZE size);

}  // namespace orv
