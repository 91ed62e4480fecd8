/*
 * Builds a window and its child controls from layout rows, then keeps them sized, focused and
 * supplied with messages. The constructor creates the controls in table order, makes the fonts and
 * then arranges, because automatic sizes are measured with those fonts. A new DPI repeats the last
 * two steps, while a size change only docks the controls again. Messages pass through Route first,
 * which finds a control's object by its window handle; what it leaves goes to the virtual handlers
 * or the system's default handling.
 */
#include "gui/Form.h"

#include <algorithm>

#include "core/Error.h"
#include "gui/Application.h"
#include "gui/Dpi.h"
#include "system/DroppedFiles.h"

namespace orv {
namespace {

DWORD StyleOf(FormStyle style) {
  switch (style) {
    case FormStyle::FixedSingle:
      return WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
    case FormStyle::Borderless:
      return WS_POPUP | WS_CLIPCHILDREN;
  }
  return WS_POPUP;
}

// Gives each control class a maker of one common signature, so that plain function pointers can
// fill the table below.
template <typename C>
std::unique_ptr<Control> Make(Form& form, const ControlRow& row) {
  return std::make_unique<C>(form, row);
}

std::unique_ptr<Control> MakeControl(Form& form, const ControlRow& row) {
  using Maker = std::unique_ptr<Control> (*)(Form&, const ControlRow&);
  static constexpr struct {
    Kind kind;
    Maker make;
  } kMakers[] = {
      {Kind::Button, Make<Button>},           {Kind::Label, Make<Label>},
      {Kind::LinkLabel, Make<LinkLabel>},     {Kind::Panel, Make<Panel>},
      {Kind::CheckBox, Make<CheckBox>},       {Kind::Memo, Make<Memo>},
      {Kind::ProgressBar, Make<ProgressBar>}, {Kind::Image, Make<Image>},
  };
  for (const auto& maker : kMakers)
    if (maker.kind == row.kind) return maker.make(form, row);
  throw std::logic_error("unknown control kind");
}

HFONT MakeFont(const FontSpec& fontRow, int dpi) {
  LOGFONTW font{};
  // A negative height asks for the height of the characters rather than of the whole cell. A row
  // height of 12 at 144 DPI gives -18.
  font.lfHeight = -Scale(fontRow.height, dpi);
  font.lfWeight = fontRow.bold ? FW_BOLD : FW_NORMAL;
  font.lfCharSet = fontRow.charset;
  font.lfQuality = DEFAULT_QUALITY;
  lstrcpynW(font.lfFaceName, fontRow.face, LF_FACESIZE);
  return CreateFontIndirectW(&font);
}

// Where a control goes in what is left of its parent's client area.
RECT Place(const Bounds& b, Dock dock, RECT& rest) {
  // A docked control takes a strip off `rest`, and the next one sees only what remains. With
  // `rest` 400 x 300, a top control 30 high gets (0, 0, 400, 30) and leaves the area from 30 to
  // 300. Fill and None leave `rest` untouched, so two Fill controls would get the same rectangle.
  switch (dock) {
    case Dock::Top: {
      const RECT r{rest.left, rest.top, rest.right, rest.top + b.height};
      rest.top = r.bottom;
      return r;
    }
    case Dock::Bottom: {
      const RECT r{rest.left, rest.bottom - b.height, rest.right, rest.bottom};
      rest.bottom = r.top;
      return r;
    }
    case Dock::Left: {
      const RECT r{rest.left, rest.top, rest.left + b.width, rest.bottom};
      rest.left = r.right;
      return r;
    }
    case Dock::Right: {
      const RECT r{rest.right - b.width, rest.top, rest.right, rest.bottom};
      rest.right = r.left;
      return r;
    }
    case Dock::Fill:
      return rest;
    case Dock::None:
      break;
  }
  return RECT{b.left, b.top, b.left + b.width, b.top + b.height};
}

// Top and bottom strips come before left and right ones and so span the full width. Fill must
// follow all four to get just the remainder.
constexpr Dock kDockOrder[] = {Dock::Top, Dock::Bottom, Dock::Left, Dock::Right, Dock::Fill, Dock::None};

}  // namespace

Form::Form(const FormRow& form, std::span<const ControlRow> controls)
    : row_(form), dpi_(PrimaryMonitorDpi()) {
  RegisterClassOnce(row_.className, COLOR_BTNFACE, App().Icon(), App().SmallIcon());
  CreateCustom(row_.className, row_.caption, StyleOf(row_.style), 0, App().OwnerWindow());
  App().AddForm(this);
  int id = 1000;
  for (const ControlRow& row : controls) {
    auto control = MakeControl(*this, row);
    const std::wstring_view parentName = row.parent;
    // The parent is the form itself or a control already created, because Find sees only what
    // earlier rounds put into controls_.
    HWND parent = parentName == row_.name ? Handle() : nullptr;
    if (!parent)
      if (Control* container = Find(parentName)) parent = container->Handle();
    if (!parent) throw std::logic_error("a control's parent must come before it in the layout");
    control->Create(parent, ++id);
    // The map holds bare pointers to objects that controls_ owns. A control is entered only after
    // Create, so notifications it sends while being created are not routed to it.
    byHandle_[control->Handle()] = control.get();
    controls_.push_back(std::move(control));
  }
  // Arrange looks up fonts_ for controls sized to their text, so the fonts must exist before it
  // runs.
  MakeFonts();
  Arrange();
  const RECT work = PrimaryWorkArea();
  RECT window;
  GetWindowRect(Handle(), &window);
  // Half of the spare space goes on each side: a window 800 wide in a work area from 0 to 1920
  // starts at 560.
  Resize(work.left + (work.right - work.left - (window.right - window.left)) / 2,
         work.top + (work.bottom - work.top - (window.bottom - window.top)) / 2);
}

Form::~Form() {
  App().RemoveForm(this);
  // The handle may already be gone if the window was destroyed earlier. The members are still
  // alive here, but messages sent during the destruction no longer reach a derived class's
  // overrides.
  if (Handle()) DestroyWindow(Handle());
}  // the fonts go after the controls that used them

Control* Form::Find(std::wstring_view name) const {
  // With duplicate names the first in table order wins.
  for (const auto& control : controls_)
    if (name == control->Row().name) return control.get();
  return nullptr;
}

void Form::MakeFonts() {
  // The key is the address of the font row, so controls that point to the same row share one font.
  // The set is built aside because the old fonts must outlive the controls' use of them.
  std::map<const FontSpec*, GdiObject<HFONT>> fonts;
  fonts[nullptr] = GdiObject<HFONT>(MakeFont(row_.font, dpi_));
  for (const auto& control : controls_)
    if (const FontSpec* fontRow = control->Row().font; fontRow && !fonts.count(fontRow))
      fonts[fontRow] = GdiObject<HFONT>(MakeFont(*fontRow, dpi_));
  for (const auto& control : controls_)
    SendMessageW(control->Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(fonts[control->Row().font].get()),
                 FALSE);
  // The controls hold the new fonts now; the old ones go with the assignment.
  fonts_ = std::move(fonts);
}

// at() throws for an unknown key; MakeFonts has entered the font row of every control, and nullptr
// for the form's own font.
HFONT Form::FontOf(const ControlRow& row) const { return fonts_.at(row.font).get(); }

// A maximized form keeps its size; the docked controls follow whatever client area it has.
void Form::Arrange() {
  if (!IsZoomed(Handle()) && !IsIconic(Handle())) {
    RECT window;
    GetWindowRect(Handle(), &window);
    Resize(window.left, window.top);
  }
  FollowClientArea();
}

void Form::FollowClientArea() {
  RECT client;
  GetClientRect(Handle(), &client);
  ArrangeChildren(row_.name, client);
}

void Form::Resize(int left, int top) {
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(Handle(), GWL_STYLE));
  const DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrW(Handle(), GWL_EXSTYLE));
  const int width = Scale(row_.clientWidth, dpi_), height = Scale(row_.clientHeight, dpi_);
  const SIZE size = WindowSizeForClient(width, height, style, exStyle, dpi_);
  SetWindowPos(Handle(), nullptr, left, top, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  // The frame the system really drew decides: its metrics may not follow a new DPI yet.
  RECT client;
  GetClientRect(Handle(), &client);
  // Corrects the outer size by what the client area missed. If 400 was wanted and the client came
  // out 396 wide, the window grows by 4.
  if (client.right != width || client.bottom != height)
    SetWindowPos(Handle(), nullptr, 0, 0, size.cx + width - client.right, size.cy + height - client.bottom,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
}

// Docked controls first, side by side as the dock order says, then the ones placed freely;
// a panel's own children follow once the panel has its place.
void Form::ArrangeChildren(std::wstring_view parent, RECT area) {
  // Only docked controls consume `rest`; freely placed ones use their scaled table position within
  // the parent.
  RECT rest = area;
  std::vector<std::pair<Control*, RECT>> placed;
  for (Dock dock : kDockOrder) {
    for (const auto& control : controls_) {
      const ControlRow& row = control->Row();
      if (parent != row.parent || row.dock != dock) continue;
      Bounds b{Scale(row.bounds.left, dpi_), Scale(row.bounds.top, dpi_), Scale(row.bounds.width, dpi_),
               Scale(row.bounds.height, dpi_)};
      // The measured size replaces the table's, but docking still stretches one direction: a
      // top-docked control keeps only the measured height.
      if (row.autoSize) {
        const SIZE size = control->AutoSize(FontOf(row));
        b.width = size.cx;
        b.height = size.cy;
      }
      const RECT r = Place(b, dock, rest);
      SetWindowPos(control->Handle(), nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      placed.emplace_back(control.get(), r);
    }
  }
  // Runs once all siblings have their places. A panel's children are laid out from (0, 0) because
  // their coordinates count from the panel's own corner; nested panels are reached by the
  // recursion.
  for (const auto& [control, r] : placed) {
    control->Arranged(dpi_);
    if (control->Row().kind == Kind::Panel)
      ArrangeChildren(control->Row().name, RECT{0, 0, r.right - r.left, r.bottom - r.top});
  }
}

// Only the main form goes through ShowWindow: the system may give the first ShowWindow of a
// process the show command the process was started with, and that belongs to the main form.
void Form::Show(int command) {
  if (App().MainForm() == this)
    ShowWindow(Handle(), command);
  else
    SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  if (command != SW_SHOWMINNOACTIVE && command != SW_SHOWNOACTIVATE) {
    SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(Handle());
  }
  if (shown_) return;
  // Set before the handler runs, so a handler that throws or calls Show again does not make
  // FormShow run twice.
  shown_ = true;
  // The showing step reports the show handler's error as a handler's.
  try {
    FormShow();
  } catch (...) {
    App().ShowException(std::current_exception());
  }
}

// Nothing is invalidated here, so only areas already waiting are painted, without going back to
// the message loop.
void Form::Paint() { RedrawWindow(Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN); }

void Form::Close() {
  if (!FormCloseQuery()) return;
  // Runs while the window and its controls still exist, so an override can read them. A form that
  // is merely hidden keeps shown_, and FormShow does not run when it is shown again.
  FormClose();
  if (App().MainForm() == this)
    DestroyWindow(Handle());
  else
    ShowWindow(Handle(), SW_HIDE);
}

std::vector<Control*> Form::TabOrder() const {
  std::vector<Control*> order;
  // A tab order of zero or less keeps a control out. Equal numbers stay in table order thanks to
  // the stable sort.
  for (const auto& control : controls_)
    if (control->Row().tabOrder > 0) order.push_back(control.get());
  std::stable_sort(order.begin(), order.end(),
                   [](Control* a, Control* b) { return a->Row().tabOrder < b->Row().tabOrder; });
  return order;
}

namespace {
// IsWindowVisible also looks at the parents, so a control in a hidden panel or hidden form does
// not qualify.
bool Focusable(HWND hwnd) { return IsWindowEnabled(hwnd) && IsWindowVisible(hwnd); }
}  // namespace

HWND Form::FirstFocusable() const {
  for (Control* control : TabOrder())
    if (Focusable(control->Handle())) return control->Handle();
  return nullptr;
}

bool Form::FocusNext(bool backwards) {
  const std::vector<Control*> order = TabOrder();
  if (order.empty()) return false;
  const HWND focus = GetFocus();
  const int count = static_cast<int>(order.size());
  // Stays -1 when the focus is on none of these controls. IsChild covers a focused window inside a
  // control.
  int at = -1;
  for (int i = 0; i < count; ++i)
    if (order[i]->Handle() == focus || IsChild(order[i]->Handle(), focus)) at = i;
  // Tries each control once, wrapping at the ends. With three controls and the focus on the first,
  // a backwards step gives (-1 % 3 + 3) % 3 = 2, the last. Without a current control the search
  // begins at the first, or backwards at the last. The final step comes back to the current
  // control, so a sole focusable one keeps the focus.
  for (int step = 1; step <= count; ++step) {
    const int i = at < 0 ? (backwards ? count - step : step - 1)
                         : ((at + (backwards ? -step : step)) % count + count) % count;
    if (Focusable(order[i]->Handle())) {
      SetFocus(order[i]->Handle());
      return true;
    }
  }
  return false;
}

void Form::OnActivate(bool active, bool minimized) {
  if (!active) {
    const HWND focus = GetFocus();
    // Remembered only when it is a window inside this form, so that reactivation can return to it.
    if (focus && IsChild(Handle(), focus)) lastFocus_ = focus;
    return;
  }
  if (minimized) return;  // the focus stays with the form
  // The remembered window may have been destroyed, disabled or hidden since. Then the first
  // focusable control in tab order takes over, and the form itself if there is none.
  const HWND target =
      lastFocus_ && IsWindow(lastFocus_) && Focusable(lastFocus_) ? lastFocus_ : FirstFocusable();
  SetFocus(target ? target : Handle());
}

bool Form::Route(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  // Null means the window is not one of this form's controls; the message is then left to the
  // caller, with Route returning false.
  auto controlOf = [this](HWND hwnd) -> Control* {
    const auto found = byHandle_.find(hwnd);
    return found == byHandle_.end() ? nullptr : found->second;
  };
  switch (message) {
    case WM_COMMAND:
      if (Control* control = controlOf(reinterpret_cast<HWND>(lParam))) {
        control->OnCommand(HIWORD(wParam));
        result = 0;
        return true;
      }
      break;
    case WM_NOTIFY: {
      const NMHDR& header = *reinterpret_cast<const NMHDR*>(lParam);
      if (Control* control = controlOf(header.hwndFrom)) {
        control->OnNotify(header);
        result = 0;
        return true;
      }
      break;
    }
    case WM_CTLCOLORSTATIC: {
      const Control* control = controlOf(reinterpret_cast<HWND>(lParam));
      // Only a control with its own font row and an explicit colour is handled; the others get the
      // system's colours.
      if (control && control->Row().font && control->Row().font->color != CLR_DEFAULT) {
        const HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, control->Row().font->color);
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        // The brush paints the control's background and must match the text background set above.
        // It belongs to the system, so nobody deletes it.
        result = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        return true;
      }
      break;
    }
  }
  return false;
}

void Form::OnSize(UINT kind, int /*width*/, int /*height*/) {
  // A minimized window has no useful client area, and docking into it would squash the controls.
  if (kind != SIZE_MINIMIZED) FollowClientArea();
}

void Form::OnClose() { Close(); }

bool Form::OnQueryEndSession() { return true; }

void Form::OnEndSession(bool /*ending*/) {}

void Form::OnDestroy() {
  if (App().MainForm() == this) PostQuitMessage(0);
}

void Form::OnDpiChanged(int dpi, const RECT& suggested) {
  // Must come first, since the fonts and the layout are both scaled by dpi_. Of the suggested
  // rectangle only the position is used; Arrange works out the size from the table.
  dpi_ = dpi;
  SetWindowPos(Handle(), nullptr, suggested.left, suggested.top, 0, 0,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
  MakeFonts();
  Arrange();
}

LRESULT Form::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT routed = 0;
  // Controls get their notifications before the form looks at the message.
  if (Route(message, wParam, lParam, routed)) return routed;
  // Cases that break also get the default handling; those that return do not. That matters for
  // WM_CLOSE, where the default would destroy a form that Close refused to close or only hid, and
  // for WM_ACTIVATE, where it would move the focus to the form.
  switch (message) {
    case WM_SIZE:
      OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
      break;
    case WM_ACTIVATE:
      OnActivate(LOWORD(wParam) != WA_INACTIVE, HIWORD(wParam) != 0);
      return 0;
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_QUERYENDSESSION:
      return OnQueryEndSession() ? TRUE : FALSE;
    case WM_ENDSESSION:
      OnEndSession(wParam != 0);
      return 0;
    case WM_DESTROY:
      OnDestroy();
      break;
    case WM_DPICHANGED:
      // The high word carries the vertical DPI, which equals the horizontal one for this message.
      OnDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_DROPFILES:
      OnDropFiles(TakeDroppedFiles(reinterpret_cast<HDROP>(wParam)));
      return 0;
    case WM_COPYDATA: {
      // The data is valid only until this message returns, so an override must copy what it wants
      // to keep.
      const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      return data && OnCopyData(*data) ? TRUE : FALSE;
    }
  }
  return DefWindowProcW(Handle(), message, wParam, lParam);
}

}  // namespace orv
