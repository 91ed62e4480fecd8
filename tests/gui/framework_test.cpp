// The framework's own rules: the application title, the two error boxes, the report pane.
#include <gtest/gtest.h>

#include <functional>

#include "GuiSupport.h"
#include "core/Error.h"
#include "gui/Application.h"
#include "gui/Form.h"
#include "gui/StartupError.h"

using namespace orv;
using namespace orv::test;

namespace {

const FontSpec kFont{};
// The tests fetch controls by the names given in these rows, such as Get<Button>(L"Button1"), so
// renaming a row breaks them. The memo is only 220 wide, which is what makes the 300-character
// line of the Memo test wrap.
const FormRow kTestForm{L"OrvTestForm", L"TestForm", L"Test form", 240, 160, FormStyle::FixedSingle, kFont};
const ControlRow kTestControls[] = {
    Row(Kind::Button, L"Button1", L"TestForm", {8, 8, 75, 25}, L"Go").TabOrder(1),
    Row(Kind::Memo, L"Memo1", L"TestForm", {8, 40, 220, 110}).TabOrder(2),
};

// Lets each test supply its own show handler. FormShow checks `shown` first because calling an
// empty std::function throws, so a test that sets nothing gets a plain form.
struct TestForm : Form {
  TestForm() : Form(kTestForm, kTestControls) {}
  void FormShow() override {
    if (shown) shown();
  }
  std::function<void()> shown;
};

}  // namespace

// Only the file name counts: in C:\a.b\My.Tool.exe the dot of the folder is passed over and the
// name is cut at "My". The first letter keeps its case ("orvandel" stays as it is) while the rest
// is lowered, Cyrillic included. A name that starts with its dot gives an empty title.
TEST(ApplicationTitle, IsTheFileNameUpToItsFirstDotWithTheRestInLowerCase) {
  struct Case {
    const wchar_t* path;
    const wchar_t* title;
  } cases[] = {
      {L"C:\\Program Files\\Orvandel\\Orvandel.exe", L"Orvandel"},
      {L"Z:\\tmp\\ORVANDEL.EXE", L"Orvandel"},
      {L"orvandel.exe", L"orvandel"},
      {L"C:\\a.b\\My.Tool.exe", L"My"},
      {L"C:\\ПРОГРАММА.exe", L"Программа"},
      {L"C:\\dir\\NoExt", L"Noext"},
      {L"C:\\dir\\.hidden.exe", L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.path));
    EXPECT_EQ(Utf8(ApplicationTitle(c.path)), Utf8(c.title));
  }
}

// The offset is padded to eight upper-case hex digits, so 0x1A2B reads 00001A2B. An empty message
// gets no full stop and leaves an empty line.
TEST(StartupErrorText, FollowsTheApplicationErrorFormat) {
  struct Case {
    const wchar_t* message;
    uintptr_t offset;
    const wchar_t* text;
  } cases[] = {
      {L"Cannot create file \"C:\\x\\7z.dll\". Access denied", 0x1A2B,
       L"Exception EFCreateError in module Orvandel.exe at 00001A2B.\r\nCannot create file "
       L"\"C:\\x\\7z.dll\". Access "
       L"denied.\r\n"},
      {L"Stream write error.", 0xFFFFF,
       L"Exception EFCreateError in module Orvandel.exe at 000FFFFF.\r\nStream write error.\r\n"},
      // Unlike the handlers' box, any last character but "." gets one.
      {L"ends with -", 0, L"Exception EFCreateError in module Orvandel.exe at 00000000.\r\nends with -.\r\n"},
      {L"", 0xDEADBEEF, L"Exception EFCreateError in module Orvandel.exe at DEADBEEF.\r\n\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.message));
    EXPECT_EQ(Utf8(StartupErrorText(L"EFCreateError", L"Orvandel.exe", c.offset, c.message)), Utf8(c.text));
  }
}

TEST(StartupErrorText, NamesTheTypeTheModuleAndTheRaiseSiteInsideIt) {
  // The exception_ptr keeps the exception alive after the catch block ends, so the text can be
  // built outside the handler.
  std::exception_ptr error;
  try {
    throw EOSError(L"Access denied");
  } catch (...) {
    error = std::current_exception();
  }
  const std::wstring text = StartupErrorText(error);
  const std::wstring head = L"Exception EOSError in module gui_tests.exe at ";
  // rfind from position 0 tests for a prefix. It must be an ASSERT, since the substr calls below
  // count from the end of `head`.
  ASSERT_EQ(text.rfind(head, 0), 0u) << Utf8(text);
  ASSERT_EQ(text.substr(head.size() + 8), L".\r\nAccess denied.\r\n") << Utf8(text);
  const uintptr_t offset = std::stoul(text.substr(head.size(), 8), nullptr, 16);
  // The module handle is the address the image is loaded at, and e_lfanew leads from there to the
  // NT headers. The reported offset is relative to the same base, so it compares directly with the
  // header fields.
  const auto base = reinterpret_cast<const BYTE*>(GetModuleHandleW(nullptr));
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(
      base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
  EXPECT_GT(offset, nt->OptionalHeader.BaseOfCode) << "the raise site is code of this module";
  EXPECT_LT(offset, nt->OptionalHeader.SizeOfImage);

  try {
    throw std::runtime_error("boom");
  } catch (...) {
    error = std::current_exception();
  }
  // An exception that is not one of the program's own is reported with its qualified type name and
  // an offset of zeros.
  EXPECT_EQ(Utf8(StartupErrorText(error)),
            "Exception std::runtime_error in module gui_tests.exe at 00000000.\r\nboom.\r\n");
}

TEST(HandlerErrors, BecomeTheErrorBoxOwnedByTheActiveWindow) {
  InitializeOnce();
  TestForm form;
  form.Show();
  const HWND button = form.Get<Button>(L"Button1").Handle();
  // A full stop is added only when the last character sorts above it: "d" (0x64) in "denied" gets
  // one, "." (0x2E) and "-" (0x2D) do not.
  struct Case {
    const wchar_t* message;
    const wchar_t* shown;
  } cases[] = {
      {L"Cannot create file \"Q:\\r.txt\". Access denied",
       L"Cannot create file \"Q:\\r.txt\". Access denied."},
      {L"Stream write error.", L"Stream write error."},
      {L"ends with -", L"ends with -"},  // "-" is below "." in code
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.message));
    int calls = 0;
    form.Get<Button>(L"Button1").onClick = [&] {
      ++calls;
      throw EFCreateError(c.message);
    };
    std::wstring caption, text;
    HWND owner = nullptr;
    {
      // The click below does not return while the box is open, so the box has to be answered from
      // elsewhere. The inner braces end the helper's life before the values it fills are read.
      Helper answer([&] {
        const HWND box = e2e::WaitDialog(GetCurrentProcessId(), nullptr, std::chrono::seconds(10));
        if (!box) return;
        caption = e2e::Text(box);
        text = e2e::MessageText(box);
        // Caption, text and owner are read before OK is pressed, because the window is gone
        // afterwards.
        owner = GetWindow(box, GW_OWNER);
        e2e::PressOk(box);
      });
      SendMessageW(button, BM_CLICK, 0, 0);  // returns once the box is answered
    }
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Utf8(caption), Utf8(App().Title())) << "the box is captioned with the application title";
    EXPECT_EQ(Utf8(text), Utf8(c.shown));
    EXPECT_EQ(owner, form.Handle()) << "the box is owned by the active window";
    EXPECT_TRUE(IsWindow(form.Handle())) << "the program goes on";
  }
}

