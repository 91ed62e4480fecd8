// The two forms of the program built from their layouts, in this process.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include "BuildSettings.h"
#include "GuiSupport.h"
#include "MainWindowLayout.h"
#include "Wine.h"
#include "gui/Application.h"
#include "gui/Dpi.h"
#include "system/Resources.h"
#include "uMain.h"
#include "uSplashScreen.h"

using namespace orv;
using namespace orv::test;

namespace {

RECT OuterRect(HWND window, HWND parent) {
  RECT r = e2e::RectIn(window, parent);
  return RECT{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

std::string Show(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right) + "x" +
         std::to_string(r.bottom);
}

HWND ParentOf(const Form& form, const wchar_t* name) {
  return std::wstring_view(name) == L"fMain" ? form.Handle() : form.Find(name)->Handle();
}

void ExpectMainLayout(const TfMain& form, bool at144) {
  const SIZE client = e2e::ClientSize(form.Handle());
  const SIZE expected = at144 ? kMainClient144 : kMainClient96;
  EXPECT_EQ(client.cx, expected.cx);
  EXPECT_EQ(client.cy, expected.cy);
  for (const auto& row : kMainWindowLayout) {
    SCOPED_TRACE(Utf8(row.name));
    const RECT want = at144 ? row.at144 : row.at96;
    EXPECT_EQ(Show(OuterRect(form.Find(row.name)->Handle(), ParentOf(form, row.parent))), Show(want));
  }
  // The status strip's labels are sized to their text, Label2 rightmost, the link left of it.
  const RECT label2 = OuterRect(form.Label2.Handle(), form.Panel1.Handle());
  const RECT link = OuterRect(form.LinkLabel1.Handle(), form.Panel1.Handle());
  const int stripHeight = at144 ? 23 : 15;
  EXPECT_EQ(label2.left + label2.right, client.cx);
  EXPECT_EQ(link.left + link.right, label2.left);
  EXPECT_EQ(label2.bottom, stripHeight);
  EXPECT_EQ(link.bottom, stripHeight);
  EXPECT_GT(label2.right, 40);
  EXPECT_GT(link.right, 40);
}

LONG FontHeight(HWND window) {
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)), sizeof font, &font);
  return font.lfHeight;
}

BOOL CALLBACK FindTooltip(HWND window, LPARAM found) {
  if (e2e::ClassOf(window) == TOOLTIPS_CLASSW) reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
  return TRUE;
}

std::vector<HWND> ThreadTooltips() {
  std::vector<HWND> tooltips;
  EnumThreadWindows(GetCurrentThreadId(), FindTooltip, reinterpret_cast<LPARAM>(&tooltips));
  return tooltips;
}

}  // namespace

TEST(MainWindowLayout, MatchesItsTableAndScalesWhenTheDpiChanges) {
  InitializeOnce();
  ASSERT_EQ(PrimaryMonitorDpi(), 96) << "these tests run at 96 DPI; the e2e suite checks a start at 144";
  Deployment nothingInPlace;
  TfMain form{nothingInPlace};
  {
    SCOPED_TRACE("96 DPI");
    ExpectMainLayout(form, false);
    EXPECT_EQ(FontHeight(form.Memo1.Handle()), -11);
  }
  // Moved to a monitor of 144 DPI: the system suggests the new window rectangle.
  RECT window;
  GetWindowRect(form.Handle(), &window);
  SendMessageW(form.Handle(), 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(144, 144),
               reinterpret_cast<LPARAM>(&window));
  {
    SCOPED_TRACE("144 DPI");
    ExpectMainLayout(form, true);
    EXPECT_EQ(FontHeight(form.Memo1.Handle()), -17) << "fonts scale too";
    EXPECT_EQ(FontHeight(form.LinkLabel1.Handle()), -17);
  }
}

TEST(MainWindow, StartsAsItsTableSaysAndShowsTheLegend) {
  InitializeOnce();
  Deployment nothingInPlace;
  TfMain form{nothingInPlace};
  const LONG_PTR style = GetWindowLongPtrW(form.Handle(), GWL_STYLE);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & (WS_MAXIMIZEBOX | WS_THICKFRAME)) << "fixed size, no maximize button";
  EXPECT_FALSE(IsWindowVisible(form.Handle())) << "created hidden";
  EXPECT_EQ(form.Memo1.Text(), L"") << "empty until shown";
  EXPECT_NE(GetClassLongPtrW(form.Handle(), GCLP_HICON), 0) << "MAINICON is the window's icon";

  form.Show();
  EXPECT_TRUE(PumpUntil([&] { return GetFocus() == form.Memo1.Handle(); })) << "the pane has the focus";
  EXPECT_EQ(Utf8(form.Memo1.Text()), Utf8(LoadTextResource(L"MANUAL") + L"\r\n"));
  EXPECT_EQ(e2e::Text(form.Handle()), L"Orvandel");
  EXPECT_FALSE(form.Button1.Enabled());
  EXPECT_FALSE(form.Button4.Enabled());
  EXPECT_TRUE(form.Button2.Enabled());
  EXPECT_TRUE(form.Button3.Enabled());
  EXPECT_TRUE(form.Button5.Enabled());
  EXPECT_EQ(e2e::Text(form.Button5.Handle()), L"FindLicenses");
  EXPECT_TRUE(form.CheckBox1.Checked());
  EXPECT_EQ(form.Label1.Caption(), L"");
}

