// DeployTools and the close clean-up on a scratch machine, with the payload of this test
// program, the real 7z.dll and real files.
#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>  // needs windows.h first

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "DeploySupport.h"
#include "Wine.h"
#include "core/Error.h"
#include "system/Creation.h"
#include "system/Environment.h"
#include "system/Ownership.h"
#include "system/Resources.h"
#include "system/Win32Error.h"
#include "system/WorkingFolderClaim.h"

using namespace orv;
using namespace orv::test;

namespace {

std::map<std::wstring, std::string> PackedTools() {
  const std::wstring stage = WinPath(ORVANDEL_TOOLS_STAGE);
  return FilesUnder(stage);
}

// Puts the tools in place at the scratch machine's base locations; gives those.
const BaseLocations& Deploy(Deployment& deployment) {
  ClearProgress();
  DeployTools(deployment, TakeBaseLocations(), RecordProgress);
  return deployment.At();
}

std::wstring WithDelimiter(const std::wstring& folder) {
  return folder.ends_with(L"\\") ? folder : folder + L"\\";
}

}  // namespace

TEST(DeployTools, PutsTheToolsInPlaceAndTheCloseRemovesThem) {
  if (std::string(ORVANDEL_TOOLS_STAGE).empty()) GTEST_SKIP() << "built with another tools archive";
  ScratchMachine machine;
  ResetCanary();  // a canary 7z.dll lies beside this test program
  WriteBytes(machine.cwd + L"\\7z.dll", "someone else's file of that name");
  const std::wstring work = machine.temp + L"\\tmp-1voro";
  // Left by a run that was killed: a licence copy and a file the archive does not hold.
  MakeFolders(work + L"\\java\\bin");
  WriteBytes(work + L"\\old.lic", "a stale licence copy");
  WriteBytes(work + L"\\java\\bin\\stale.dll", "stale");
  WriteBytes(machine.temp + L"\\tools", "an older version's tools archive, never deleted");
  Deployment deployment;
  const BaseLocations& at = Deploy(deployment);

  EXPECT_EQ(Utf8(at.tempFolder), Utf8(machine.temp + L"\\"));
  EXPECT_EQ(Utf8(at.allUsersFolder), Utf8(machine.allUsers + L"\\"));
  EXPECT_EQ(ReadBytes(machine.cwd + L"\\7z.dll"), "someone else's file of that name")
      << "the current directory is not touched";
  EXPECT_FALSE(CanaryLoaded()) << "only the library just written is loaded";
  EXPECT_EQ(GetModuleHandleW((work + L"\\7z.dll").c_str()), nullptr) << "and unloaded again";
  EXPECT_FALSE(Exists(machine.temp + L"\\tools")) << "an older version's tools archive is deleted";

  const auto expected = PackedTools();
  EXPECT_TRUE(FilesUnder(work) == expected) << "every file of the archive, byte for byte, and nothing else: "
                                               "nothing stale, the library deleted once used";
  EXPECT_TRUE(Exists(work + L"\\java\\bin\\java.exe"));
  EXPECT_FALSE(Exists(work + L"\\java\\lib\\applet")) << "a folder entry with nothing under it makes nothing";
  ExpectProgressUpTo(TotalSize(expected));

  EXPECT_EQ(ReadBytes(machine.RingConfig()), ExpectedRingConfig(work + L"\\license-tools\\"));
  EXPECT_FALSE(Exists(machine.RingBackup())) << "nothing to set aside";

  RemoveTools(deployment);
  EXPECT_FALSE(Exists(machine.RingConfig())) << "the program's own file is deleted";
  EXPECT_EQ(ReadBytes(machine.cwd + L"\\7z.dll"), "someone else's file of that name");
  EXPECT_FALSE(Exists(work));
  EXPECT_TRUE(Exists(machine.temp)) << "only the working folder goes";
}

namespace {

constexpr SECURITY_INFORMATION kOwnerAndDacl = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;

std::wstring SddlOf(PSECURITY_DESCRIPTOR descriptor) {
  wchar_t* text = nullptr;
  if (!descriptor || !ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1,
                                                                           kOwnerAndDacl, &text, nullptr))
    return L"(no text)";
  std::wstring sddl = text;
  LocalFree(text);
  return sddl;
}

