// DeployTools and the close clean-up on a scratch machine, with the payload of this test
// program, the real 7z.dll and real files.
#include <gtest/gtest.h>

#include <optional>

#include "DeployTestSupport.h"
#include "core/Error.h"
#include "system/Resources.h"
#include "system/Win32Error.h"

using namespace orv;
using namespace orv::test;

namespace {

std::map<std::wstring, std::string> PackedTools() {
  const std::wstring stage = WinPath(ORVANDEL_TOOLS_STAGE);
  return FilesUnder(stage);
}

BaseLocations Deploy() {
  ClearProgress();
  const BaseLocations at = TakeBaseLocations();
  DeployTools(at, RecordProgress);
  return at;
}

std::wstring WithDelimiter(const std::wstring& folder) { return folder.ends_with(L"\\") ? folder : folder + L"\\"; }

}  // namespace

TEST(DeployTools, PutsTheToolsInPlaceAndTheCloseRemovesThem) {
  if (std::string(ORVANDEL_TOOLS_STAGE).empty()) GTEST_SKIP() << "built with another tools archive";
  ScratchMachine machine;
  ResetCanary();  // a canary 7z.dll lies beside this test program
  WriteBytes(machine.cwd + L"\\7z.dll", "an older file of that name");
  const BaseLocations at = Deploy();

  EXPECT_EQ(Utf8(at.currentFolder), Utf8(machine.cwd + L"\\"));
  EXPECT_EQ(Utf8(at.tempFolder), Utf8(machine.temp + L"\\"));
  EXPECT_EQ(Utf8(at.allUsersFolder), Utf8(machine.allUsers + L"\\"));
  EXPECT_TRUE(ReadBytes(machine.cwd + L"\\7z.dll") == std::string(ResourceData(L"7ZIP"))) << "7z.dll is overwritten";
  EXPECT_FALSE(CanaryLoaded()) << "only the library just written is loaded";
  EXPECT_EQ(GetModuleHandleW((machine.cwd + L"\\7z.dll").c_str()), nullptr) << "and unloaded again";
  EXPECT_FALSE(Exists(machine.temp + L"\\tools")) << "the tools archive is deleted";

  const std::wstring work = machine.temp + L"\\tmp-1voro";
  const auto expected = PackedTools();
  EXPECT_TRUE(FilesUnder(work) == expected) << "every file of the archive, byte for byte, and nothing else";
  EXPECT_TRUE(Exists(work + L"\\java\\bin\\java.exe"));
  EXPECT_FALSE(Exists(work + L"\\java\\lib\\applet")) << "a folder entry with nothing under it makes nothing";
  ExpectProgressUpTo(TotalSize(expected));

  EXPECT_EQ(ReadBytes(machine.RingConfig()), ExpectedRingConfig(work + L"\\license-tools\\"));
  EXPECT_FALSE(Exists(machine.RingBackup())) << "nothing to set aside";

  RemoveTools(at);
  EXPECT_FALSE(Exists(machine.RingConfig())) << "the program's own file is deleted";
  EXPECT_FALSE(Exists(machine.cwd + L"\\7z.dll"));
  EXPECT_FALSE(Exists(work));
  EXPECT_TRUE(Exists(machine.temp)) << "only the working folder goes";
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
      {"present with a backup", user, older, older, older},
      {"left by a run that never closed, none before it", "own", {}, "own", {}},
      {"left by a run with another TEMP", "own", "other", "other", "other"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchMachine machine;
    const std::string own = ExpectedRingConfig(machine.temp + L"\\tmp-1voro\\license-tools\\");
    const std::string other = ExpectedRingConfig(machine.root / L"Other\\tmp-1voro\\license-tools\\");
    auto bytes = [&](const std::optional<std::string>& v) -> std::optional<std::string> {
      if (v == "own") return own;
      if (v == "other") return other;
      return v;
    };
    auto contentOf = [](const std::wstring& path) -> std::optional<std::string> {
      return Exists(path) ? std::optional(ReadBytes(path)) : std::nullopt;
    };
    MakeFolders(machine.allUsers + L"\\1C\\1CE");
    if (c.configBefore) WriteBytes(machine.RingConfig(), *bytes(c.configBefore));
    if (c.backupBefore) WriteBytes(machine.RingBackup(), *bytes(c.backupBefore));

    const BaseLocations at = Deploy();
    EXPECT_EQ(contentOf(machine.RingConfig()), own) << "the program's file is in place";
    EXPECT_EQ(contentOf(machine.RingBackup()), bytes(c.backupAfterStart));
    RemoveTools(at);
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
    // Unset, it is "\": the root of the current directory's drive.
    const std::wstring temp = c.temp ? WithDelimiter(machine.temp) : L"\\";
    const std::wstring folder = temp + L"tmp-1voro\\license-tools\\";
    const BaseLocations at = Deploy();
    EXPECT_EQ(Utf8(at.tempFolder), Utf8(temp));
    const std::string config = ReadBytes(machine.RingConfig());
    EXPECT_EQ(config, ExpectedRingConfig(folder)) << "the path goes in unquoted";
    EXPECT_EQ(config.size(), 130 - 5 + Cp1251(Utf8(folder)).size() + 2) << "the size rule";
    EXPECT_TRUE(Exists(temp + L"tmp-1voro\\java\\bin\\java.exe"));
    EXPECT_FALSE(Exists(temp + L"tools"));
    RemoveTools(at);
    EXPECT_FALSE(Exists(temp + L"tmp-1voro"));
  }
}

