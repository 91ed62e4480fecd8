#pragma once
// Thin wrappers over the controls of the two layouts. Each control fires its own events:
// its container hands WM_COMMAND and WM_NOTIFY back to the control's object.
#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <string>
#include <string_view>

#include "gui/Gdi.h"
#include "gui/Layout.h"
#include "gui/Window.h"

namespace orv {

class Form;

class Control : public Window {
 public:
  Control(Form& form, const ControlRow& row) : form_(form), row_(row) {}

  const ControlRow& Row() const { return row_; }
  int Id() const { return id_; }

  bool Enabled() const;
  void SetEnabled(bool enabled);
  std::wstring Caption() const;
  void SetCaption(const std::wstring& text);

  // Makes the window under `parent`, at no size: the form places it.
  virtual void Create(HWND parent, int id) = 0;
  // The size "sized to its text" gives with the control's font.
  virtual SIZE AutoSize(HFONT font) const;
  // After the form has placed it and set its font (again after a DPI change).
  virtual void Arranged(int /*dpi*/) {}

  virtual void OnCommand(WORD /*code*/) {}
  virtual void OnNotify(const NMHDR& /*header*/) {}

 protected:
  HWND CreateStandard(const wchar_t* className, const std::wstring& text, DWORD style, DWORD exStyle,
                      HWND parent, int id);
  DWORD CommonStyle() const;
  // The row's hint, when it has one, as a tooltip shown while the mouse rests on the control.
  void AddHint(HWND parent);
  // The tooltip takes the control's font (again after a DPI change).
  void HintFollowsFont();

  Form& form_;
  ControlRow row_;
  int id_ = 0;

 private:
  HWND tooltip_ = nullptr;
};

class Button : public Control {
 public:
  using Control::Control;
  void Create(HWND parent, int id) override;
  void Arranged(int dpi) override;
  void OnCommand(WORD code) override;
  std::function<void()> onClick;
};

class CheckBox : public Control {
 public:
  using Control::Control;
  void Create(HWND parent, int id) override;
  void Arranged(int dpi) override;
  bool Checked() const;
  void SetChecked(bool checked);
};

class Label : public Control {
 public:
  using Control::Control;
  void Create(HWND parent, int id) override;
};

// Plain text with one link marked <a>...</a>; a click hands the link's target to onLinkClick.
class LinkLabel : public Control {
 public:
  using Control::Control;
  void Create(HWND parent, int id) override;
  SIZE AutoSize(HFONT font) const override;
  void OnNotify(const NMHDR& header) override;
  std::function<void(const std::wstring& target)> onLinkClick;

  // The text as shown, without the link markup.
  std::wstring PlainText() const;
};

// A container without bevel or text; its children's notifications go to their objects.
class Panel : public Control {
 public:
  using Control::Control;
  void Create(HWND parent, int id) override;

 protected:
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The read-only report pane: selectable and copyable, word-wrapped, without scroll bars or
// length limit.
class Memo : public Control {
 public:
  using Control::Control;
  void Create(HWND parent, int id) override;
  void Clear();
  // The text followed by CR LF goes to the end.
  void AppendLine(std::wstring_view text);
  std::wstring Text() const;
};

// Range and position are 32-bit. The bar paints itself as soon as its filled part changes,
// so it moves while the thread is busy and dispatches nothing.
class ProgressBar : public Control {
 public:
  using Control::Control;
  void Create(HWND parent, int id) override;
  void Arranged(int dpi) override;
  void SetMax(int max);
  void SetPosition(int position);
  int Max() const;
  int Position() const;

 private:
  bool FilledChanged();
  int FilledPixels() const;
  int shown_ = -1;
};

// A picture from a JPEG RCDATA resource, drawn at the control's size.
class Image : public Control {
 public:
  using Control::Control;
  ~Image() override;
  void Create(HWND parent, int id) override;
  void Arranged(int dpi) override;

 protected:
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  GdiObject<HBITMAP> bitmap_;
  SIZE size_{};
};

}  // namespace orv