TEST(MainWindow, TabFollowsTheTableOrderSkippingDisabledButtons) {
  InitializeOnce();
  Deployment nothingInPlace;
  TfMain form{nothingInPlace};
  form.Show();
  ASSERT_TRUE(PumpUntil([&] { return GetFocus() == form.Memo1.Handle(); }));
  auto tabs = [&](int count) {
    std::vector<HWND> seen;
    for (int i = 0; i < count; ++i) {
      PostMessageW(GetFocus(), WM_KEYDOWN, VK_TAB, 0);
      App().ProcessMessages();
      seen.push_back(GetFocus());
    }
    return seen;
  };
  EXPECT_EQ(tabs(5), (std::vector<HWND>{form.Button2.Handle(), form.Button5.Handle(), form.Button3.Handle(),
                                        form.CheckBox1.Handle(), form.Memo1.Handle()}));
  form.Button1.SetEnabled(true);
  form.Button4.SetEnabled(true);
  EXPECT_EQ(tabs(7), (std::vector<HWND>{form.Button2.Handle(), form.Button5.Handle(), form.Button1.Handle(),
                                        form.Button4.Handle(), form.Button3.Handle(), form.CheckBox1.Handle(),
                                        form.Memo1.Handle()}));
  form.FocusNext(true);
  EXPECT_EQ(GetFocus(), form.CheckBox1.Handle()) << "Shift+Tab goes back";
  EXPECT_EQ(Utf8(form.Memo1.Text()), Utf8(LoadTextResource(L"MANUAL") + L"\r\n"))
      << "Tab never reaches the pane's text";
}