TEST(DeployTools, MissingRingConfigurationFolderIsCreatedWithItsParents) {
  for (const wchar_t* allUsers : {L"ProgramData", L"Not\\There\\Yet"}) {
    SCOPED_TRACE(Utf8(allUsers));
    ScratchMachine machine(L"Temp", allUsers);
    if (std::wstring(allUsers) == L"ProgramData") MakeFolders(machine.allUsers);  // "1C" missing only
    const BaseLocations at = Deploy();
    EXPECT_EQ(ReadBytes(machine.RingConfig()), ExpectedRingConfig(machine.temp + L"\\tmp-1voro\\license-tools\\"));
    RemoveTools(at);
  }
}

TEST(DeployTools, FailureEndsStartUpWithTheMessageAndLeavesWhatWasWritten) {
  struct Case {
    const char* label;
    std::wstring (*locked)(const ScratchMachine&);
    bool libraryWritten;
  } cases[] = {
      {"7z.dll cannot be written", [](const ScratchMachine& m) { return m.cwd + L"\\7z.dll"; }, false},
      {"the tools archive cannot be written", [](const ScratchMachine& m) { return m.temp + L"\\tools"; }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchMachine machine;
    const std::wstring locked = c.locked(machine);
    HANDLE lock = CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    try {
      Deploy();
      ADD_FAILURE() << "start-up must fail";
    } catch (const EFCreateError& e) {
      EXPECT_EQ(Utf8(e.Message()), Utf8(L"Cannot create file \"" + locked + L"\". " + SystemErrorMessage(ERROR_SHARING_VIOLATION)));
    }
    CloseHandle(lock);
    EXPECT_EQ(ReadBytes(machine.cwd + L"\\7z.dll").size() > 0, c.libraryWritten) << "nothing is removed";
    EXPECT_FALSE(Exists(machine.temp + L"\\tmp-1voro")) << "nothing after the failing step is done";
    EXPECT_FALSE(Exists(machine.RingConfig()));
  }
}

TEST(RemoveTools, DeletesReadOnlyHiddenAndSystemEntries) {
  ScratchMachine machine;
  const BaseLocations at = Deploy();
  const std::wstring work = machine.temp + L"\\tmp-1voro";
  WriteBytes(work + L"\\licence.lic", "copy");
  MakeFolders(work + L"\\sub");
  WriteBytes(work + L"\\sub\\hidden.txt", "h");
  SetFileAttributesW((work + L"\\licence.lic").c_str(), FILE_ATTRIBUTE_READONLY);
  SetFileAttributesW((work + L"\\sub\\hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY);
  SetFileAttributesW((work + L"\\java\\bin\\java.exe").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
  SetFileAttributesW((work + L"\\sub").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
  RemoveTools(at);
  EXPECT_FALSE(Exists(work)) << "everything goes, whatever its attributes";
}

TEST(RemoveTools, MissingWorkingFolderIsNoErrorAndTheRestIsDone) {
  ScratchMachine machine;
  MakeFolders(machine.allUsers + L"\\1C\\1CE");
  WriteBytes(machine.RingConfig(), "user's\r\n");
  const BaseLocations at = Deploy();
  RemoveTree(machine.temp + L"\\tmp-1voro");
  RemoveTools(at);
  EXPECT_EQ(ReadBytes(machine.RingConfig()), "user's\r\n") << "the backup is restored";
  EXPECT_FALSE(Exists(machine.cwd + L"\\7z.dll")) << "the library file is deleted";
}

TEST(RemoveTools, DeletesTheLibraryWrittenAtStartUpWhateverTheCurrentDirectoryIsNow) {
  ScratchMachine machine;
  const BaseLocations at = Deploy();
  ScopedCurrentDirectory elsewhere(machine.root / L"Elsewhere");
  WriteBytes(machine.root / L"Elsewhere\\7z.dll", "not ours");
  RemoveTools(at);
  EXPECT_FALSE(Exists(machine.cwd + L"\\7z.dll"));
  EXPECT_EQ(ReadBytes(machine.root / L"Elsewhere\\7z.dll"), "not ours") << "a file of that name elsewhere stays";
}

namespace {

// Known difference of Wine 8: it makes no Windows links (CreateSymbolicLinkW succeeds and
// makes nothing, junctions are not supported), shows a Unix symbolic link to a folder as a
// reparse point, cannot remove that link through Win32 (the link stays, untouched), and shows
// a Unix link to a file as a plain file whose deletion deletes its target. So under Wine the
// folder link is a Unix one, and the file link is tried only where Windows links exist.
bool UnderWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

bool MakeWindowsLink(const std::wstring& link, const std::wstring& target, bool folder) {
  const DWORD flags = (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | 0x2;  // unprivileged, where allowed
  return CreateSymbolicLinkW(link.c_str(), target.c_str(), flags) && (Attributes(link) & FILE_ATTRIBUTE_REPARSE_POINT) &&
         Attributes(link) != INVALID_FILE_ATTRIBUTES;
}

std::string UnixPath(const std::wstring& path) {
  using UnixName = char*(CDECL*)(const wchar_t*);
  const auto unixName = reinterpret_cast<UnixName>(
      reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  char* name = unixName ? unixName(path.c_str()) : nullptr;
  const std::string result = name ? name : "";
  HeapFree(GetProcessHeap(), 0, name);
  return result;
}

// Runs a Unix program from Wine and waits until `done` holds (Wine does not wait for it).
template <typename Done>
bool RunUnix(std::string command, Done done) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return false;
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  for (int i = 0; i < 100 && !done(); ++i) Sleep(50);
  return done();
}

bool MakeUnixFolderLink(const std::wstring& link, const std::wstring& target) {
  const std::string unixLink = UnixPath(link), unixTarget = UnixPath(target);
  if (unixLink.empty() || unixTarget.empty()) return false;
  return RunUnix("Z:\\bin\\ln -s " + unixTarget + " " + unixLink,
                 [&] { return Attributes(link) != INVALID_FILE_ATTRIBUTES; }) &&
         (Attributes(link) & FILE_ATTRIBUTE_REPARSE_POINT);
}

void RemoveUnixLink(const std::wstring& link) {
  RunUnix("Z:\\bin\\rm " + UnixPath(link), [&] { return !Exists(link); });
}

}  // namespace

TEST(RemoveTools, RemovesLinksInsideTheWorkingFolderNeverWhatTheyPointAt) {
  ScratchMachine machine;
  const BaseLocations at = Deploy();
  const std::wstring work = machine.temp + L"\\tmp-1voro", outside = machine.root / L"Outside";
  const std::wstring folderLink = work + L"\\ring\\folder-link", fileLink = work + L"\\file-link";
  MakeFolders(outside);
  WriteBytes(outside + L"\\keep.txt", "keep");
  WriteBytes(outside + L"\\file.txt", "file");
  SetFileAttributesW((outside + L"\\keep.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  const bool wine = UnderWine();
  const bool folderLinked = wine ? MakeUnixFolderLink(folderLink, outside) : MakeWindowsLink(folderLink, outside, true);
  const bool fileLinked = !wine && MakeWindowsLink(fileLink, outside + L"\\file.txt", false);
  // Under Wine `ln -s` always makes the link: failing there is this test's own set-up breaking.
  ASSERT_TRUE(folderLinked || !wine) << "ln -s made no folder link";
  if (!folderLinked) GTEST_SKIP() << "this system makes no symbolic links for an unprivileged test";

  RemoveTools(at);
  EXPECT_EQ(ReadBytes(outside + L"\\keep.txt"), "keep") << "the link is not followed";
  EXPECT_TRUE(Attributes(outside + L"\\keep.txt") & FILE_ATTRIBUTE_READONLY) << "nor are attributes reset through it";
  if (fileLinked) {
    EXPECT_EQ(ReadBytes(outside + L"\\file.txt"), "file") << "the file link is not followed";
  }
  if (wine) {
    EXPECT_TRUE(Exists(folderLink)) << "Wine removes folder links now: drop the known difference";
    RemoveUnixLink(folderLink);
  } else {
    EXPECT_FALSE(Exists(work)) << "the links go with the working folder";
    EXPECT_FALSE(fileLinked && Exists(fileLink));
  }
}