// The owner and DACL of a file or folder as SDDL, as the file system keeps them.
std::wstring SecurityOf(const std::wstring& path) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, kOwnerAndDacl, nullptr, nullptr, nullptr, nullptr,
                            &descriptor) != ERROR_SUCCESS)
    return L"(unreadable)";
  std::wstring sddl = SddlOf(descriptor);
  LocalFree(descriptor);
  return sddl;
}

}  // namespace

TEST(DeployTools, TheWorkingFolderIsOursAlone) {
  ScratchMachine machine;
  Deployment deployment;
  Deploy(deployment);
  const std::wstring me = CurrentUserSid();
  ASSERT_FALSE(me.empty());
  // This user, SYSTEM and Administrators, nothing inherited from a shared TEMP; given as file
  // rights, so that the descriptor read back is the one the folder was made with.
  const std::wstring ours = L"O:" + me + L"D:P(A;;FA;;;" + me + L")(A;;FA;;;SY)(A;;FA;;;BA)";
  const std::wstring kept = SecurityOf(machine.temp + L"\\tmp-1voro");
  if (UnderWine()) {
    // Wine keeps no descriptor on this file system: it makes one up from the Unix mode.
    EXPECT_NE(Utf8(kept), Utf8(ours)) << "Wine keeps descriptors now: drop the known difference";
    OurSecurity created(nullptr);
    ASSERT_NE(created.Attributes(), nullptr);
    EXPECT_EQ(Utf8(SddlOf(created.Attributes()->lpSecurityDescriptor)), Utf8(ours))
        << "the descriptor the folder is created with";
  } else {
    EXPECT_EQ(Utf8(kept), Utf8(ours));
  }
  RemoveTools(deployment);
}

TEST(DeployTools, RingConfigurationThroughStartUpAndClose) {
  const std::string user = "user's own\r\nconfiguration\r\n", older = "an older backup\r\n";
  struct Case {
    const char* label;
    std::optional<std::string> configBefore, backupBefore;  // "own": what this machine's run writes
    std::optional<std::string> backupAfterStart, configAfterClose;
  } cases[] = {
      {"none", {}, {}, {}, {}},
      {"present", user, {}, user, user},
      // The file found supersedes an older backup: the user's current file is never lost.
      {"present with an older backup", user, older, user, user},
      {"left by a run that never closed, none before it", "own", {}, {}, {}},
      {"left by a run that never closed, with the user's backup", "own", user, user, user},
      {"left by a run with another TEMP, none before it", "other", {}, {}, {}},
      {"a backup of ours from a run with another TEMP", user, "other", user, user},
      {"the raw template left by a kill, with the user's backup", "template", user, user, user},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchMachine machine;
    const std::string own = ExpectedRingConfig(machine.temp + L"\\tmp-1voro\\license-tools\\");
    const std::string other = ExpectedRingConfig(machine.root / L"Other\\tmp-1voro\\license-tools\\");
    auto bytes = [&](const std::optional<std::string>& v) -> std::optional<std::string> {
      if (v == "own") return own;
      if (v == "other") return other;
      if (v == "template") return std::string(ResourceData(L"CFG"));
      return v;
    };
    auto contentOf = [](const std::wstring& path) -> std::optional<std::string> {
      return Exists(path) ? std::optional(ReadBytes(path)) : std::nullopt;
    };
    MakeFolders(machine.allUsers + L"\\1C\\1CE");
    if (c.configBefore) WriteBytes(machine.RingConfig(), *bytes(c.configBefore));
    if (c.backupBefore) WriteBytes(machine.RingBackup(), *bytes(c.backupBefore));

    Deployment deployment;
    Deploy(deployment);
    EXPECT_EQ(contentOf(machine.RingConfig()), own) << "the program's file is in place";
    EXPECT_EQ(contentOf(machine.RingBackup()), bytes(c.backupAfterStart));
    RemoveTools(deployment);
    EXPECT_EQ(contentOf(machine.RingConfig()), bytes(c.configAfterClose));
    EXPECT_FALSE(Exists(machine.RingBackup())) << "no backup is left after the close";
  }
}

