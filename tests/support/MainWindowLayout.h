#pragma once
// The main window's controls as a person measures them: outer rectangles relative to the
// parent's client area, at 96 DPI and at 144 DPI (every length times 1.5, rounded as MulDiv
// rounds; docked controls take what their neighbours leave). The two autosized labels of the
// status strip are checked by their rule instead.
#include <windows.h>

namespace orv::test {

struct ExpectedControl {
  int id;  // control IDs follow the layout's rows from 1001
  const wchar_t* name;
  const wchar_t* parent;
  RECT at96;  // left, top, width, height
  RECT at144;
};

// clang-format off
inline constexpr ExpectedControl kMainWindowLayout[] = {
  {1001, L"Panel2",    L"fMain",  {0, 0, 472, 37},    {0, 0, 708, 56}},
  {1002, L"Button2",   L"Panel2", {8, 9, 75, 25},     {12, 14, 113, 38}},
  {1003, L"Button1",   L"Panel2", {208, 9, 112, 25},  {312, 14, 168, 38}},
  {1004, L"CheckBox1", L"Panel2", {326, 13, 16, 17},  {489, 20, 24, 26}},
  {1005, L"Button4",   L"Panel2", {345, 9, 75, 25},   {518, 14, 113, 38}},
  {1006, L"Button3",   L"Panel2", {436, 9, 27, 25},   {654, 14, 41, 38}},
  {1007, L"Panel9",    L"fMain",  {0, 37, 472, 28},   {0, 56, 708, 42}},
  {1008, L"Panel10",   L"Panel9", {0, 0, 9, 28},      {0, 0, 14, 42}},
  {1009, L"Panel11",   L"Panel9", {463, 0, 9, 28},    {694, 0, 14, 42}},
  {1010, L"Label1",    L"Panel9", {9, 0, 454, 28},    {14, 0, 680, 42}},
  {1011, L"Memo1",     L"fMain",  {0, 65, 472, 397},  {0, 98, 708, 595}},
  {1012, L"Panel1",    L"fMain",  {0, 462, 472, 15},  {0, 693, 708, 23}},
  {1015, L"Button5",   L"Panel2", {89, 9, 112, 25},   {134, 14, 168, 38}},  // added last: "FindLicenses"
};
// clang-format on

inline constexpr int kLabel2Id = 1013, kLinkLabel1Id = 1014;

inline constexpr SIZE kMainClient96{472, 477};
inline constexpr SIZE kMainClient144{708, 716};

}  // namespace orv::test
