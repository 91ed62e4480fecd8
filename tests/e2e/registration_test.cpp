// "/register" and "/unregister" of the real program in the prefix's HKCU\Software\Classes, and
// the verbs' command lines started as Explorer starts them.
#include <gtest/gtest.h>

#include "E2eSupport.h"
#include "Registry.h"
#include "core/Registration.h"

using namespace orv;
using namespace orv::e2e;
using test::Utf8;

namespace {

const wchar_t* const kClasses = L"Software\\Classes";
// Where the tests put keys of their own. In this prefix only these tests write under
// HKCU\Software\Classes, which Wine leaves empty: what is there was left by an earlier run.
const wchar_t* const kDirectory = L"Software\\Classes\\Directory";

struct Outcome {
  std::optional<DWORD> code;
  std::wstring output;
};

// A console run to its end; what it wrote to the standard output and error, in the code page
// it writes a redirection in (ours the ANSI one, reg's the OEM one).
Outcome RunToEnd(const Machine& machine, const std::wstring& exe, const std::wstring& arguments,
                 UINT codePage = CP_ACP) {
  StartOptions options = machine.Options();
  options.exe = exe;
  options.arguments = arguments;
  options.outputFile = machine.root / L"output.txt";
  Program program(options);
  const std::optional<DWORD> code = program.WaitExit(60s);
  const std::string bytes = test::ReadBytes(options.outputFile);
  std::wstring text(bytes.size(), L'\0');
  text.resize(MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(),
                                  static_cast<int>(text.size())));
  return {code, text};
}

// A verb's command with its placeholder put in as Explorer puts it, started on this machine.
StartOptions VerbStart(const Machine& machine, const std::wstring& command, const std::wstring& placeholder,
                       const std::wstring& path) {
  EXPECT_EQ(command.front(), L'"');
  const std::size_t close = command.find(L'"', 1);
  StartOptions options = machine.Options();
  options.exe = command.substr(1, close - 1);
  std::wstring arguments = command.substr(close + 2);
  arguments.replace(arguments.find(placeholder), placeholder.size(), path);
  options.arguments = arguments;
  return options;
}

std::wstring Value(const std::map<std::wstring, std::wstring>& tree, const std::wstring& key) {
  const auto found = tree.find(key + L"\\[]");
  return found == tree.end() ? L"" : found->second.substr(found->second.find(L':') + 1);
}

}  // namespace

