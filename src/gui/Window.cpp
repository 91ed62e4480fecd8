/*
 * Ties a window handle to a C++ object and routes the window's messages to its virtual
 * HandleMessage. A class is registered first, then CreateCustom passes the object through the
 * creation parameter, and StaticProc stores it with the window at WM_NCCREATE. From then until
 * WM_NCDESTROY, messages go to the object; before and after, the default procedure takes them.
 */
#include "gui/Window.h"

#include <string>

#include "core/Error.h"
#include "gui/Application.h"
#include "system/Win32Error.h"

namespace orv {

Window::~Window() {
  // Forms destroy their window first, which takes the children with it.
  if (hwnd_ && IsWindow(hwnd_)) {
    // The derived part is already destroyed here, so the messages DestroyWindow sends must no
    // longer find this object.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
}

void Window::RegisterClassOnce(const wchar_t* className, int background, HICON icon, HICON smallIcon) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = StaticProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // Windows expects a system colour as its index plus one, since index 0 would otherwise read as
  // no brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(background + 1));
  wc.hIcon = icon;
  wc.hIconSm = smallIcon;
  wc.lpszClassName = className;
  // The system keeps what is registered: a second registration, on any thread, finds it.
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    RaiseLastError(L"RegisterClassExW");
}

void Window::CreateCustom(const wchar_t* className, const wchar_t* text, DWORD style, DWORD exStyle,
                          HWND parent) {
  // The handle needs no storing here: StaticProc has set hwnd_ before this call returns.
  const HWND hwnd = CreateWindowExW(exStyle, className, text, style, 0, 0, 0, 0, parent, nullptr,
                                    GetModuleHandleW(nullptr), this);
  if (!hwnd) RaiseLastError(L"CreateWindowExW");
}

LRESULT Window::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd_, message, wParam, lParam);
}

LRESULT CALLBACK Window::StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* self = nullptr;
  if (message == WM_NCCREATE) {
    self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  } else {
    self = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  }
  if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    // No message follows this one, so both links are cut; the destructor then finds no window to
    // destroy.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    self->hwnd_ = nullptr;
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  try {
    return self->HandleMessage(message, wParam, lParam);
  } catch (...) {
    App().ShowException(std::current_exception());
    // After an error in WM_CREATE, 0 lets the creation go on; in WM_NCCREATE it makes
    // CreateWindowExW fail.
    return 0;
  }
}

}  // namespace orv
