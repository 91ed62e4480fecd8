#include <gtest/gtest.h>

#include "core/PlaceTrust.h"

using namespace orv;

namespace {

std::string Utf8Of(const std::optional<std::wstring>& text) {
  std::string out;
  if (!text) return "(used)";
  for (const wchar_t c : *text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// The refusal begins with `start` (what it names) and holds `says`; with `says` nullptr, none.
void ExpectRefusal(const std::optional<std::wstring>& refusal, const std::wstring& start,
                   const wchar_t* says) {
  if (!says) {
    EXPECT_FALSE(refusal) << Utf8Of(refusal);
    return;
  }
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->rfind(start, 0), 0u) << "it names the folder: " << Utf8Of(refusal);
  EXPECT_NE(refusal->find(says), std::wstring::npos) << Utf8Of(refusal);
}

}  // namespace

// Another owner cannot be had under Wine (one user): the owners are covered here. Each row is
// one folder as found, read on the handle it is held by: the working folder must be this user's
// own; ring's 1C and 1C\\1CE may be any trusted owner's (one a start has just made is this user's).
TEST(PlaceTrust, AFolderIsUsedOnlyAsAPlainFolderOfTheOwnersItsUseAllows) {
  const std::wstring work = L"C:\\Temp\\tmp-1voro", ring = L"C:\\ProgramData\\1C\\1CE";
  struct Case {
    const char* label;
    WorkingFolderFound found;
    const wchar_t* work;  // what the working folder's refusal says; nullptr: used
    const wchar_t* ring;  // the same for ring's folder
  } cases[] = {
      {"none there: made", {false}, nullptr, nullptr},
      {"this user's folder: a killed run's, or made by this start",
       {true, true, false, Owner::ThisUser},
       nullptr,
       nullptr},
      {"a link to a folder, this user's", {true, true, true, Owner::ThisUser}, L"ссылка", L"ссылка"},
      {"a link to a folder, another user's", {true, true, true, Owner::Other}, L"ссылка", L"ссылка"},
      {"another user's folder",
       {true, true, false, Owner::Other},
       L"принадлежит другому пользователю",
       L"принадлежит другому пользователю"},
      {"Administrators' folder (the vendor's installer's): not this user's, but trusted",
       {true, true, false, Owner::Trusted},
       L"принадлежит другому пользователю",
       nullptr},
      {"an owner that cannot be read", {true, true, false, Owner::Unreadable}, L"владельца", L"владельца"},
      {"a file in its place", {true, false, false, Owner::ThisUser}, L"не папка", L"не папка"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ExpectRefusal(WorkingFolderRefusal(work, c.found), L"Рабочий каталог " + work, c.work);
    ExpectRefusal(RingFolderRefusal(ring, c.found), L"Папка " + ring, c.ring);
  }
}

TEST(PlaceTrust, AutoSaveWritesOnlyWhereNoStrangerSteersTheWrite) {
  const std::wstring folder = L"C:\\ProgramData\\1C\\licenses";
  struct Case {
    const char* label;
    SavePlace place;
    const wchar_t* says;  // nullptr: saved
  } cases[] = {
      {"this user's folder", {L"", L"", L"", Owner::ThisUser}, nullptr},
      {"Administrators', SYSTEM's or TrustedInstaller's", {L"", L"", L"", Owner::Trusted}, nullptr},
      {"another user's folder", {L"", L"", L"", Owner::Other}, L"принадлежит другому пользователю"},
      {"an owner that cannot be read", {L"", L"", L"", Owner::Unreadable}, L"владельца"},
      {"the folder itself a link", {folder, L"", L"", Owner::Trusted}, L" — ссылка"},
      {"a link on the way",
       {L"C:\\ProgramData\\1C", L"", L"", Owner::Trusted},
       L"через ссылку C:\\ProgramData\\1C"},
      {"a level that cannot be checked",
       {L"", L"C:\\ProgramData\\1C", L"Отказано в доступе.", Owner::Trusted},
       L"C:\\ProgramData\\1C — Отказано в доступе."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ExpectRefusal(SavePlaceRefusal(folder, c.place), L"папка " + folder, c.says);
  }
}
