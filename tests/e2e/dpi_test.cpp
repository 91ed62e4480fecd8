// Started at 144 DPI (this program runs in a prefix of its own set to it): every length of
// the layout is scaled by 1.5, rounded as MulDiv rounds.
#include <gtest/gtest.h>

#include "E2eSupport.h"
#include "MainWindowLayout.h"

using namespace orv;
using namespace orv::e2e;
using test::Utf8;

TEST(HighDpi, EveryLengthOfTheMainWindowIsScaledByOneAndAHalf) {
  PrepareDriver();
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  ASSERT_EQ(dpi, 144) << "this test runs in the 144 DPI prefix";
  Machine machine;
  Program program(machine.Options());
  const HWND window = WaitMainWindow(program);
  ASSERT_NE(window, nullptr);
  ExpectMainWindowLayout(window, 144);
  Sleep(300);
  EXPECT_TRUE(Screenshot(ShotPath("main-window-144dpi")));
  Close(window);
  EXPECT_EQ(program.WaitExit(), std::optional<DWORD>(0));

  // Maximized, the docked controls follow the larger client area at this DPI too.
  StartOptions maximized = machine.Options();
  maximized.showCommand = SW_SHOWMAXIMIZED;
  Program again(maximized);
  const HWND zoomed = WaitMainWindow(again);
  ASSERT_NE(zoomed, nullptr);
  ASSERT_TRUE(IsZoomed(zoomed));
  ExpectMainWindowLayout(zoomed, 144, true);
  EXPECT_TRUE(Screenshot(ShotPath("main-window-maximized-144dpi")));
  Close(zoomed);
  EXPECT_EQ(again.WaitExit(), std::optional<DWORD>(0));
}
