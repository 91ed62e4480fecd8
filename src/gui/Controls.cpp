#include "gui/Controls.h"

#include <algorithm>

#include "core/Error.h"
#include "core/Text.h"
#include "gui/Dpi.h"
#include "gui/Form.h"
#include "gui/Picture.h"
#include "system/Win32Error.h"

namespace orv {

// ---- Control

bool Control::Enabled() const { return IsWindowEnabled(Handle()); }
void Control::SetEnabled(bool enabled) { EnableWindow(Handle(), enabled); }

std::wstring Control::Caption() const {
  const int length = GetWindowTextLengthW(Handle());
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(Handle(), text.data(), length + 1)));
  return text;
}

void Control::SetCaption(const std::wstring& text) { SetWindowTextW(Handle(), text.c_str()); }

namespace {

// The text's advance plus what its last glyph reaches beyond it (a negative C width), so
// that a label sized to its text does not cut that glyph off. Two pixels more: Wine draws
// Tahoma's small sizes from bitmap strikes up to two pixels wider than their metrics; on
// the button-face background the slack does not show.
SIZE TextExtent(HWND hwnd, HFONT font, const std::wstring& text) {
  const WindowDc window(hwnd);
  const HDC dc = window.Get();
  const Selected selected(dc, font);
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  ABC last{};
  if (!text.empty() && GetCharABCWidthsW(dc, text.back(), text.back(), &last) && last.abcC < 0)
    size.cx -= last.abcC;
  return SIZE{text.empty() ? 0 : size.cx + metrics.tmOverhang + 2, metrics.tmHeight};
}

}  // namespace

SIZE Control::AutoSize(HFONT font) const { return TextExtent(Handle(), font, row_.text); }

DWORD Control::CommonStyle() const {
  return WS_CHILD | WS_VISIBLE | (row_.enabled ? 0 : WS_DISABLED) | (row_.tabOrder > 0 ? WS_TABSTOP : 0);
}

HWND Control::CreateStandard(const wchar_t* className, const std::wstring& text, DWORD style, DWORD exStyle,
                             HWND parent, int id) {
  id_ = id;
  const HWND hwnd =
      CreateWindowExW(exStyle, className, text.c_str(), style, 0, 0, 0, 0, parent,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  if (!hwnd) RaiseLastError(L"CreateWindowExW");
  Attach(hwnd);
  return hwnd;
}

// ---- Button, CheckBox, Label

void Control::AddHint(HWND parent) {
  if (!row_.hint) return;
  tooltip_ =
      CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0,
                      0, 0, GetAncestor(parent, GA_ROOT), nullptr, GetModuleHandleW(nullptr), nullptr);
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = parent;
  tool.uId = reinterpret_cast<UINT_PTR>(Handle());
  tool.lpszText = const_cast<wchar_t*>(row_.hint);
  SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void Control::HintFollowsFont() {
  if (tooltip_) SendMessageW(tooltip_, WM_SETFONT, SendMessageW(Handle(), WM_GETFONT, 0, 0), FALSE);
}

void Button::Create(HWND parent, int id) {
  CreateStandard(L"BUTTON", row_.text, CommonStyle() | BS_PUSHBUTTON, 0, parent, id);
  AddHint(parent);
}

void Button::Arranged(int /*dpi*/) { HintFollowsFont(); }

void Button::OnCommand(WORD code) {
  if (code == BN_CLICKED && onClick) onClick();
}

void CheckBox::Create(HWND parent, int id) {
  CreateStandard(L"BUTTON", row_.text, CommonStyle() | BS_AUTOCHECKBOX, 0, parent, id);
  SetChecked(row_.checked);
  AddHint(parent);
}

void CheckBox::Arranged(int /*dpi*/) { HintFollowsFont(); }

bool CheckBox::Checked() const { return SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED; }
void CheckBox::SetChecked(bool checked) {
  SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void Label::Create(HWND parent, int id) {
  // SS_EDITCONTROL leaves out a last line that would show only in part.
  const DWORD wrap = row_.wordWrap ? SS_LEFT | SS_EDITCONTROL : SS_LEFTNOWORDWRAP;
  CreateStandard(L"STATIC", row_.text, CommonStyle() | SS_NOPREFIX | wrap, 0, parent, id);
}

// ---- LinkLabel

namespace {

// The markup with the target put into its <a>, so the control reports it with the click.
std::wstring LinkMarkup(const std::wstring& text, const wchar_t* target) {
  if (!target) return text;
  return ReplaceAll(text, L"<a>", L"<a href=\"" + std::wstring(target) + L"\">");
}

}  // namespace

void LinkLabel::Create(HWND parent, int id) {
  CreateStandard(WC_LINK, LinkMarkup(row_.text, row_.target), CommonStyle(), 0, parent, id);
}

std::wstring LinkLabel::PlainText() const {
  return ReplaceAll(ReplaceAll(row_.text, L"<a>", L""), L"</a>", L"");
}

SIZE LinkLabel::AutoSize(HFONT font) const { return TextExtent(Handle(), font, PlainText()); }

void LinkLabel::OnNotify(const NMHDR& header) {
  if ((header.code != NM_CLICK && header.code != NM_RETURN) || !onLinkClick) return;
  const NMLINK& link = reinterpret_cast<const NMLINK&>(header);
  onLinkClick(link.item.szUrl);
}

// ---- Panel

void Panel::Create(HWND parent, int id) {
  id_ = id;
  RegisterClassOnce(L"OrvPanel", COLOR_BTNFACE);
  CreateCustom(L"OrvPanel", L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, parent);
  SetWindowLongPtrW(Handle(), GWLP_ID, id);
}

LRESULT Panel::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (form_.Route(message, wParam, lParam, result)) return result;
  return Window::HandleMessage(message, wParam, lParam);
}

// ---- Memo

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// Word wrap at blanks, as the classic edit control breaks lines. Wine's own rule runs the
// script breaker over the whole text at every append, into a buffer of its size: a pane of
// a thousand reports (400,000 characters) left some 30 MB of heap behind and took tens of
// milliseconds an append. This one looks only at the line it is given.
int CALLBACK BreakAtBlanks(LPWSTR text, int at, int length, int action) {
  switch (action) {
    case WB_LEFT:  // the start of the word before `at`
      if (at > 0) --at;
      while (at > 0 && IsBlank(text[at])) --at;
      while (at > 0 && !IsBlank(text[at - 1])) --at;
      return at;
    case WB_RIGHT:  // the start of the word after `at`
      while (at < length && !IsBlank(text[at])) ++at;
      while (at < length && IsBlank(text[at])) ++at;
      return at;
    case WB_ISDELIMITER:
      return at >= 0 && at < length && IsBlank(text[at]);
    default:
      return 0;
  }
}

}  // namespace

