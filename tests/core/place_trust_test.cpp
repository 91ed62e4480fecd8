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

}  // namespace

// Another owner cannot be had under Wine (one user): the owners are covered here.
TEST(PlaceTrust, AWorkingFolderIsUsedOnlyWhenItIsThisUsersPlainFolder) {
  const std::wstring path = L"C:\\Temp\\tmp-1voro";
  struct Case {
    const char* label;
    WorkingFolderFound found;
    const wchar_t* says;  // nullptr: used
  } cases[] = {
      {"none there: made", {false}, nullptr},
      {"this user's folder, a killed run's", {true, true, false, Owner::ThisUser}, nullptr},
      {"a link to a folder, this user's", {true, true, true, Owner::ThisUser}, L"ссылка"},
      {"a link to a folder, another user's", {true, true, true, Owner::Other}, L"ссылка"},
      {"another user's folder", {true, true, false, Owner::Other}, L"принадлежит другому пользователю"},
      {"Administrators' folder: not this user's either",
       {true, true, false, Owner::Trusted},
       L"принадлежит другому пользователю"},
      {"an owner that cannot be read", {true, true, false, Owner::Unreadable}, L"владельца"},
      {"a file in its place", {true, false, false, Owner::ThisUser}, L"не папка"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::optional<std::wstring> refusal = WorkingFolderRefusal(path, c.found);
    if (!c.says) {
      EXPECT_FALSE(refusal) << Utf8Of(refusal);
      continue;
    }
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->rfind(L"Рабочий каталог " + path, 0), 0u) << "the start names the folder";
    EXPECT_NE(refusal->find(c.says), std::wstring::npos) << Utf8Of(refusal);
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
    const std::optional<std::wstring> refusal = SavePlaceRefusal(folder, c.place);
    if (!c.says) {
      EXPECT_FALSE(refusal) << Utf8Of(refusal);
      continue;
    }
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->rfind(L"папка " + folder, 0), 0u) << "the overview names the folder";
    EXPECT_NE(refusal->find(c.says), std::wstring::npos) << Utf8Of(refusal);
  }
}
