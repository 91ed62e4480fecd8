// While a command runs, the thread's windows repaint and answer what is sent to them, take
// no input, and leave other posted messages for the message loop.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "TestSupport.h"
#include "core/Commands.h"
#include "system/RunCommand.h"

using namespace orv;
using namespace orv::test;
using namespace std::chrono_literals;

namespace {

// Kept at file scope because a window procedure is handed no context of its own; Record adds to
// the counters and the test sets them back to zero before the wait it measures.
struct Seen {
  std::atomic<int> paint{0}, sentProbe{0}, input{0};
};
Seen seen;

// Counts first, then hands every message to DefWindowProcW. That call matters for WM_PAINT: it
// validates the window's update region, and without it the system would go on producing paint
// messages.
LRESULT CALLBACK Record(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) ++seen.paint;
  if (message == WM_NULL) ++seen.sentProbe;
  // Three ranges are needed because clicks on the frame are numbered apart from those in the
  // client area: WM_NCLBUTTONDOWN falls only in the third.
  if ((message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
      (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
      (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK))
    ++seen.input;
  return DefWindowProcW(window, message, wParam, lParam);
}

HWND MakeWindow() {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = Record;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"OrvandelAliveTest";
  RegisterClassW(&windowClass);
  HWND window = CreateWindowExW(0, L"OrvandelAliveTest", L"alive", WS_OVERLAPPEDWINDOW, 10, 10, 200, 100,
                                nullptr, nullptr, windowClass.hInstance, nullptr);
  // The window has to be visible to be painted at all; this shows it without taking the activation
  // from another window.
  ShowWindow(window, SW_SHOWNOACTIVATE);
  UpdateWindow(window);
  return window;
}

}  // namespace

TEST(RunCommand, WhileItWaitsTheWindowRepaintsAndAnswersButTakesNoInput) {
  const HWND window = MakeWindow();
  ASSERT_NE(window, nullptr);
  // Messages left from creating the window are handled here, before the counters are zeroed, so
  // that a paint counted later belongs to the wait.
  MSG drain;
  while (PeekMessageW(&drain, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&drain);
  seen.paint = seen.sentProbe = seen.input = 0;

  // Both flags start at the failing value, so a check that was never reached cannot pass.
  std::atomic<bool> answered{false}, hung{true};
  // The hung check comes at least 500 + 5500 = 6000 ms after this thread starts. The command has
  // to be still running then, or the answer would say nothing about the wait.
  std::thread outside([&] {
    Sleep(500);
    PostMessageW(window, WM_KEYDOWN, VK_RETURN, 0);
    PostMessageW(window, WM_LBUTTONDOWN, 0, 0);
    PostMessageW(window, WM_NCLBUTTONDOWN, HTCLOSE, 0);
    PostMessageW(window, WM_APP, 7, 0);
    InvalidateRect(window, nullptr, TRUE);
    DWORD_PTR result = 0;
    // A message sent from another thread is delivered only when the window's own thread looks at
    // its queue, so a nonzero return shows that RunCommand did so.
    answered = SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &result) != 0;
    Sleep(5500);  // past the five seconds after which the system calls a silent window hung
    hung = IsHungAppWindow(window) != FALSE;
  });
  const CommandResult result = RunCommand(QuoteArgument(HelperExe(L"emit")) + L" s7000 o6f6b");
  outside.join();

  EXPECT_EQ(result.output, L"ok");
  EXPECT_TRUE(answered) << "a message sent during the wait is answered";
  EXPECT_GT(seen.sentProbe.load(), 0);
  EXPECT_FALSE(hung) << "the window must not look hung while a tool runs";
  EXPECT_GT(seen.paint.load(), 0) << "the window repaints during the wait";
  EXPECT_EQ(seen.input.load(), 0) << "no input is handled during the wait";
  // The queue is read after the wait: input must be neither handled nor still queued, as it would
  // otherwise act on the window later.
  MSG left;
  EXPECT_FALSE(PeekMessageW(&left, window, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE))
      << "keyboard input is dropped";
  EXPECT_FALSE(PeekMessageW(&left, window, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_NOREMOVE))
      << "mouse input is dropped";
  EXPECT_FALSE(PeekMessageW(&left, window, WM_NCLBUTTONDOWN, WM_NCLBUTTONDOWN, PM_NOREMOVE));
  EXPECT_TRUE(PeekMessageW(&left, window, WM_APP, WM_APP, PM_REMOVE))
      << "other posted messages wait for the loop";
  DestroyWindow(window);
}
