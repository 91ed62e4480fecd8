#pragma once
#include <windows.h>

#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gui/Controls.h"
#include "gui/Gdi.h"
#include "gui/Layout.h"
#include "gui/Window.h"

namespace orv {

// A window built from its layout table and scaled by the primary monitor's DPI (and again
// when the system reports a new DPI). It is created hidden and centred in the work area.
class Form : public Window {
 public:
  Form(const FormRow& form, std::span<const ControlRow> controls);
  ~Form() override;

  // The control of that name, as the kind the table gives it.
  template <typename T>
  T& Get(std::wstring_view name) const {
    if (T* control = dynamic_cast<T*>(Find(name))) return *control;
    throw std::logic_error("no such control in the layout");
  }
  Control* Find(std::wstring_view name) const;

  // Visible and in front.
  void Show(int command = SW_SHOWNORMAL);
  // Draws what is pending at once, the controls included.
  void Paint();
  // Runs FormClose unless FormCloseQuery says no; the main form is then destroyed (ending the
  // loop), any other is hidden.
  void Close();
  // Moves the keyboard focus along the tab order, skipping disabled controls.
  bool FocusNext(bool backwards);

  int Dpi() const { return dpi_; }

  // Hands a child's notification to its control's object (for the form and its panels).
  bool Route(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

 protected:
  // A form of its own handles its messages first and hands the rest to this one.
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The form's events, for a form of its own to override: the first time Show makes it
  // visible; whether it may close now; it closes.
  virtual void FormShow() {}
  virtual bool FormCloseQuery() { return true; }
  virtual void FormClose() {}

  // One per message the form handles, its parameters unpacked, with the form's behaviour.
  // `kind` is SIZE_RESTORED, SIZE_MINIMIZED...; the size is the client area's.
  virtual void OnSize(UINT kind, int width, int height);
  // Activated or not; `minimized`: activated while minimized.
  virtual void OnActivate(bool active, bool minimized);
  virtual void OnClose();
  virtual bool OnQueryEndSession();
  // The user logs off or the system shuts down (`ending`), or either was called off.
  virtual void OnEndSession(bool ending);
  virtual void OnDestroy();
  // The window moved to a monitor of another DPI; `suggested` is the system's new place.
  virtual void OnDpiChanged(int dpi, const RECT& suggested);
  // Files dropped onto a form that accepts them (DragAcceptFiles), the drop released.
  virtual void OnDropFiles(std::vector<std::wstring> /*paths*/) {}
  // WM_COPYDATA from another process; whether it was taken.
  virtual bool OnCopyData(const COPYDATASTRUCT& /*data*/) { return false; }

 private:
  void MakeFonts();
  HFONT FontOf(const ControlRow& row) const;
  void Arrange();
  // Docks the controls into the client area the form has now.
  void FollowClientArea();
  void ArrangeChildren(std::wstring_view parent, RECT area);
  void Resize(int left, int top);
  std::vector<Control*> TabOrder() const;
  HWND FirstFocusable() const;

  FormRow row_;
  int dpi_;
  std::vector<std::unique_ptr<Control>> controls_;
  std::unordered_map<HWND, Control*> byHandle_;
  std::map<const FontSpec*, GdiObject<HFONT>> fonts_;  // nullptr: the form's font
  HWND lastFocus_ = nullptr;
  bool shown_ = false;
};

}  // namespace orv
