// "/register" and "/unregister" carried out on a scratch key standing for HKCU\Software\Classes.
#include <gtest/gtest.h>

#include "Registry.h"
#include "TestSupport.h"
#include "core/Error.h"
#include "core/Registration.h"
#include "system/Registration.h"

using namespace orv;
using test::RegistryTree;
using Tree = std::map<std::wstring, std::wstring>;

namespace {

// Registers a program under a scratch registry key and compares the whole tree below it with a
// tree computed from RegistrationValues, or with a snapshot taken beforehand. Expected builds the
// computed tree in the form RegistryTree reads, so one map comparison catches missing, extra and
// altered entries alike. Removal is judged twice: by the tree left behind and by the names
// UnregisterProgram returns. No test shares a ScratchKey with another, so they can run in any
// order.
const std::wstring kFirst = L"C:\\Программы\\Orvandel.exe";
const std::wstring kSecond = L"D:\\Other place\\Orvandel.exe";

// What the table's values give, read as RegistryTree reads them.
Tree Expected(const std::wstring& program) {
  // The empty name is the scratch key itself, which stays when everything below it has been
  // removed.
  Tree tree{{L"", L""}};
  for (const RegistryValue& value : RegistrationValues(program)) {
    // The 1 is the registry type REG_SZ. A default value has an empty name, so data "x" in key
    // "a\b" becomes "a\b\[]" = "1:x".
    tree[value.key + L"\\[" + value.name + L"]"] = L"1:" + value.data;
    // Adds the key and each of its parents: "a\b\c" gives "a\b\c\", "a\b\" and "a\". The break has
    // to come after the insertion, so that the top key is added too, and before the resize, which
    // would throw on npos.
    for (std::wstring key = value.key;; key.resize(key.rfind(L'\\'))) {
      tree[key + L"\\"] = L"";
      if (key.find(L'\\') == std::wstring::npos) break;
    }
  }
  return tree;
}

}  // namespace

TEST(Registration, WritesExactlyTheTableUpdatesThePathAndRemovesItAll) {
  test::ScratchKey classes;
  RegisterProgram(classes.key, kFirst);
  EXPECT_EQ(RegistryTree(HKEY_CURRENT_USER, classes.path), Expected(kFirst));
  // A second registration from another place: the same keys, the new path.
  RegisterProgram(classes.key, kSecond);
  EXPECT_EQ(RegistryTree(HKEY_CURRENT_USER, classes.path), Expected(kSecond));

  const std::vector<std::wstring> removed = UnregisterProgram(classes.key);
  EXPECT_EQ(RegistryTree(HKEY_CURRENT_USER, classes.path), (Tree{{L"", L""}})) << "every key made is gone";
  // The counts agree because nothing foreign sits in these keys: each of them goes, and no value
  // has to be named apart from its key.
  EXPECT_EQ(removed.size(), RegistrationKeys().size()) << "each removed key named once";
  EXPECT_EQ(UnregisterProgram(classes.key), std::vector<std::wstring>{}) << "a second removal finds nothing";
}

TEST(Registration, RemovalLeavesWhatOthersPutThere) {
  test::ScratchKey classes;
  // The user's own: a value in one of our keys, another verb beside ours, the default program.
  test::SetRegistryString(classes.key, L"Directory\\shell\\Orvandel", L"Extended", L"");
  test::SetRegistryString(classes.key, L"Directory\\shell\\find", L"", L"Search");
  test::SetRegistryString(classes.key, L".lic", L"", L"SomeEditor.lic");
  test::SetRegistryString(classes.key, L".lic\\OpenWithProgids", L"SomeEditor.lic", L"");
  const Tree before = RegistryTree(HKEY_CURRENT_USER, classes.path);

  RegisterProgram(classes.key, kFirst);
  // Not const, because operator[] below needs a map it can insert into; a missing entry would read
  // as empty text and fail the comparison.
  Tree registered = RegistryTree(HKEY_CURRENT_USER, classes.path);
  EXPECT_EQ(registered[L".lic\\[]"], L"1:SomeEditor.lic") << "the default program is never changed";

  const std::vector<std::wstring> removed = UnregisterProgram(classes.key);
  EXPECT_EQ(RegistryTree(HKEY_CURRENT_USER, classes.path), before);
  const auto named = [&](const std::wstring& item) {
    return std::find(removed.begin(), removed.end(), item) != removed.end();
  };
  // This key stays because it still holds the user's "Extended" value, so only our default value
  // is listed, as "key: value".
  EXPECT_TRUE(named(L"Directory\\shell\\Orvandel: (по умолчанию)")) << "a value whose key stays is named";
  EXPECT_TRUE(named(L"Directory\\shell\\Orvandel\\command"));
  EXPECT_FALSE(named(L"Directory\\shell\\Orvandel"));
}

TEST(Registration, AFailureMidwayPutsBackWhatWasThere) {
  struct Case {
    const char* what;
    bool registeredBefore;
  } cases[] = {{"nothing registered before", false}, {"registered from another place before", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::ScratchKey classes;
    if (c.registeredBefore) RegisterProgram(classes.key, kFirst);
    // The folder background's verb cannot be made: the .lic and folder verbs are written by then.
    test::DeleteRegistryTree(classes.key, L"Directory\\Background");
    test::MakeVolatileKey(classes.key, L"Directory\\Background");
    // Taken after the volatile key is in place. In the second case it holds the values with
    // kFirst's path, so a rollback that merely deleted what was written would not match it.
    const Tree before = RegistryTree(HKEY_CURRENT_USER, classes.path);
    try {
      RegisterProgram(classes.key, kSecond);
      ADD_FAILURE() << "a lasting key under a volatile one cannot be made";
    } catch (const Exception& e) {
      EXPECT_TRUE(e.Message().starts_with(L"Не удалось зарегистрировать Orvandel: "))
          << test::Utf8(e.Message());
      EXPECT_NE(e.Message().find(L"(HKCU\\Software\\Classes\\Directory\\Background\\shell)"),
                std::wstring::npos)
          << test::Utf8(e.Message());
      EXPECT_TRUE(e.Message().ends_with(L"Записанное удалено.")) << test::Utf8(e.Message());
    }
    EXPECT_EQ(RegistryTree(HKEY_CURRENT_USER, classes.path), before);
  }
}
