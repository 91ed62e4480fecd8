#pragma once
#include <windows.h>

namespace orv {

// Owns one HWND. Windows of our own classes reach their object through GWLP_USERDATA, set
// at WM_NCCREATE (a window of our class made without an object gets the default procedure);
// standard controls are only attached. No exception leaves a window
// procedure: the application shows it in the error box and the message counts as handled.
class Window {
 public:
  Window() = default;
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  HWND Handle() const { return hwnd_; }

  // The one registration of our window classes, for every window of the program: the class
  // `className` with the procedure that reaches a Window object, once per process, from any
  // thread; `background` is a system colour index.
  static void RegisterClassOnce(const wchar_t* className, int background, HICON icon = nullptr,
                                HICON smallIcon = nullptr);

 protected:
  // Creates a window of a class registered above, bound to this object.
  void CreateCustom(const wchar_t* className, const wchar_t* text, DWORD style, DWORD exStyle, HWND parent);
  // Takes a window made elsewhere (a standard control).
  void Attach(HWND hwnd) { hwnd_ = hwnd; }

  virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  static LRESULT CALLBACK StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  HWND hwnd_ = nullptr;
};

}  // namespace orv