TEST(DeployTools, TempEndingInADelimiterUnsetOrHoldingABlank) {
  struct Case {
    const char* label;
    const wchar_t* temp;  // nullptr: unset
  } cases[] = {{"ending in a delimiter", L"Temp\\"}, {"unset", nullptr}, {"holding a blank", L"Temp Folder"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchMachine machine(c.temp);
    // Unset, it is "\": the root of the current directory's drive, made full.
    const std::wstring temp = c.temp ? WithDelimiter(machine.temp) : machine.cwd.substr(0, 3);
    const std::wstring folder = temp + L"tmp-1voro\\license-tools\\";
    Deployment deployment;
    const BaseLocations& at = Deploy(deployment);
    EXPECT_EQ(Utf8(at.tempFolder), Utf8(temp));
    const std::string config = ReadBytes(machine.RingConfig());
    EXPECT_EQ(config, ExpectedRingConfig(folder)) << "the path goes in unquoted";
    EXPECT_EQ(config.size(), 130 - 5 + Cp1251(Utf8(folder)).size() + 2) << "the size rule";
    EXPECT_TRUE(Exists(temp + L"tmp-1voro\\java\\bin\\java.exe"));
    RemoveTools(deployment);
    EXPECT_FALSE(Exists(temp + L"tmp-1voro"));
  }
}

TEST(DeployTools, ATempTheAnsiCodePageCannotWriteIsNamedByItsShortFormOrRefused) {
  {
    SCOPED_TRACE("a short form exists: ring's configuration names the tools by it");
    ScratchMachine machine(L"Temp-日本");
    wchar_t shortTemp[MAX_PATH] = L"";
    ASSERT_GT(GetShortPathNameW(machine.temp.c_str(), shortTemp, MAX_PATH), 0u);
    Deployment deployment;
    Deploy(deployment);
    EXPECT_EQ(ReadBytes(machine.RingConfig()),
              ExpectedRingConfig(std::wstring(shortTemp) + L"\\tmp-1voro\\license-tools\\"));
    EXPECT_TRUE(Exists(std::wstring(shortTemp) + L"\\tmp-1voro\\license-tools"));
    RemoveTools(deployment);
  }
  {
    SCOPED_TRACE("no short form: start-up is refused before anything is written");
    ScratchMachine machine(L"Temp-日本");
    RemoveTree(machine.temp);
    try {
      Deployment refused;
      Deploy(refused);
      ADD_FAILURE() << "start-up must be refused";
    } catch (const Exception& e) {
      EXPECT_NE(e.Message().find(L"TEMP"), std::wstring::npos) << Utf8(e.Message());
      EXPECT_NE(e.Message().find(machine.temp), std::wstring::npos) << "the message names the folder";
    }
    EXPECT_FALSE(Exists(machine.temp)) << "no working folder is made";
    EXPECT_FALSE(Exists(machine.RingConfig()));
  }
}

TEST(DeployTools, MissingRingConfigurationFolderIsCreatedWithItsParentsAndRemovedAtTheClose) {
  struct Case {
    const wchar_t* allUsers;
    const wchar_t* before;  // made before the start, below the scratch machine; it stays
    const wchar_t* gone;    // the top folder start-up made
  } cases[] = {
      {L"ProgramData", L"ProgramData", L"ProgramData\\1C"},
      {L"ProgramData", L"ProgramData\\1C", L"ProgramData\\1C\\1CE"},
      {L"Not\\There\\Yet", L"", L"Not"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(std::wstring(c.allUsers) + L", there before: " + c.before));
    ScratchMachine machine(L"Temp", c.allUsers);
    if (*c.before) MakeFolders(machine.root / c.before);
    Deployment deployment;
    Deploy(deployment);
    EXPECT_EQ(ReadBytes(machine.RingConfig()),
              ExpectedRingConfig(machine.temp + L"\\tmp-1voro\\license-tools\\"));
    RemoveTools(deployment);
    EXPECT_FALSE(Exists(machine.root / c.gone)) << "the folders made for the file go at the last close";
    EXPECT_TRUE(Exists(*c.before ? machine.root / c.before : machine.root.Path())) << "what was there stays";
  }
}

TEST(DeployTools, FailureEndsStartUpWithTheMessageAfterUndoingWhatItDid) {
  const std::string user = "user's own\r\n";
  struct Case {
    const char* label;
    std::wstring (*blocked)(const ScratchMachine&);  // held open, unshared, or a folder in the way
    bool folderInTheWay;
    std::wstring (*named)(const ScratchMachine&);  // the file the message names
    DWORD error;
  } cases[] = {
      // A leftover 7z.dll held open no longer stops a start: it goes aside with the old folder
      // (e2e/machine_test.cpp).
      {"the ring configuration cannot be written after the user's was set aside",
       [](const ScratchMachine& m) { return m.RingConfig() + L".orvandel-users"; }, true,
       [](const ScratchMachine& m) { return m.RingConfig() + L".orvandel-users"; }, ERROR_ACCESS_DENIED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchMachine machine;
    MakeFolders(machine.temp + L"\\tmp-1voro");
    MakeFolders(machine.allUsers + L"\\1C\\1CE");
    WriteBytes(machine.RingConfig(), user);
    const std::wstring blocked = c.blocked(machine);
    HANDLE lock = INVALID_HANDLE_VALUE;
    if (c.folderInTheWay)
      MakeFolders(blocked);
    else
      lock = CreateFileW(blocked.c_str(), GENERIC_READ, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    try {
      Deployment refused;
      Deploy(refused);
      ADD_FAILURE() << "start-up must fail";
    } catch (const EFCreateError& e) {
      EXPECT_EQ(Utf8(e.Message()),
                Utf8(L"Cannot create file \"" + c.named(machine) + L"\". " + SystemErrorMessage(c.error)));
    }
    if (lock != INVALID_HANDLE_VALUE) CloseHandle(lock);
    EXPECT_EQ(ReadBytes(machine.RingConfig()), user) << "the user's file is back";
    EXPECT_FALSE(Exists(machine.RingBackup()));
    EXPECT_FALSE(Exists(machine.temp + L"\\tmp-1voro\\java")) << "what was extracted is removed";
    for (const auto& [name, bytes] : FilesUnder(machine.temp))
      EXPECT_EQ(machine.temp + L"\\" + name, blocked)
          << "nothing is left in TEMP but the file held by another";
    if (c.folderInTheWay) RemoveTree(blocked);
  }
}

TEST(DeployTools, AWorkingFolderClaimedByARunningInstanceIsLeftAlone) {
  ScratchMachine machine;
  const std::wstring work = machine.temp + L"\\tmp-1voro";
  MakeFolders(work);
  WriteBytes(work + L"\\licence.lic", "the other instance's copy");
  std::optional<WorkingFolderClaim> other = WorkingFolderClaim::Take(work);
  ASSERT_TRUE(other) << "as an instance in another logon session with the same TEMP holds it";
  try {
    Deployment refused;
    Deploy(refused);
    ADD_FAILURE() << "start-up must fail";
  } catch (const EInUseError& e) {
    EXPECT_NE(e.Message().find(work), std::wstring::npos) << "the message names the folder";
  }
  EXPECT_EQ(ReadBytes(work + L"\\licence.lic"), "the other instance's copy") << "its folder is not emptied";
  EXPECT_FALSE(Exists(machine.RingConfig()));
  other.reset();
  Deployment deployment;
  Deploy(deployment);
  EXPECT_FALSE(Exists(work + L"\\licence.lic")) << "once given up, a folder left behind is emptied";
  RemoveTools(deployment);
}

TEST(DeployTools, RelativeLocationsAreMadeFullOnceAtStartUp) {
  ScratchMachine machine;
  MakeFolders(machine.cwd + L"\\RelTemp");
  const ScopedEnv temp(L"TEMP", L"RelTemp"), allUsers(L"ALLUSERSPROFILE", L".\\RelAll");
  Deployment deployment;
  const BaseLocations& at = Deploy(deployment);
  EXPECT_EQ(Utf8(at.tempFolder), Utf8(machine.cwd + L"\\RelTemp\\"));
  EXPECT_EQ(Utf8(at.allUsersFolder), Utf8(machine.cwd + L"\\RelAll\\"));
  EXPECT_EQ(Utf8(GetEnvironment(L"TEMP")), Utf8(machine.cwd + L"\\RelTemp")) << "the tool commands read it";
  EXPECT_EQ(Utf8(GetEnvironment(L"ALLUSERSPROFILE")), Utf8(machine.cwd + L"\\RelAll")) << "the tools read it";
  EXPECT_EQ(ReadBytes(machine.cwd + L"\\RelAll\\1C\\1CE\\ring-commands.cfg"),
            ExpectedRingConfig(machine.cwd + L"\\RelTemp\\tmp-1voro\\license-tools\\"));
  ScopedCurrentDirectory moved(machine.root / L"Elsewhere");  // as the Open dialog does
  RemoveTools(deployment);
  EXPECT_FALSE(Exists(machine.cwd + L"\\RelTemp\\tmp-1voro"));
  EXPECT_FALSE(Exists(machine.cwd + L"\\RelAll\\1C\\1CE\\ring-commands.cfg"));
}

// The removal is the deployment's, once: one removed already (here on another thread, as the
// end of the session removes it) or never put in place leaves alone what a later start put in
// place at the same locations.
TEST(RemoveTools, RemovesOnlyOnceAndOnlyWhatWasPutInPlace) {
  ScratchMachine machine;
  Deployment first, never;
  Deploy(first);
  std::thread([&] { RemoveTools(first); }).join();
  EXPECT_FALSE(first.InPlace());
  Deployment second;
  Deploy(second);
  const std::string ours = ReadBytes(machine.RingConfig());
  RemoveTools(first);
  RemoveTools(never);
  EXPECT_TRUE(second.InPlace());
  EXPECT_EQ(ReadBytes(machine.RingConfig()), ours) << "the later start's file stays";
  EXPECT_TRUE(Exists(machine.temp + L"\\tmp-1voro\\license-tools")) << "and its tools";
  RemoveTools(second);
  EXPECT_FALSE(Exists(machine.RingConfig()));
  EXPECT_FALSE(Exists(machine.temp + L"\\tmp-1voro"));
}

TEST(RemoveTools, DeletesReadOnlyHiddenAndSystemEntries) {
  ScratchMachine machine;
  Deployment deployment;
  Deploy(deployment);
  const std::wstring work = machine.temp + L"\\tmp-1voro";
  WriteBytes(work + L"\\licence.lic", "copy");
  MakeFolders(work + L"\\sub");
  WriteBytes(work + L"\\sub\\hidden.txt", "h");
  SetFileAttributesW((work + L"\\licence.lic").c_str(), FILE_ATTRIBUTE_READONLY);
  SetFileAttributesW((work + L"\\sub\\hidden.txt").c_str(),
                     FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY);
  SetFileAttributesW((work + L"\\java\\bin\\java.exe").c_str(),
                     FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
  SetFileAttributesW((work + L"\\sub").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
  RemoveTools(deployment);
  EXPECT_FALSE(Exists(work)) << "everything goes, whatever its attributes";
}

TEST(RemoveTools, MissingWorkingFolderIsNoErrorAndTheRestIsDone) {
  ScratchMachine machine;
  MakeFolders(machine.allUsers + L"\\1C\\1CE");
  WriteBytes(machine.RingConfig(), "user's\r\n");
  Deployment deployment;
  Deploy(deployment);
  RemoveTree(machine.temp + L"\\tmp-1voro");
  RemoveTools(deployment);
  EXPECT_EQ(ReadBytes(machine.RingConfig()), "user's\r\n") << "the backup is restored";
}

TEST(RemoveTools, NeverTouchesA7zDllInTheCurrentDirectoryOfStartUpOrOfClose) {
  ScratchMachine machine;
  WriteBytes(machine.cwd + L"\\7z.dll", "not ours");
  Deployment deployment;
  Deploy(deployment);
  ScopedCurrentDirectory elsewhere(machine.root / L"Elsewhere");
  WriteBytes(machine.root / L"Elsewhere\\7z.dll", "not ours either");
  RemoveTools(deployment);
  EXPECT_EQ(ReadBytes(machine.cwd + L"\\7z.dll"), "not ours");
  EXPECT_EQ(ReadBytes(machine.root / L"Elsewhere\\7z.dll"), "not ours either");
}

namespace {

// Known difference of Wine 8: it makes no Windows links (CreateSymbolicLinkW succeeds and
// makes nothing, junctions are not supported), shows a Unix symbolic link to a folder as a
// reparse point, cannot remove that link through Win32 (the link stays, untouched), and shows
// a Unix link to a file as a plain file whose deletion deletes its target. So under Wine the
// folder link is a Unix one, and the file link is tried only where Windows links exist.
bool MakeWindowsLink(const std::wstring& link, const std::wstring& target, bool folder) {
  const DWORD flags = (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | 0x2;  // unprivileged, where allowed
  return CreateSymbolicLinkW(link.c_str(), target.c_str(), flags) &&
         (Attributes(link) & FILE_ATTRIBUTE_REPARSE_POINT) && Attributes(link) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

TEST(RemoveTools, RemovesLinksInsideTheWorkingFolderNeverWhatTheyPointAt) {
  ScratchMachine machine;
  Deployment deployment;
  Deploy(deployment);
  const std::wstring work = machine.temp + L"\\tmp-1voro", outside = machine.root / L"Outside";
  const std::wstring folderLink = work + L"\\ring\\folder-link", fileLink = work + L"\\file-link";
  MakeFolders(outside);
  WriteBytes(outside + L"\\keep.txt", "keep");
  WriteBytes(outside + L"\\file.txt", "file");
  SetFileAttributesW((outside + L"\\keep.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  const bool wine = UnderWine();
  std::optional<UnixLink> unixLink;
  if (wine) unixLink.emplace(folderLink, outside);
  const bool folderLinked = wine ? unixLink->made : MakeWindowsLink(folderLink, outside, true);
  const bool fileLinked = !wine && MakeWindowsLink(fileLink, outside + L"\\file.txt", false);
  // Under Wine `ln -s` always makes the link: failing there is this test's own set-up breaking.
  ASSERT_TRUE(folderLinked || !wine) << "ln -s made no folder link";
  if (!folderLinked) GTEST_SKIP() << "this system makes no symbolic links for an unprivileged test";

  RemoveTools(deployment);
  EXPECT_EQ(ReadBytes(outside + L"\\keep.txt"), "keep") << "the link is not followed";
  EXPECT_TRUE(Attributes(outside + L"\\keep.txt") & FILE_ATTRIBUTE_READONLY)
      << "nor are attributes reset through it";
  if (fileLinked) {
    EXPECT_EQ(ReadBytes(outside + L"\\file.txt"), "file") << "the file link is not followed";
  }
  if (wine) {
    EXPECT_TRUE(Exists(folderLink)) << "Wine removes folder links now: drop the known difference";
  } else {
    EXPECT_FALSE(Exists(work)) << "the links go with the working folder";
    EXPECT_FALSE(fileLinked && Exists(fileLink));
  }
}

// Wine keeps no security descriptor on this file system: it reports one made from the Unix
// mode, so the files' and folders' read back cannot equal what we set, and the descriptor
// handed to the create call is checked instead. Kernel objects keep theirs: the claim's is read
// back as set.
TEST(DeployTools, WhatWeMakeForRingAndTheClaimCarryOurProtectedDacl) {
  ScratchMachine machine;
  const std::wstring me = CurrentUserSid();
  ASSERT_FALSE(me.empty());
  auto ours = [&](const wchar_t* inherit, const wchar_t* others) {
    return L"O:" + me + L"D:P(A;" + inherit + L";FA;;;" + me + L")(A;" + inherit + L";FA;;;SY)(A;" + inherit +
           L";FA;;;BA)" + others;
  };
  const std::wstring file = ours(L"", L"(A;;FR;;;WD)");
  const std::wstring folder = ours(L"OICI", L"(A;OICI;0x1200a9;;;BU)");
  EXPECT_EQ(Utf8(RingFileSecurity().Sddl()), Utf8(file)) << "everyone reads, no one else changes";
  EXPECT_EQ(Utf8(RingFolderSecurity().Sddl()), Utf8(folder)) << "users read and traverse, create nothing";
  EXPECT_EQ(Utf8(OurSecurity(nullptr).Sddl()), Utf8(ours(L"", L""))) << "no entry for everyone at all";

  auto readBack = [](HANDLE object, SE_OBJECT_TYPE type) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const SECURITY_INFORMATION what = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    std::wstring sddl;
    wchar_t* text = nullptr;
    if (GetSecurityInfo(object, type, what, nullptr, nullptr, nullptr, nullptr, &descriptor) ==
            ERROR_SUCCESS &&
        ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, what, &text,
                                                             nullptr))
      sddl = text;
    LocalFree(text);
    LocalFree(descriptor);
    return sddl;
  };
  Deployment deployment;
  Deploy(deployment);
  const struct {
    std::wstring path;
    const std::wstring& expected;
  } made[] = {
      // 1C gets what its parent gives: what it is handed is checked below, with the rest.
      {machine.allUsers + L"\\1C\\1CE", folder},
      {machine.RingConfig(), file},
      {machine.RingConfig() + L".orvandel-users", file},
  };
  for (const auto& m : made) {
    SCOPED_TRACE(Utf8(m.path));
    const HANDLE object = CreateFileW(m.path.c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(object, INVALID_HANDLE_VALUE);
    const std::wstring got = readBack(object, SE_FILE_OBJECT);
    CloseHandle(object);
    if (UnderWine())
      EXPECT_NE(Utf8(got), Utf8(m.expected)) << "Wine difference: the day Wine keeps the descriptor, compare";
    else
      EXPECT_EQ(Utf8(got), Utf8(m.expected));
  }
  const std::wstring work = machine.root / L"Claimed\\tmp-1voro";
  {
    const auto taken = WorkingFolderClaim::Take(work);
    ASSERT_TRUE(taken);
    const HANDLE claim = OpenMutexW(READ_CONTROL, FALSE, ClaimName(work).c_str());
    ASSERT_NE(claim, nullptr);
    // Wine keeps the descriptor but checks no access against it: what a stranger could do with
    // more than READ_CONTROL (own the claim, and keep it alive) is ruled out by the entry alone.
    EXPECT_EQ(Utf8(readBack(claim, SE_KERNEL_OBJECT)), Utf8(ours(L"", L"(A;;RC;;;WD)")))
        << "everyone may see whose it is, nothing more: not wait on it, not own it";
    CloseHandle(claim);
  }
  RemoveTools(deployment);
}

namespace {

// What each create call of a start was handed: the path and the descriptor as SDDL, "" for none.
std::mutex createdGuard;
std::vector<std::pair<std::wstring, std::wstring>> created;

void RecordCreation(const std::wstring& path, const SECURITY_ATTRIBUTES* security) {
  std::wstring sddl;
  wchar_t* text = nullptr;
  if (security && security->lpSecurityDescriptor &&
      ConvertSecurityDescriptorToStringSecurityDescriptorW(
          security->lpSecurityDescriptor, SDDL_REVISION_1,
          OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &text, nullptr))
    sddl = text;
  LocalFree(text);
  const std::lock_guard lock(createdGuard);
  created.emplace_back(path, sddl);
}

}  // namespace

// Read back, Wine's descriptors say nothing (above): what every create call of a start is handed
// is checked, workers' included. Only 1C takes what its parent gives.
TEST(DeployTools, EverythingAStartMakesIsMadeWithItsOwnSecurityNeverTheDefault) {
  ScratchMachine machine;  // 1C not there: the start makes it
  MakeFolders(machine.allUsers);
  const std::wstring work = machine.temp + L"\\tmp-1voro";
  const std::wstring ringFolder = machine.allUsers + L"\\1C\\1CE";
  const struct Kind {
    const char* label;
    std::function<bool(const std::wstring&)> is;
    std::wstring sddl;
  } kinds[] = {
      {"1C: what its parent gives, for the vendor's installer",
       [&](const std::wstring& p) { return p == machine.allUsers + L"\\1C"; }, L""},
      {"1C\\1CE", [&](const std::wstring& p) { return p == ringFolder; }, RingFolderSecurity().Sddl()},
      {"ring's file, the users list, and what is written beside them",
       [&](const std::wstring& p) { return p.starts_with(ringFolder + L"\\"); }, RingFileSecurity().Sddl()},
      {"the working folder", [&](const std::wstring& p) { return p == work; },
       WorkingFolderSecurity().Sddl()},
      {"7z.dll and every folder and file unpacked",
       [&](const std::wstring& p) { return p.starts_with(work + L"\\"); }, OursAlone().Sddl()},
  };
  created.clear();
  Deployment deployment;
  WatchCreations(RecordCreation);
  Deploy(deployment);
  WatchCreations(nullptr);
  RemoveTools(deployment);
  std::map<const char*, int> seen;
  for (const auto& [path, sddl] : created) {
    SCOPED_TRACE(Utf8(path));
    const auto kind =
        std::find_if(std::begin(kinds), std::end(kinds), [&](const Kind& k) { return k.is(path); });
    ASSERT_NE(kind, std::end(kinds)) << "made where nothing of a start's belongs";
    ++seen[kind->label];
    EXPECT_EQ(Utf8(sddl), Utf8(kind->sddl)) << kind->label;
  }
  for (const Kind& kind : kinds) EXPECT_GT(seen[kind.label], 0) << kind.label << " made through the seam";
  EXPECT_GT(seen[kinds[4].label], 2) << "the unpacked files, not 7z.dll alone";
}

// The configuration held open without delete sharing (a scanner): the backup cannot be moved
// back. The list and the tools the file names stay, the close says so, and the next start and
// close finish it.
TEST(RemoveTools, ACloseThatCannotPutTheUsersFileBackKeepsWhatTheNextCloseNeedsAndSaysSo) {
  const std::string user = "user's own\r\n";
  ScratchMachine machine;
  MakeFolders(machine.allUsers + L"\\1C\\1CE");
  WriteBytes(machine.RingConfig(), user);
  const std::wstring work = machine.temp + L"\\tmp-1voro";
  const std::wstring list = machine.RingConfig() + L".orvandel-users";
  Deployment deployment;
  Deploy(deployment);
  const std::string ours = ReadBytes(machine.RingConfig());
  CloseNotices(deployment);
  const HANDLE held = CreateFileW(machine.RingConfig().c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  RemoveTools(deployment);
  const std::vector<std::wstring> said = CloseNotices(deployment);
  CloseHandle(held);
  EXPECT_EQ(ReadBytes(machine.RingConfig()), ours) << "the file still names the tools";
  EXPECT_EQ(ReadBytes(machine.RingBackup()), user) << "the user's file is kept";
  EXPECT_TRUE(Exists(list)) << "the list is kept for the next close";
  EXPECT_TRUE(Exists(work + L"\\license-tools")) << "the tools the file names stay";
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find(machine.RingConfig()), std::wstring::npos) << Utf8(said[0]);
  EXPECT_NE(said[0].find(work), std::wstring::npos) << "it names the tools kept";

  Deployment next;  // the next start, and its close
  Deploy(next);
  RemoveTools(next);
  EXPECT_EQ(ReadBytes(machine.RingConfig()), user) << "the user's file is back";
  EXPECT_FALSE(Exists(machine.RingBackup()));
  EXPECT_FALSE(Exists(list));
  EXPECT_FALSE(Exists(work));
  EXPECT_TRUE(CloseNotices(next).empty());
}

// Another user's instance on a shared TEMP, or an object someone put under the claim's name:
// the start refuses, says whose it is, and touches nothing.
TEST(DeployTools, AClaimNameAnotherUserHoldsEndsTheStartSayingWhose) {
  const std::wstring stranger = L"S-1-5-21-1111-2222-3333-4444";
  struct Case {
    const char* label;
    bool mutex;  // otherwise an event of that name
    const wchar_t* said;
  } cases[] = {
      {"a mutex another user owns", true, L"S-1-5-21-1111-2222-3333-4444"},
      {"an object of another kind", false, L"другого пользователя"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchMachine machine;
    const std::wstring work = machine.temp + L"\\tmp-1voro";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
        (L"O:" + stranger + L"D:(A;;GA;;;WD)").c_str(), SDDL_REVISION_1, &descriptor, nullptr));
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    const HANDLE squatter = c.mutex ? CreateMutexW(&attributes, FALSE, ClaimName(work).c_str())
                                    : CreateEventW(&attributes, FALSE, FALSE, ClaimName(work).c_str());
    LocalFree(descriptor);
    ASSERT_NE(squatter, nullptr);
    try {
      Deployment refused;
      Deploy(refused);
      ADD_FAILURE() << "start-up must be refused";
    } catch (const EInUseError& e) {
      EXPECT_NE(e.Message().find(c.said), std::wstring::npos) << Utf8(e.Message());
      EXPECT_NE(e.Message().find(work), std::wstring::npos) << Utf8(e.Message());
    }
    CloseHandle(squatter);
    EXPECT_FALSE(Exists(machine.RingConfig())) << "nothing is touched";
    EXPECT_FALSE(Exists(work));
  }
}
