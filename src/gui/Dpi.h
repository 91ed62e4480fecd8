#pragma once
#include <windows.h>

// Sent from Windows 8.1 on; the headers declare it only for builds above Vista.
#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

namespace orv {

inline constexpr int kDesignDpi = 96;

// A length of the layout tables at `dpi`, rounded as MulDiv rounds.
inline int Scale(int value, int dpi) { return MulDiv(value, dpi, kDesignDpi); }

// The DPI of the primary monitor (the system DPI where the system cannot tell per monitor).
int PrimaryMonitorDpi();

// The work area of the primary monitor.
RECT PrimaryWorkArea();

// The window size whose client area is `clientWidth` x `clientHeight` at `dpi`.
SIZE WindowSizeForClient(int clientWidth, int clientHeight, DWORD style, DWORD exStyle, int dpi);

}  // namespace orv
