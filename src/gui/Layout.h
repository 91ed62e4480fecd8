#pragma once
// The declarative layout of a form: one row for the form, one row per control. Positions and
// sizes are pixels at 96 DPI; the form scales them by the monitor's DPI when it arranges itself.
#include <windows.h>

namespace orv {

enum class Kind { Button, Label, LinkLabel, Panel, CheckBox, Memo, ProgressBar, Image };

// Docked controls take their place from the parent's remaining client area, in the order
// top, bottom, left, right, fill; within one side in table order.
enum class Dock { None, Top, Bottom, Left, Right, Fill };

enum class FormStyle {
  FixedSingle,  // caption, system menu, minimize and close buttons; not resizable
  Borderless,   // no border and no title bar
};

// Character height in pixels at 96 DPI; colour CLR_DEFAULT is the window-text colour.
struct FontSpec {
  const wchar_t* face = L"Tahoma";
  int height = 11;
  bool bold = false;
  BYTE charset = DEFAULT_CHARSET;
  COLORREF color = CLR_DEFAULT;
};

struct Bounds {
  int left = 0, top = 0, width = 0, height = 0;
};

struct ControlRow {
  Kind kind = Kind::Panel;
  const wchar_t* name = L"";
  const wchar_t* parent = L"";
  Bounds bounds;
  const wchar_t* text = L"";
  Dock dock = Dock::None;
  bool enabled = true;
  bool checked = false;
  bool autoSize = false;  // sized to its text (a docked side keeps the parent's extent)
  bool wordWrap = false;
  int tabOrder = 0;                // 1, 2, ...: the keyboard order; 0 takes no focus
  const FontSpec* font = nullptr;  // nullptr: the form's font
  const wchar_t* hint = nullptr;
  const wchar_t* target = nullptr;  // a link's target address; an image's RCDATA resource

  // Chained settings, so a table reads one control per line.
  constexpr ControlRow Docked(Dock d) const { return With(&ControlRow::dock, d); }
  constexpr ControlRow Disabled() const { return With(&ControlRow::enabled, false); }
  constexpr ControlRow Checked() const { return With(&ControlRow::checked, true); }
  constexpr ControlRow AutoSize() const { return With(&ControlRow::autoSize, true); }
  constexpr ControlRow WordWrap() const { return With(&ControlRow::wordWrap, true); }
  constexpr ControlRow TabOrder(int n) const { return With(&ControlRow::tabOrder, n); }
  constexpr ControlRow Font(const FontSpec& f) const { return With(&ControlRow::font, &f); }
  constexpr ControlRow Hint(const wchar_t* h) const { return With(&ControlRow::hint, h); }
  constexpr ControlRow Target(const wchar_t* t) const { return With(&ControlRow::target, t); }

 private:
  template <typename T, typename V>
  constexpr ControlRow With(T ControlRow::*member, V value) const {
    ControlRow r = *this;
    r.*member = value;
    return r;
  }
};

constexpr ControlRow Row(Kind kind, const wchar_t* name, const wchar_t* parent, Bounds bounds,
                         const wchar_t* text = L"") {
  ControlRow r;
  r.kind = kind;
  r.name = name;
  r.parent = parent;
  r.bounds = bounds;
  r.text = text;
  return r;
}

struct FormRow {
  const wchar_t* className;  // also the window class, so tools can find the window by it
  const wchar_t* name;
  const wchar_t* caption;
  int clientWidth, clientHeight;
  FormStyle style;
  FontSpec font;
};

}  // namespace orv
