/*
 * Pins down the registry values that register the program for .lic files and folders, and the list
 * of keys that removes them again. RegistrationValues is compared with a full table for a sample
 * program path, and RegistrationKeys is then checked against those same values. The two lists must
 * stay in step: a key added to one and not to the other fails the second test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "core/Registration.h"

using namespace orv;

namespace {

// Keys and value names are ASCII.
std::string Trace(const std::wstring& text) { return std::filesystem::path(text).string(); }

// The blanks and the Cyrillic letters matter: without quotes a command line would break at the
// first blank. The icon values take the same path unquoted, followed by ",0".
const std::wstring kProgram = L"C:\\Служебные программы\\Orvandel 1.0\\Orvandel.exe";

}  // namespace

// Values are compared index by index, so their order is checked as well as their content.
TEST(Registration, WritesTheVerbsOpenWithAndTheProgIdWithThisProgramsPath) {
  const std::wstring quoted = L"\"" + kProgram + L"\"";
  // Each row is key, value name and data; an empty name stands for the key's default value. The
  // folder background passes "%V" where the other commands pass "%1", as no item is selected
  // there.
  const std::vector<RegistryValue> expected = {
      {L"SystemFileAssociations\\.lic\\shell\\Orvandel", L"", L"Показать данные лицензии (Orvandel)"},
      {L"SystemFileAssociations\\.lic\\shell\\Orvandel", L"Icon", kProgram + L",0"},
      {L"SystemFileAssociations\\.lic\\shell\\Orvandel", L"MultiSelectModel", L"Player"},
      {L"SystemFileAssociations\\.lic\\shell\\Orvandel\\command", L"", quoted + L" \"%1\""},
      {L"Directory\\shell\\Orvandel", L"", L"Найти лицензии в папке (Orvandel)"},
      {L"Directory\\shell\\Orvandel", L"Icon", kProgram + L",0"},
      {L"Directory\\shell\\Orvandel\\command", L"", quoted + L" \"%1\""},
      {L"Directory\\Background\\shell\\Orvandel", L"", L"Найти лицензии в папке (Orvandel)"},
      {L"Directory\\Background\\shell\\Orvandel", L"Icon", kProgram + L",0"},
      {L"Directory\\Background\\shell\\Orvandel\\command", L"", quoted + L" \"%V\""},
      {L"Applications\\Orvandel.exe", L"FriendlyAppName", L"Orvandel"},
      {L"Applications\\Orvandel.exe\\SupportedTypes", L".lic", L""},
      {L"Applications\\Orvandel.exe\\shell\\open\\command", L"", quoted + L" \"%1\""},
      {L"Orvandel.LicenceFile", L"", L"Файл лицензии 1С"},
      {L"Orvandel.LicenceFile\\DefaultIcon", L"", kProgram + L",0"},
      {L"Orvandel.LicenceFile\\shell\\open\\command", L"", quoted + L" \"%1\""},
      {L".lic\\OpenWithProgids", L"Orvandel.LicenceFile", L""},
  };
  const std::vector<RegistryValue> values = RegistrationValues(kProgram);
  // This has to stop the test, because the loop below indexes expected by the size of values and
  // could run past its end.
  ASSERT_EQ(values.size(), expected.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE(Trace(expected[i].key + L" " + expected[i].name));
    EXPECT_EQ(values[i], expected[i]);
  }
  // These rules are checked apart from the table, so they still hold a change that edits the code
  // and the table together.
  for (const RegistryValue& value : values) {
    SCOPED_TRACE(Trace(value.key));
    EXPECT_FALSE(value.key == L".lic" && value.name.empty()) << "the user's default program is never changed";
    EXPECT_EQ(value.key.find(L"UserChoice"), std::wstring::npos);
  }
}

TEST(Registration, KeysComeDeepestFirstDownToTheClassesRoot) {
  const std::vector<std::wstring> keys = RegistrationKeys();
  // A key that is not listed gets the position keys.size(), which is greater than that of any
  // listed key, so it fails the comparisons below.
  const auto at = [&](const std::wstring& key) {
    return std::find(keys.begin(), keys.end(), key) - keys.begin();
  };
  for (const RegistryValue& value : RegistrationValues(kProgram)) {
    SCOPED_TRACE(Trace(value.key));
    // Each key of the path is removed only after everything under it.
    std::wstring key = value.key;
    // Climbs one level at a time: "Directory\shell\Orvandel" must come before "Directory\shell",
    // and that before "Directory". When no backslash is left, key holds the top key, which has no
    // parent to compare with and is checked on the next line.
    for (std::size_t cut; (cut = key.rfind(L'\\')) != std::wstring::npos; key.resize(cut))
      EXPECT_LT(at(key), at(key.substr(0, cut)));
    EXPECT_LT(at(key), static_cast<std::ptrdiff_t>(keys.size())) << "the top key of the path is listed";
  }
  const std::vector<RegistryValue> values = RegistrationValues(kProgram);
  for (const std::wstring& key : keys) {
    SCOPED_TRACE(Trace(key));
    EXPECT_EQ(std::count(keys.begin(), keys.end(), key), 1) << "each key once";
    // The backslash added to the prefix makes it match whole path parts: ".lic" covers
    // ".lic\OpenWithProgids" but would not cover a key such as ".licence".
    EXPECT_TRUE(std::any_of(values.begin(), values.end(), [&](const RegistryValue& value) {
      return value.key == key || value.key.starts_with(key + L"\\");
    })) << "no key outside the values' paths";
  }
}