void Memo::Create(HWND parent, int id) {
  CreateStandard(L"EDIT", row_.text, CommonStyle() | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
                 WS_EX_CLIENTEDGE, parent, id);
  SendMessageW(Handle(), EM_SETLIMITTEXT, 0, 0);  // 0: no limit
  SendMessageW(Handle(), EM_SETWORDBREAKPROC, 0, reinterpret_cast<LPARAM>(BreakAtBlanks));
}

void Memo::Clear() { SetWindowTextW(Handle(), L""); }

void Memo::AppendLine(std::wstring_view text) {
  std::wstring line(text);
  line += kCrLf;
  const int end = GetWindowTextLengthW(Handle());
  SendMessageW(Handle(), EM_SETSEL, end, end);
  SendMessageW(Handle(), EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(line.c_str()));
}

std::wstring Memo::Text() const { return Caption(); }

// ---- ProgressBar

void ProgressBar::Create(HWND parent, int id) {
  CreateStandard(PROGRESS_CLASSW, L"", CommonStyle(), 0, parent, id);
  SendMessageW(Handle(), PBM_SETRANGE32, 0, 100);
  SendMessageW(Handle(), PBM_SETPOS, 0, 0);
}

void ProgressBar::Arranged(int /*dpi*/) { shown_ = FilledPixels(); }

void ProgressBar::SetMax(int max) {
  const int min = static_cast<int>(SendMessageW(Handle(), PBM_GETRANGE, TRUE, 0));
  SendMessageW(Handle(), PBM_SETRANGE32, static_cast<WPARAM>(min), static_cast<LPARAM>(max));
  if (FilledChanged()) UpdateWindow(Handle());
}

// Nobody dispatches messages while the tools are unpacked: the bar is painted alone, and
// only when its filled part changes, so thousands of reports cost a few hundred paints.
void ProgressBar::SetPosition(int position) {
  SendMessageW(Handle(), PBM_SETPOS, static_cast<WPARAM>(position), 0);
  if (!FilledChanged()) return;
  // A themed bar glides forward on timer messages; a step back is drawn at once. So come
  // back from one past.
  if (position < Max()) {
    SendMessageW(Handle(), PBM_SETPOS, static_cast<WPARAM>(position) + 1, 0);
    SendMessageW(Handle(), PBM_SETPOS, static_cast<WPARAM>(position), 0);
  }
  UpdateWindow(Handle());
}

int ProgressBar::Max() const { return static_cast<int>(SendMessageW(Handle(), PBM_GETRANGE, FALSE, 0)); }
int ProgressBar::Position() const { return static_cast<int>(SendMessageW(Handle(), PBM_GETPOS, 0, 0)); }

int ProgressBar::FilledPixels() const {
  const long long min = static_cast<int>(SendMessageW(Handle(), PBM_GETRANGE, TRUE, 0));
  const long long range = Max() - min;
  RECT client;
  GetClientRect(Handle(), &client);
  if (range <= 0) return 0;
  const long long done = std::clamp<long long>(Position() - min, 0, range);
  return static_cast<int>(done * (client.right - client.left) / range);
}

bool ProgressBar::FilledChanged() {
  const int filled = FilledPixels();
  if (filled == shown_) return false;
  shown_ = filled;
  return true;
}

// ---- Image

Image::~Image() = default;

void Image::Create(HWND parent, int id) {
  id_ = id;
  RegisterClassOnce(L"OrvImage", COLOR_BTNFACE);
  CreateCustom(L"OrvImage", L"", WS_CHILD | WS_VISIBLE, 0, parent);
  SetWindowLongPtrW(Handle(), GWLP_ID, id);
}

void Image::Arranged(int /*dpi*/) {
  RECT client;
  GetClientRect(Handle(), &client);
  const SIZE size{client.right, client.bottom};
  if (bitmap_ && size.cx == size_.cx && size.cy == size_.cy) return;
  bitmap_ = LoadJpegResource(row_.target, size);
  size_ = size;
  InvalidateRect(Handle(), nullptr, TRUE);
}

LRESULT Image::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return Window::HandleMessage(message, wParam, lParam);
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(Handle(), &paint);
  if (bitmap_) {
    const MemoryDc memory(dc);
    const Selected selected(memory.Get(), bitmap_.get());
    BitBlt(dc, 0, 0, size_.cx, size_.cy, memory.Get(), 0, 0, SRCCOPY);
  }
  EndPaint(Handle(), &paint);
  return 0;
}

}  // namespace orv
