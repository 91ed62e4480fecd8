// The save place held from its check to the write: while HeldSavePlace lives, no level below
// the root can be renamed (Wine enforces share modes), so none can be swapped for a link; once
// it goes, each can. A link at any level, not only the last, refuses the place.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "Wine.h"
#include "system/PlaceChecks.h"

using namespace orv;
using namespace orv::test;

TEST(PlaceChecks, NoLevelOfAHeldSavePlaceCanBeRenamedUntilItGoes) {
  ScratchFolder scratch(L"held-place");
  const std::wstring place = scratch / L"1C\\licenses";
  MakeFolders(place);
  for (const std::wstring& level : {scratch.Path(), scratch / L"1C", place}) {
    SCOPED_TRACE(Utf8(level));
    const std::wstring moved = level + L"-moved";
    {
      const HeldSavePlace held(place);
      ASSERT_FALSE(held.Refusal().has_value()) << Utf8(*held.Refusal());
      EXPECT_FALSE(MoveFileW(level.c_str(), moved.c_str()));
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
    ASSERT_TRUE(MoveFileW(level.c_str(), moved.c_str())) << "free once the place goes: " << GetLastError();
    ASSERT_TRUE(MoveFileW(moved.c_str(), level.c_str()));
  }
}

TEST(PlaceChecks, ALinkAtAnyLevelOfASavePlaceRefusesIt) {
  ScratchFolder scratch(L"linked-place");
  MakeFolders(scratch / L"target\\licenses");
  // (the link, below the scratch folder; the place, through it)
  const struct {
    const wchar_t* link;
    const wchar_t* place;
  } cases[] = {{L"1C", L"1C\\licenses"}, {L"licenses", L"licenses"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.place));
    const UnixLink link(scratch / c.link, scratch / L"target");
    ASSERT_TRUE(link.made);
    const std::wstring place = scratch / c.place;
    const HeldSavePlace held(place);
    ASSERT_TRUE(held.Refusal().has_value()) << "a place reached through a link is refused";
    EXPECT_NE(held.Refusal()->find(scratch / c.link), std::wstring::npos) << Utf8(*held.Refusal());
  }
}