TEST(MainWindow, TheCreditLinkHandsItsTargetToTheHandlerAndTheHintsAreOnTheBoxAndFindLicenses) {
  InitializeOnce();
  Deployment nothingInPlace;
  TfMain form{nothingInPlace};
  form.Show();
  std::vector<std::wstring> opened;
  form.LinkLabel1.onLinkClick = [&](const std::wstring& target) { opened.push_back(target); };
  const HWND link = form.LinkLabel1.Handle();
  RECT client;
  GetClientRect(link, &client);
  auto clickAt = [&](int x) {
    const LPARAM at = MAKELPARAM(x, client.bottom / 2);
    SendMessageW(link, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(link, WM_LBUTTONUP, 0, at);
    App().ProcessMessages();
  };
  clickAt(2);  // the credit line begins with plain text before its link
  EXPECT_TRUE(opened.empty()) << "the plain text is no link";
  clickAt(client.right - 8);  // inside the link's last letters
  ASSERT_EQ(opened.size(), 1u) << "the link's click reaches its handler through the status strip";
  EXPECT_EQ(Utf8(opened[0]), Utf8(settings::kCreditUrl));
  std::wstring shown = settings::kCreditText;
  for (const wchar_t* tag : {L"<a>", L"</a>"}) shown.erase(shown.find(tag), std::wstring_view(tag).size());
  EXPECT_EQ(Utf8(form.LinkLabel1.PlainText()), Utf8(shown)) << "the link markup is not shown";

  const std::vector<HWND> tooltips = ThreadTooltips();
  ASSERT_FALSE(tooltips.empty());
  // The text of the tooltip that knows the control as its tool.
  const auto hintOf = [&](HWND control) {
    for (const HWND tooltip : tooltips) {
      wchar_t text[512] = L"";
      TTTOOLINFOW tool{};
      tool.cbSize = sizeof tool;
      tool.hwnd = form.Panel2.Handle();
      tool.uId = reinterpret_cast<UINT_PTR>(control);
      tool.lpszText = text;
      SendMessageW(tooltip, TTM_GETTEXTW, 512, reinterpret_cast<LPARAM>(&tool));
      if (text[0]) return Utf8(text);
    }
    return std::string();
  };
  EXPECT_EQ(hintOf(form.CheckBox1.Handle()),
            "Автоматическое сохранения информации из программной лицензии в тескстовый файл (*.txt) рядом с "
            "файлом программной лицензии (*.lic).");
  EXPECT_EQ(
      hintOf(form.Button5.Handle()),
      "Найти файлы лицензий этого компьютера там, где их ищет платформа 1С:Предприятие, и показать сводку");
}

TEST(SplashScreen, MatchesItsTable) {
  InitializeOnce();
  TfSplashScreen splash;
  const LONG_PTR style = GetWindowLongPtrW(splash.Handle(), GWL_STYLE);
  EXPECT_FALSE(style & (WS_CAPTION | WS_BORDER | WS_THICKFRAME)) << "no border and no title bar";
  EXPECT_FALSE(GetWindowLongPtrW(splash.Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST) << "not kept on top";
  const SIZE client = e2e::ClientSize(splash.Handle());
  EXPECT_EQ(client.cx, 325);
  EXPECT_EQ(client.cy, 128);
  RECT window, work = PrimaryWorkArea();
  GetWindowRect(splash.Handle(), &window);
  EXPECT_LE(std::abs(window.left - work.left - (work.right - work.left - 325) / 2), 1) << "centred";
  EXPECT_LE(std::abs(window.top - work.top - (work.bottom - work.top - 128) / 2), 1);

  EXPECT_EQ(Show(OuterRect(splash.Image1.Handle(), splash.Handle())), "8,8 90x90");
  EXPECT_EQ(Show(OuterRect(splash.ProgressBar1.Handle(), splash.Handle())), "8,104 309x17");
  EXPECT_EQ(splash.ProgressBar1.Max(), 100);
  EXPECT_EQ(splash.ProgressBar1.Position(), 0);
  struct Label {
    const orv::Label& label;
    const char* at;
    const char* text;
  } labels[] = {{splash.Label1, "125,17", "Orvandel"},
                {splash.Label2, "192,47", ""},
                {splash.Label3, "239,50", "ver. 1.0.0.4"}};
  for (const auto& l : labels) {
    SCOPED_TRACE(l.text);
    const RECT r = OuterRect(l.label.Handle(), splash.Handle());
    EXPECT_EQ(std::to_string(r.left) + "," + std::to_string(r.top), l.at);
    EXPECT_EQ(Utf8(l.label.Caption()), l.text);
  }
  LOGFONTW title{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(splash.Label1.Handle(), WM_GETFONT, 0, 0)), sizeof title,
             &title);
  EXPECT_EQ(Utf8(title.lfFaceName), "Segoe Print");
  EXPECT_EQ(title.lfHeight, -24);
  EXPECT_EQ(title.lfWeight, FW_BOLD);
  EXPECT_EQ(title.lfCharSet, RUSSIAN_CHARSET);
  EXPECT_EQ(FontHeight(splash.Label3.Handle()), -11);
}

namespace {

int paints = 0;
LRESULT CALLBACK CountPaints(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  if (message == WM_PAINT) ++paints;
  return DefSubclassProc(hwnd, message, wParam, lParam);
}

}  // namespace

TEST(SplashScreen, TheBarFollowsTheExtractionAndPaintsItselfAlone) {
  InitializeOnce();
  TfSplashScreen splash;
  fSplashScreen = &splash;
  splash.Show();
  splash.Paint();
  const HWND bar = splash.ProgressBar1.Handle();
  SetWindowSubclass(bar, CountPaints, 1, 0);
  PostMessageW(splash.Handle(), WM_APP, 0, 0);  // must still wait when the extraction is done

  constexpr int64_t kTotal = 205'721'854;
  EXPECT_EQ(ExtractProgress(nullptr, true, kTotal), 0);
  EXPECT_EQ(splash.ProgressBar1.Max(), kTotal);
  RECT client;
  GetClientRect(bar, &client);
  paints = 0;
  int shownBefore = 0, pendingAfterAMove = 0, moves = 0, reports = 0;
  for (int64_t done = 0; done <= kTotal; done += 256 * 1024, ++reports) {
    ASSERT_EQ(ExtractProgress(nullptr, false, done), 0);
    const int shown = static_cast<int>(done * client.right / kTotal);
    if (shown != shownBefore) ++moves;
    if (shown != shownBefore && GetUpdateRect(bar, nullptr, FALSE)) ++pendingAfterAMove;
    shownBefore = shown;
  }
  EXPECT_EQ(ExtractProgress(nullptr, false, kTotal), 0);
  EXPECT_EQ(splash.ProgressBar1.Position(), kTotal);
  EXPECT_EQ(pendingAfterAMove, 0)
      << "whenever its filled part grows, the bar is on screen before the report returns";
  EXPECT_GE(paints, client.right / 2) << "the bar is seen to move";
  if (UnderWine()) {
    // Wine's bar also paints itself on every position change, so no upper bound shows here.
    EXPECT_GE(paints, reports) << "Wine's bar paints less now (" << moves
                               << " moves): drop the known difference and bound the paints by the moves";
  }
  MSG waiting;
  EXPECT_TRUE(PeekMessageW(&waiting, splash.Handle(), WM_APP, WM_APP, PM_REMOVE))
      << "no other message was dispatched";

  // Low 32 bits, taken as signed.
  ExtractProgress(nullptr, true, (int64_t{1} << 32) + 100);
  EXPECT_EQ(splash.ProgressBar1.Max(), 100);
  ExtractProgress(nullptr, false, (int64_t{7} << 32) + 42);
  EXPECT_EQ(splash.ProgressBar1.Position(), 42);
  RemoveWindowSubclass(bar, CountPaints, 1);
  fSplashScreen = nullptr;
}