TEST(ExplorerRegistration, VerbsRegisteredForThisUserDecodeAndAreRemovedWithoutATrace) {
  PrepareDriver();
  struct Case {
    const char* what;
    bool usersOwnValue;  // a value of the user's in one of our keys
  } cases[] = {{"nothing of the user's in our keys", false},
               {"a value of the user's in our folder verb", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Machine machine;
    test::DeleteRegistryTree(HKEY_CURRENT_USER, kDirectory);
    // Windows always has the user's Classes key; a new Wine prefix gets it with its first writer.
    HKEY classes = nullptr;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_CURRENT_USER, kClasses, 0, nullptr, 0, KEY_READ, nullptr, &classes, nullptr),
        ERROR_SUCCESS);
    RegCloseKey(classes);
    if (c.usersOwnValue)
      test::SetRegistryString(HKEY_CURRENT_USER, L"Software\\Classes\\Directory\\shell\\Orvandel",
                              L"Extended", L"");
    const auto before = test::RegistryTree(HKEY_CURRENT_USER, kClasses);

    const Outcome registered = RunToEnd(machine, OrvandelExe(), L"/register");
    EXPECT_EQ(registered.code, std::optional<DWORD>(0)) << Utf8(registered.output);
    EXPECT_EQ(registered.output, RegisteredText(OrvandelExe()));
    EXPECT_FALSE(test::Exists(machine.WorkingFolder())) << "nothing is deployed";
    EXPECT_FALSE(test::Exists(machine.RingConfig())) << "ring's configuration is not touched";

    // What reg query shows: every key and value of the table, with this program's path.
    const Outcome query =
        RunToEnd(machine, L"C:\\windows\\system32\\reg.exe", L"query HKCU\\Software\\Classes /s", CP_OEMCP);
    EXPECT_EQ(query.code, std::optional<DWORD>(0));
    for (const RegistryValue& value : RegistrationValues(OrvandelExe())) {
      SCOPED_TRACE(Utf8(value.key + L" " + value.name));
      const std::size_t at =
          query.output.find(L"HKEY_CURRENT_USER\\Software\\Classes\\" + value.key + L"\r\n");
      ASSERT_NE(at, std::wstring::npos);
      const std::wstring lines = query.output.substr(at, query.output.find(L"\r\n\r\n", at) - at);
      EXPECT_NE(lines.find(value.name + L"    REG_SZ    " + value.data), std::wstring::npos) << Utf8(lines);
    }
    auto after = test::RegistryTree(HKEY_CURRENT_USER, kClasses);
    for (const auto& [key, data] : before) {
      EXPECT_EQ(after[key], data) << Utf8(key) << ": nothing there before is changed";
      after.erase(key);
    }
    std::size_t ours = 0;
    for (const RegistryValue& value : RegistrationValues(OrvandelExe()))
      ours += after.erase(value.key + L"\\[" + value.name + L"]");
    EXPECT_EQ(ours, RegistrationValues(OrvandelExe()).size());
    for (const auto& [key, data] : after)
      EXPECT_TRUE(key.ends_with(L"\\")) << Utf8(key) << ": not one of ours";

    // The .lic verb with a licence, and the folder verb with its folder, as Explorer starts them.
    const std::wstring shop = machine.AddLicence(L"shop.lic");
    machine.AddLicence(L"tiny.lic");
    const auto tree = test::RegistryTree(HKEY_CURRENT_USER, kClasses);
    {
      Running running(VerbStart(
          machine, Value(tree, L"SystemFileAssociations\\.lic\\shell\\Orvandel\\command"), L"%1", shop));
      ASSERT_NE(running.window, nullptr);
      const std::wstring pane = WaitPane(MainWindow(running.window), HoldsAutoSave);
      EXPECT_TRUE(pane.starts_with(ShopReport())) << Utf8(pane);
      running.CloseAndExpectZero();
    }
    {
      Running running(
          VerbStart(machine, Value(tree, L"Directory\\shell\\Orvandel\\command"), L"%1", machine.licences));
      ASSERT_NE(running.window, nullptr);
      const std::wstring pane = WaitPane(MainWindow(running.window), HoldsOverview);
      EXPECT_NE(pane.find(L"Итог по файлам лицензий (2)"), std::wstring::npos) << Utf8(pane);
      running.CloseAndExpectZero();
    }

    const Outcome unregistered = RunToEnd(machine, OrvandelExe(), L"/unregister");
    EXPECT_EQ(unregistered.code, std::optional<DWORD>(0)) << Utf8(unregistered.output);
    EXPECT_TRUE(unregistered.output.starts_with(L"Удалено из реестра текущего пользователя:"))
        << Utf8(unregistered.output);
    EXPECT_EQ(test::RegistryTree(HKEY_CURRENT_USER, kClasses), before) << "HKCU\\Software\\Classes as it was";
    test::DeleteRegistryTree(HKEY_CURRENT_USER, kDirectory);
  }
}

TEST(ExplorerRegistration, AFailureSaysSoOnTheStandardErrorEndsWithTwoAndTakesBackItsWrites) {
  PrepareDriver();
  Machine machine;
  // A volatile key where the folder background's verb goes: no lasting key can be made there.
  const std::wstring background = L"Software\\Classes\\Directory\\Background";
  test::DeleteRegistryTree(HKEY_CURRENT_USER, kDirectory);
  test::MakeVolatileKey(HKEY_CURRENT_USER, background);
  const auto before = test::RegistryTree(HKEY_CURRENT_USER, kClasses);

  const Outcome registered = RunToEnd(machine, OrvandelExe(), L"/register");
  EXPECT_EQ(registered.code, std::optional<DWORD>(2));
  EXPECT_TRUE(registered.output.starts_with(L"Не удалось зарегистрировать Orvandel: "))
      << Utf8(registered.output);
  EXPECT_TRUE(registered.output.ends_with(L"Записанное удалено.\r\n")) << Utf8(registered.output);
  EXPECT_EQ(test::RegistryTree(HKEY_CURRENT_USER, kClasses), before);
  test::DeleteRegistryTree(HKEY_CURRENT_USER, kDirectory);
}
