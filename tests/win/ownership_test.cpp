// Who counts as a trusted owner, asked where the rule lives: kernel objects keep the owner they
// are made with under Wine (files do not: tests/README.md), so a mutex of each owner is made
// and its owner read back through the same calls the place checks use.
#include <windows.h>

#include <gtest/gtest.h>
#include <sddl.h>

#include <string>

#include "TestSupport.h"
#include "system/Handle.h"
#include "system/LocalMemory.h"
#include "system/Ownership.h"

using namespace orv;

TEST(Ownership, TrustedOwnerOverKernelObjectsOfEachOwner) {
  struct Case {
    const char* label;
    std::wstring owner;  // SDDL owner: an alias or a SID
    bool trusted;
  } cases[] = {
      {"this user", CurrentUserSid(), true},
      {"SYSTEM", L"SY", true},
      {"Administrators", L"BA", true},
      {"TrustedInstaller", L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464", true},
      {"Users", L"BU", false},
      {"Everyone", L"WD", false},
      {"a stranger", L"S-1-5-21-1004336348-1177238915-682003330-1013", false},
      {"a service that is not TrustedInstaller",
       L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478465", false},
  };
  ASSERT_FALSE(CurrentUserSid().empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    LocalMemory<PSECURITY_DESCRIPTOR> descriptor;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
        (L"O:" + c.owner + L"D:(A;;GA;;;WD)").c_str(), SDDL_REVISION_1, descriptor.Put(), nullptr));
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.Get(), FALSE};
    const Handle mutex(CreateMutexW(&attributes, FALSE, nullptr));
    ASSERT_TRUE(mutex);
    const auto owner = OwnerOfObject(mutex.Get(), SE_KERNEL_OBJECT);
    ASSERT_TRUE(owner.has_value());
    LocalMemory<PSID> wanted;
    ASSERT_TRUE(ConvertStringSidToSidW(c.owner.c_str(), wanted.Put()));
    LocalMemory<wchar_t*> wantedText;
    ASSERT_TRUE(ConvertSidToStringSidW(wanted.Get(), wantedText.Put()));
    ASSERT_EQ(test::Utf8(owner->sid), test::Utf8(wantedText.Get()))
        << "the object keeps the owner it was made with";
    EXPECT_EQ(owner->trusted, c.trusted);
    EXPECT_EQ(ObjectOwnerIs(mutex.Get(), TrustedOwner), c.trusted);
    EXPECT_EQ(ObjectOwnerIs(mutex.Get(), IsCurrentUser), c.owner == CurrentUserSid());
  }
}