TEST(HandlerErrors, AShowHandlerErrorIsReportedAndTheFormStillShows) {
  InitializeOnce();
  TestForm form;
  int shows = 0;
  // The handler has to be set before Show, which is what runs it.
  form.shown = [&] {
    ++shows;
    throw EResNotFound(L"Resource MANUAL not found");
  };
  std::wstring text;
  {
    Helper answer([&] {
      if (const HWND box = e2e::WaitDialog(GetCurrentProcessId(), nullptr, std::chrono::seconds(10))) {
        text = e2e::MessageText(box);
        e2e::PressOk(box);
      }
    });
    form.Show();
  }
  EXPECT_EQ(Utf8(text), "Resource MANUAL not found.");
  EXPECT_TRUE(IsWindowVisible(form.Handle()));
  // Hiding the window makes the next Show a real change from hidden to visible. No helper waits
  // this time, so a second run of the handler would leave its box unanswered.
  ShowWindow(form.Handle(), SW_HIDE);
  form.Show();
  EXPECT_EQ(shows, 1) << "the show handler runs the first time only";
}

TEST(Memo, KeepsThePaneRulesWithoutLengthLimitOrAddedBreaks) {
  InitializeOnce();
  TestForm form;
  form.Show();
  Memo& memo = form.Get<Memo>(L"Memo1");
  memo.AppendLine(L"first");
  memo.AppendLine(L"\r\n");
  memo.AppendLine(L"");
  // Four breaks: one ends "first", two come from the appended CR LF plus its own ending, one from
  // the empty line.
  EXPECT_EQ(Utf8(memo.Text()), "first\r\n\r\n\r\n\r\n") << "each append adds its text and CR LF";

  SendMessageW(memo.Handle(), WM_CHAR, L'x', 0);
  SendMessageW(memo.Handle(), WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_EQ(Utf8(memo.Text()), "first\r\n\r\n\r\n\r\n") << "the user cannot change the text";

  memo.Clear();
  EXPECT_EQ(memo.Text(), L"");
  std::wstring line;
  while (line.size() < 300) line += L"word ";
  memo.AppendLine(line);
  EXPECT_EQ(memo.Text(), line + L"\r\n") << "word wrap adds no line breaks to the text";
  EXPECT_GT(SendMessageW(memo.Handle(), EM_GETLINECOUNT, 0, 0), 2) << "the line is wrapped on screen";
  // The text ends in CR LF, so the last row is empty and the loop stops before it. EM_LINEINDEX
  // gives the index of a row's first character, so the two characters from start - 1 are the blank
  // that ended the previous row and the "w" that opens this one.
  for (LRESULT row = 1; row + 1 < SendMessageW(memo.Handle(), EM_GETLINECOUNT, 0, 0); ++row) {
    const LRESULT start = SendMessageW(memo.Handle(), EM_LINEINDEX, row, 0);
    EXPECT_EQ(line.substr(start - 1, 2), L" w") << "row " << row << " is wrapped at a blank";
  }
  memo.Clear();
  const std::wstring word(600, L'x');
  memo.AppendLine(word);
  EXPECT_GT(SendMessageW(memo.Handle(), EM_GETLINECOUNT, 0, 0), 2) << "a word longer than a row is cut";
  EXPECT_EQ(memo.Text(), word + L"\r\n");

  std::wstring block;  // beyond an edit control's default limit of 32767 characters
  // 400 lines of 98 letters and CR LF make 40000 characters.
  for (int i = 0; i < 400; ++i) block += std::wstring(98, L'a' + i % 26) + L"\r\n";
  memo.Clear();
  memo.AppendLine(block);
  EXPECT_EQ(memo.Text().size(), block.size() + 2) << "the pane has no length limit";
  const LONG_PTR style = GetWindowLongPtrW(memo.Handle(), GWL_STYLE);
  EXPECT_FALSE(style & (WS_VSCROLL | WS_HSCROLL)) << "the pane has no scroll bars";
}
