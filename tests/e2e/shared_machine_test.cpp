// The machine-wide ring configuration on a machine where earlier runs went wrong: another
// build's leftover, a file that cannot be read at the close, zeros after a power cut, folders
// start-up had to make, a lock held by a hung instance. The user's file comes back byte for byte.
#include <gtest/gtest.h>
#include <windows.h>

#include <sddl.h>  // needs windows.h first

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "E2eSupport.h"
#include "Wine.h"
#include "system/Encoding.h"
#include "system/Ownership.h"
#include "system/WorkingFolderClaim.h"

using namespace orv;
using namespace orv::e2e;
using test::Utf8;

namespace {

const std::string kUsers = "# the user's own\r\nlicense:\r\n-   file: C:\\elsewhere\\x.jar\r\n";

std::optional<std::string> ContentOf(const std::wstring& path) {
  return test::Exists(path) ? std::optional(test::ReadBytes(path)) : std::nullopt;
}

void StartAndClose(const Machine& machine) {
  Program program(machine.Options());
  const HWND window = WaitMainWindow(program);
  ASSERT_NE(window, nullptr) << "the start runs";
  Close(window);
  EXPECT_EQ(program.WaitExit(), std::optional<DWORD>(0));
}

void ExpectUsersFileBack(const Machine& machine) {
  EXPECT_EQ(ContentOf(machine.RingConfig()), std::optional(kUsers))
      << "the user's file is back, byte for byte";
  for (const wchar_t* ours : {L".bak", L".orvandel-users"})
    EXPECT_FALSE(test::Exists(machine.RingConfig() + ours)) << Utf8(ours) << " is gone";
  EXPECT_FALSE(test::Exists(machine.WorkingFolder()));
}

// A configuration of ours, as another instance wrote it: it names that instance's tools.
void NamingOther(const Machine& machine, const Machine& other) {
  machine.PutRingConfig("# ring-commands.cfg\r\n\r\nlicense:\r\n-   file: " + Utf8(other.WorkingFolder()) +
                        "\\license-tools\\com._1c.license.activator.ring-0.14.1-2.jar\r\n"
                        "    arch: x86\r\n    version: 0.14.1\r\n");
}

bool HeldUnshared(const std::wstring& path) {
  const HANDLE file =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, 0, nullptr);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION;
}

}  // namespace

// Wine shows a Unix link to a folder as a reparse point, not one to a file (checked first): links in
// place of the files themselves are covered by the decision's table.
TEST(SharedMachine, ALinkOnTheWayEndsTheStartWithAnErrorAndTouchesNothing) {
  PrepareDriver();
  if (test::UnderWine()) {
    Machine machine;
    machine.PutRingConfig(kUsers);
    const std::wstring link = machine.RingConfig() + L".bak";
    ASSERT_EQ(test::RunUnix({L"/bin/ln", L"-s", test::UnixPath(machine.RingConfig()), test::UnixPath(link)}),
              0);
    ASSERT_TRUE(test::Exists(link)) << "ln -s made the link";
    EXPECT_FALSE(GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT)
        << "Wine shows a link to a file as a reparse point now: make the file links rows here";
    // Removed as a link: a deletion through Wine would delete the file it leads to.
    EXPECT_EQ(test::RunUnix({L"/bin/rm", L"-f", test::UnixPath(link)}), 0);
    EXPECT_FALSE(test::Exists(link));
    EXPECT_EQ(ContentOf(machine.RingConfig()), std::optional(kUsers));
  }
  struct Case {
    const char* what;
    const wchar_t* link;    // below ALLUSERSPROFILE
    const wchar_t* target;  // below the machine's root
  } cases[] = {
      {"1C is a link to another folder", L"\\1C", L"Elsewhere"},
      {"1C\\1CE is a link to another folder", L"\\1C\\1CE", L"Elsewhere\\1CE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Machine machine;
    const std::wstring elsewhere = machine.root / L"Elsewhere\\1CE";
    test::MakeFolders(elsewhere);
    test::WriteBytes(elsewhere + L"\\ring-commands.cfg", kUsers);
    test::MakeFolders(machine.allUsers);
    if (std::wstring(c.link) != L"\\1C") test::MakeFolders(machine.allUsers + L"\\1C");
    const test::UnixLink link(machine.allUsers + c.link, machine.root / c.target);
    ASSERT_TRUE(link.made) << "a link Wine shows as a reparse point";
    Program program(machine.Options());
    const HWND box = WaitDialog(program.Pid(), L"Application Error");
    ASSERT_NE(box, nullptr) << "the start ends with an error box";
    EXPECT_NE(MessageText(box).find(L"ссылка"), std::wstring::npos) << Utf8(MessageText(box));
    EXPECT_NE(MessageText(box).find(machine.allUsers + c.link), std::wstring::npos) << "it names the link";
    PressOk(box);
    EXPECT_EQ(program.WaitExit(), std::optional<DWORD>(1));
    EXPECT_EQ(test::ReadBytes(elsewhere + L"\\ring-commands.cfg"), kUsers)
        << "nothing behind the link is touched";
    for (const wchar_t* ours : {L".bak", L".orvandel-users"})
      EXPECT_FALSE(test::Exists(elsewhere + L"\\ring-commands.cfg" + ours)) << Utf8(ours);
    EXPECT_FALSE(test::Exists(machine.WorkingFolder())) << "nothing was put in place";
  }
}

TEST(SharedMachine, WhatAKilledRunLeftOverTheUsersBackupIsNeverTakenForTheUsersFile) {
  PrepareDriver();
  struct Case {
    const char* what;
    std::string leftover;
  } cases[] = {
      {"another build's completed file naming a deleted folder",
       "# ring-commands.cfg\r\n\r\nlicense:\r\n"
       "-   file: C:\\gone\\Temp\\tmp-1voro\\license-tools\\com._1c.license.activator.ring-0.14.1-2.jar\r\n"
       "    arch: x86\r\n    version: 0.14.1\r\n"},
      {"zeros, as a power cut after the rename leaves it", std::string(151, '\0')},
      {"an empty file", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Machine machine;
    machine.PutRingConfig(c.leftover);
    test::WriteBytes(machine.RingConfig() + L".bak", kUsers);
    Program program(machine.Options());
    const HWND window = WaitMainWindow(program);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(ContentOf(machine.RingConfig() + L".bak"), std::optional(kUsers))
        << "the backup is not replaced";
    const auto config = ContentOf(machine.RingConfig());
    EXPECT_TRUE(config && config->find(Utf8(machine.WorkingFolder())) != std::string::npos)
        << "the file names this run's tools";
    Close(window);
    EXPECT_EQ(program.WaitExit(), std::optional<DWORD>(0));
    ExpectUsersFileBack(machine);
  }
}

// The close cannot tell what the file is: it leaves it, its backup and the users list for the
// next close, keeps the tools the file may name, and says so.
TEST(SharedMachine, AFileUnreadableAtTheCloseIsLeftForTheNextCloseWhichPutsTheUsersBack) {
  PrepareDriver();
  Machine machine;
  machine.PutRingConfig(kUsers);
  std::string running;  // the file as the program runs with it
  {
    Program program(machine.Options());
    const HWND window = WaitMainWindow(program);
    ASSERT_NE(window, nullptr);
    running = test::ReadBytes(machine.RingConfig());
    ASSERT_NE(running.find(Utf8(machine.WorkingFolder())), std::string::npos) << "the file names this run";
    std::optional<Program> holder;  // a scanner holding the file without sharing
    ASSERT_TRUE(HoldUnshared(holder, machine, machine.RingConfig())) << "the helper holds the file";
    ASSERT_TRUE(HeldUnshared(machine.RingConfig()));
    Close(window);
    const HWND box = WaitDialog(program.Pid(), L"Orvandel");
    ASSERT_NE(box, nullptr) << "the close says it could not finish";
    EXPECT_NE(MessageText(box).find(machine.RingConfig()), std::wstring::npos) << Utf8(MessageText(box));
    EXPECT_NE(MessageText(box).find(L"оставлены"), std::wstring::npos) << Utf8(MessageText(box));
    EXPECT_EQ(ContentOf(machine.RingConfig() + L".bak"), std::optional(kUsers))
        << "an unreadable file is not taken for the user's: the backup stays";
    EXPECT_TRUE(test::Exists(machine.RingConfig() + L".orvandel-users"))
        << "the list stays for the next close";
    EXPECT_TRUE(test::Exists(machine.WorkingFolder() + L"\\license-tools"))
        << "the tools the file names stay";
    PressOk(box);
    EXPECT_EQ(program.WaitExit(), std::optional<DWORD>(0)) << "the close ends normally";
  }  // the helper ends here
  ASSERT_FALSE(HeldUnshared(machine.RingConfig()));
  EXPECT_EQ(ContentOf(machine.RingConfig()), std::optional(running))
      << "the file is as the program ran with it";
  StartAndClose(machine);
  ExpectUsersFileBack(machine);
}

TEST(SharedMachine, FoldersStartUpMadeGoAtTheCloseAndOnesThatWereThereStay) {
  PrepareDriver();
  struct Case {
    const char* what;
    const wchar_t* before;  // below ALLUSERSPROFILE, or nothing
    bool oneCLeft, oneCELeft = false;
  } cases[] = {
      {"neither 1C nor 1C\\1CE was there", nullptr, false},
      {"1C was there, 1C\\1CE was not", L"\\1C", true},
      {"an empty 1C\\1CE was there", L"\\1C\\1CE", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Machine machine;
    if (c.before) test::MakeFolders(machine.allUsers + c.before);
    Program program(machine.Options());
    const HWND window = WaitMainWindow(program);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(test::Exists(machine.RingConfig())) << "the file is installed";
    Close(window);
    EXPECT_EQ(program.WaitExit(), std::optional<DWORD>(0));
    EXPECT_EQ(test::Exists(machine.allUsers + L"\\1C\\1CE"), c.oneCELeft)
        << "the folder made for the file is removed, one that was there stays";
    EXPECT_EQ(test::Exists(machine.allUsers + L"\\1C"), c.oneCLeft) << "1C stays only when it was there";
  }
}

// After a run that was killed, its tools, the file naming them and the list are in place; a
// start that cannot have the lock (anyone may hold it: a stranger delays a start so) changes
// none of them, the working folder included, and the next start and close put it all right.
TEST(SharedMachine, AStartThatCannotHaveTheLockEndsWithAnErrorAndChangesNothing) {
  PrepareDriver();
  Machine machine;
  machine.PutRingConfig(kUsers);
  {
    Program killed(machine.Options());
    ASSERT_NE(WaitMainWindow(killed), nullptr);
  }  // ended by force here
  const auto files = test::FilesUnder(machine.allUsers);
  const auto tools = test::FilesUnder(machine.WorkingFolder());
  ASSERT_NE(ContentOf(machine.RingConfig()), std::optional(kUsers))
      << "the killed run's file names its tools";
  ASSERT_FALSE(tools.empty());
  // A hung instance, or another user, holding the machine lock.
  const HANDLE lock = CreateMutexW(nullptr, TRUE, L"Global\\Orvandel.RingConfig");
  ASSERT_NE(lock, nullptr);
  Program program(machine.Options());
  const HWND box = WaitDialog(program.Pid(), L"Application Error", 60s);
  ASSERT_NE(box, nullptr) << "the start ends with an error box";
  for (const wchar_t* says : {L"блокировку Global\\Orvandel.RingConfig",
                              L"дольше 30 секунд держит другая программа", L"ничего не изменено"})
    EXPECT_NE(MessageText(box).find(says), std::wstring::npos) << Utf8(MessageText(box));
  PressOk(box);
  EXPECT_EQ(program.WaitExit(), std::optional<DWORD>(1));
  ReleaseMutex(lock);
  CloseHandle(lock);
  EXPECT_TRUE(test::FilesUnder(machine.allUsers) == files) << "ring's files as the killed run left them";
  EXPECT_TRUE(test::FilesUnder(machine.WorkingFolder()) == tools) << "and the tools its file names";
  StartAndClose(machine);
  ExpectUsersFileBack(machine);
}

// Another user's move on Windows: wait on the machine lock and, the moment the tools are
// unpacked (7z.dll gone from the working folder), make 1C\1CE, absent till then, a junction to a
// folder of theirs. Here a Unix link, 1-3 ms after that moment. However the two meet, nothing
// goes through it: either the start made 1CE and holds it, and the link cannot be made, or the
// start is refused naming the link. The Unix hand takes longer to answer (0.2-0.35 s here) than the gap
// between the start's read and the making of 1CE lasts, so half the runs are the fault build with that gap
// stretched: there the link lands in it, and only the check on the held folder stops it.
TEST(SharedMachine, A1ceMadeALinkTheMomentTheToolsAreUnpackedGetsNothingThroughIt) {
  PrepareDriver();
  if (!test::UnderWine()) GTEST_SKIP() << "the link is made by the Unix hand";
  std::map<std::string, int> outcomes;
  for (const auto [delay, stretched] :
       {std::pair{1, false}, {2, false}, {3, false}, {1, true}, {2, true}, {3, true}}) {
    SCOPED_TRACE("the link " + std::to_string(delay) + " ms after 7z.dll went" +
                 (stretched ? ", the gap stretched" : ""));
    Machine machine;
    const std::wstring theirs = machine.root / L"Theirs";
    const std::wstring ringFolder = machine.allUsers + L"\\1C\\1CE";
    test::MakeFolders(theirs);
    test::MakeFolders(machine.allUsers + L"\\1C");
    StartOptions options = machine.Options();
    options.arguments = L"/report \"" + machine.AddLicence(L"shop.lic") + L"\"";
    options.outputFile = machine.root / L"output.txt";
    if (stretched) {
      options.exe = test::BuildPath(L"OrvandelFaults.exe");
      options.environment.emplace_back(L"ORVANDEL_TEST_FAULT", L"slow-ring-folders");
    }
    Program program(options);
    bool linked = false;
    ULONGLONG answered = 0;
    for (bool unpacking = false; program.Running();) {
      if (test::Exists(machine.Library())) {
        unpacking = true;
      } else if (unpacking) {
        Sleep(delay);
        const ULONGLONG asked = GetTickCount64();
        // -T: never a link inside a 1CE that is there by now.
        linked = test::RunUnix({L"/bin/ln", L"-sT", test::UnixPath(theirs), test::UnixPath(ringFolder)}) ==
                 std::optional(0);
        answered = GetTickCount64() - asked;
        break;
      }
    }
    const std::optional<DWORD> code = program.WaitExit(60s);
    const std::wstring output = AnsiToWide(test::ReadBytes(options.outputFile));
    EXPECT_TRUE(test::FilesUnder(theirs).empty()) << "nothing written through the link";
    std::printf("the hand answered in %llu ms\n", answered);
    if (stretched) EXPECT_TRUE(linked) << "the link lands in the stretched gap";
    if (linked) {
      EXPECT_EQ(code, std::optional<DWORD>(2)) << "refused: " << Utf8(output);
      EXPECT_NE(output.find(ringFolder + L" — ссылка"), std::wstring::npos) << Utf8(output);
      EXPECT_FALSE(test::Exists(machine.WorkingFolder())) << "the refused start's tools are removed";
      ++outcomes[output.find(L"Папка " + ringFolder) != std::wstring::npos ? "refused on the held folder"
                                                                           : "refused by the first check"];
      test::RunUnix({L"/bin/rm", L"-f", test::UnixPath(ringFolder)});  // the link itself
    } else {
      EXPECT_EQ(code, std::optional<DWORD>(0)) << Utf8(output);
      ++outcomes["1CE made and held first: no link"];
    }
  }
  for (const auto& [outcome, runs] : outcomes) std::printf("%s: %d runs\n", outcome.c_str(), runs);
}

// What a start cannot tell apart it does not touch: the box says why, and everything on the
// machine is as it was, byte for byte.
TEST(SharedMachine, AStartThatCannotTellWhatTheFilesAreEndsWithAnErrorAndChangesNothing) {
  PrepareDriver();
  struct Case {
    const char* what;
    // The files before the start, given the machine of another instance; then what keeps the
    // start from telling them apart until it has ended.
    void (*put)(const Machine& machine, const Machine& other);
    HANDLE (*hold)(const Machine& machine, const Machine& other);
    const wchar_t* said;
    bool wineOpensIt = false;  // Wine lets this user open the claim all the same
  } cases[] = {
      // The configuration may be the user's or ours: neither it nor the backup can be chosen.
      {"a backup beside a configuration held unreadable",
       [](const Machine& machine, const Machine&) {
         machine.PutRingConfig(kUsers);
         test::WriteBytes(machine.RingConfig() + L".bak", "# an older backup\r\n");
       },
       [](const Machine& machine, const Machine&) {
         return CreateFileW(machine.RingConfig().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                            nullptr);
       },
       L"или его копию сейчас нельзя прочитать"},
      // The file names another TEMP whose claim cannot be opened: as another user's would be.
      {"the configuration names an instance whose claim is an object of another kind", NamingOther,
       [](const Machine&, const Machine& other) {
         const HANDLE claim = CreateEventW(nullptr, TRUE, FALSE, ClaimName(other.WorkingFolder()).c_str());
         return claim ? claim : INVALID_HANDLE_VALUE;
       },
       L"использует Orvandel, запущенный другим пользователем"},
      {"the configuration names an instance whose claim nobody may open", NamingOther,
       [](const Machine&, const Machine& other) {
         // Owned by this user, so that only the denied open can make it another user's.
         PSECURITY_DESCRIPTOR descriptor = nullptr;
         ConvertStringSecurityDescriptorToSecurityDescriptorW((L"O:" + CurrentUserSid() + L"D:").c_str(),
                                                              SDDL_REVISION_1, &descriptor, nullptr);
         SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
         const HANDLE claim = CreateMutexW(&attributes, FALSE, ClaimName(other.WorkingFolder()).c_str());
         LocalFree(descriptor);
         return claim ? claim : INVALID_HANDLE_VALUE;
       },
       L"использует Orvandel, запущенный другим пользователем", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Machine machine, other;
    c.put(machine, other);
    const auto before = test::FilesUnder(machine.allUsers);
    const HANDLE obstacle = c.hold(machine, other);
    ASSERT_NE(obstacle, INVALID_HANDLE_VALUE);
    if (c.wineOpensIt && test::UnderWine()) {
      // Wine grants SYNCHRONIZE and READ_CONTROL on a named object whatever its DACL says, so
      // the program's open succeeds and the claim passes for this user's: the object of
      // another kind above is the claim Wine cannot open.
      const HANDLE opened =
          OpenMutexW(SYNCHRONIZE | READ_CONTROL, FALSE, ClaimName(other.WorkingFolder()).c_str());
      EXPECT_NE(opened, nullptr) << "Wine denies the open now: drop the known difference";
      if (opened) CloseHandle(opened);
      CloseHandle(obstacle);
      continue;
    }
    Program program(machine.Options());
    const HWND box = WaitDialog(program.Pid(), L"Application Error", 60s);
    ASSERT_NE(box, nullptr) << "the start ends with an error box";
    EXPECT_NE(MessageText(box).find(c.said), std::wstring::npos) << Utf8(MessageText(box));
    EXPECT_NE(MessageText(box).find(machine.RingConfig()), std::wstring::npos) << "it names the file";
    PressOk(box);
    EXPECT_EQ(program.WaitExit(), std::optional<DWORD>(1));
    CloseHandle(obstacle);
    EXPECT_TRUE(test::FilesUnder(machine.allUsers) == before) << "every file as it was, and no other";
    EXPECT_FALSE(test::Exists(machine.WorkingFolder())) << "nothing was put in place";
  }
}

TEST(SharedMachine, TheEndOfTheSessionDuringADecodeEndsItsToolsSavesNothingAndRestores) {
  PrepareDriver();
  Machine machine;
  machine.PutRingConfig(kUsers);
  const std::wstring shop = machine.AddLicence(L"shop.lic");
  StartOptions options = machine.Options();
  options.arguments = L"\"" + shop + L"\"";
  options.environment.push_back({L"ORVANDEL_STANDIN_DELAY_MS", L"20000"});  // a tool that takes its time
  Running running(options);
  ASSERT_NE(running.window, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return test::Exists(machine.WorkingFolder() + L"\\shop.lic"); }))
      << "the decode runs: its licence copy is in the working folder";
  DWORD_PTR answer = 0;
  SendMessageTimeoutW(running.window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 10000, &answer);
  ASSERT_NE(SendMessageTimeoutW(running.window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, 10000,
                                &answer),
            0u)
      << "the end of the session is answered at once, not after the tool";
  EXPECT_EQ(ContentOf(machine.RingConfig()), std::optional(kUsers)) << "the user's file is back";
  EXPECT_FALSE(test::Exists(machine.WorkingFolder())) << "the tools are gone, the ended one's too";
  Sleep(1500);
  EXPECT_FALSE(test::Exists(machine.licences + L"\\shop_DECODE_INFO.txt"))
      << "the cut-short decode saves nothing";
  running.CloseAndExpectZero();
  EXPECT_FALSE(test::Exists(machine.licences + L"\\shop_DECODE_INFO.txt"));
  ExpectUsersFileBack(machine);
}

TEST(SharedMachine, AStartUpThatFailsAfterDeploymentRestoresTheMachineBeforeTheErrorBox) {
  PrepareDriver();
  Machine machine;
  machine.PutRingConfig(kUsers);
  StartOptions options = machine.Options();
  options.exe = test::BuildPath(L"OrvandelFaults.exe");
  options.environment.emplace_back(L"ORVANDEL_TEST_FAULT", L"main-window");
  Program program(options);
  const HWND box = WaitDialog(program.Pid(), L"Application Error");
  ASSERT_NE(box, nullptr);
  EXPECT_NE(MessageText(box).find(L"The main window could not be made"), std::wstring::npos)
      << Utf8(MessageText(box));
  // What the box is shown over: the work is undone already.
  ExpectUsersFileBack(machine);
  PressOk(box);
  EXPECT_EQ(program.WaitExit(), std::optional<DWORD>(1));
}

// With no configuration at the start, the usual machine without the vendor's tools, 1C\1CE may
// be a folder where anyone creates files. A backup that appears meanwhile is not the user's:
// it is kept aside under a name ring never reads, and said. Wine cannot give a file another
// owner (it keeps no descriptor on this file system and reports this user for every file), so
// a configuration swapped by another owner is covered by the decision's table.
// Set aside under a name of its own even when an earlier set-aside of the same second has the
// name: the second row takes the names of every second the run may end in, as earlier ones.
TEST(SharedMachine, ABackupPlantedDuringARunIsSetAsideNamedAndNeverRestored) {
  PrepareDriver();
  for (const bool earlierInTheSameSecond : {false, true}) {
    SCOPED_TRACE(earlierInTheSameSecond ? "names of earlier set-asides taken" : "the first set-aside");
    Machine machine;
    const std::wstring folder = machine.allUsers + L"\\1C\\1CE";
    test::MakeFolders(folder);  // the vendor's folder, there before
    std::map<std::wstring, std::string> earlier;
    if (earlierInTheSameSecond) {
      SYSTEMTIME now;
      GetLocalTime(&now);
      FILETIME at;
      SystemTimeToFileTime(&now, &at);
      for (int second = 0; second < 180; ++second) {
        ULARGE_INTEGER t{{at.dwLowDateTime, at.dwHighDateTime}};
        t.QuadPart += second * 10000000ull;
        const FILETIME then{t.LowPart, t.HighPart};
        SYSTEMTIME s;
        FileTimeToSystemTime(&then, &s);
        wchar_t stamp[32];
        wsprintfW(stamp, L"%04u%02u%02u-%02u%02u%02u", s.wYear, s.wMonth, s.wDay, s.wHour, s.wMinute,
                  s.wSecond);
        const std::wstring name = std::wstring(L"ring-commands.cfg.orvandel-rejected-") + stamp;
        earlier[name] = "an earlier set-aside, " + Utf8(stamp);
        test::WriteBytes(folder + L"\\" + name, earlier[name]);
      }
    }
    const std::wstring shop = machine.AddLicence(L"shop.lic");
    StartOptions options = machine.Options();
    options.arguments = L"/report \"" + shop + L"\"";
    options.outputFile = machine.root / L"output.txt";
    options.environment.push_back({L"ORVANDEL_STANDIN_DELAY_MS", L"3000"});
    Program program(options);
    ASSERT_TRUE(WaitUntil([&] { return test::Exists(machine.RingConfig()); }, 60s))
        << "the run installs its file";
    const std::wstring backup = machine.RingConfig() + L".bak";
    const std::string planted = "# another user's\r\nlicense:\r\n-   file: C:\\Users\\Public\\x.jar\r\n";
    test::WriteBytes(backup, planted);
    const Ending ending = WaitEnding(program, L"#32770", 60s);
    EXPECT_EQ(ending.code, std::optional<DWORD>(3)) << "the licence is decoded, and the close had to tell";
    EXPECT_FALSE(ending.showedAWindow) << "said on standard error, never in a box";
    EXPECT_FALSE(test::Exists(machine.RingConfig())) << "there was none: there is none";
    EXPECT_FALSE(test::Exists(backup));
    std::vector<std::wstring> aside;
    for (const auto& [name, bytes] : test::FilesUnder(folder)) {
      if (earlier.contains(name)) {
        EXPECT_EQ(bytes, earlier[name]) << "an earlier set-aside is kept as it was";
        continue;
      }
      EXPECT_TRUE(name.starts_with(L"ring-commands.cfg.orvandel-rejected-")) << Utf8(name);
      EXPECT_EQ(bytes, planted) << "the planted file is renamed, never deleted";
      aside.push_back(name);
    }
    ASSERT_EQ(aside.size(), 1u) << "nothing else is left";
    EXPECT_EQ(aside[0].ends_with(L"-2"), earlierInTheSameSecond) << Utf8(aside[0]);
    const std::wstring rejected = folder + L"\\" + aside[0];
    const std::wstring output = AnsiToWide(test::ReadBytes(options.outputFile));
    EXPECT_NE(output.find(backup), std::wstring::npos) << Utf8(output);
    EXPECT_NE(output.find(rejected), std::wstring::npos) << "standard error names the new name";
    EXPECT_FALSE(test::Exists(machine.WorkingFolder()));
  }
}

// The close never has the lock: with its two minutes made three seconds (a setting of the
// fault build alone), it runs into its end, changes nothing and says so; the next start and
// close of the program finish what it left.
TEST(SharedMachine, ACloseThatNeverHasTheLockChangesNothingSaysSoAndTheNextCloseRestores) {
  PrepareDriver();
  Machine machine;
  machine.PutRingConfig(kUsers);
  StartOptions options = machine.Options();
  options.exe = test::BuildPath(L"OrvandelFaults.exe");
  options.environment.emplace_back(L"ORVANDEL_TEST_CLOSE_LOCK_WAIT_MS", L"3000");
  Program program(options);
  const HWND window = WaitMainWindow(program);
  ASSERT_NE(window, nullptr);
  const std::vector<std::wstring> files = {machine.RingConfig(), machine.RingConfig() + L".bak",
                                           machine.RingConfig() + L".orvandel-users"};
  std::vector<std::optional<std::string>> before;
  for (const std::wstring& file : files) before.push_back(ContentOf(file));
  ASSERT_EQ(before[1], std::optional(kUsers)) << "the user's file is the backup while the program runs";
  const HANDLE lock = CreateMutexW(nullptr, TRUE, L"Global\\Orvandel.RingConfig");
  ASSERT_NE(lock, nullptr);
  PostMessageW(window, WM_CLOSE, 0, 0);
  const HWND box = WaitDialog(program.Pid(), L"Orvandelfaults", 60s);
  ASSERT_NE(box, nullptr) << "the close's notice";
  const std::wstring notice = MessageText(box);
  EXPECT_NE(
      notice.find(L"не удалось вернуть в прежнее состояние (другая копия программы дольше двух минут не "
                  L"давала к нему доступа)"),
      std::wstring::npos)
      << Utf8(notice);
  for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(ContentOf(files[i]), before[i]) << Utf8(files[i]);
  PressOk(box);
  EXPECT_EQ(program.WaitExit(), std::optional<DWORD>(0));
  ReleaseMutex(lock);
  CloseHandle(lock);
  StartAndClose(machine);
  ExpectUsersFileBack(machine);
}

// Another instance holds the machine lock when the window closes: the window goes at once, the
// close waits without one, and does its work once the lock is free.
TEST(SharedMachine, ACloseThatFindsTheLockHeldWaitsWithoutAWindowAndThenRestores) {
  PrepareDriver();
  Machine machine;
  machine.PutRingConfig(kUsers);
  Program program(machine.Options());
  const HWND window = WaitMainWindow(program);
  ASSERT_NE(window, nullptr);
  const HANDLE lock = CreateMutexW(nullptr, TRUE, L"Global\\Orvandel.RingConfig");
  ASSERT_NE(lock, nullptr);
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(window) || !IsWindowVisible(window); }))
      << "the window goes while the close waits";
  Sleep(3000);
  EXPECT_FALSE(program.WaitExit(0ms).has_value()) << "the close waits for the lock";
  EXPECT_NE(ContentOf(machine.RingConfig()), std::optional(kUsers)) << "nothing is done without the lock";
  ReleaseMutex(lock);
  CloseHandle(lock);
  EXPECT_EQ(program.WaitExit(), std::optional<DWORD>(0));
  ExpectUsersFileBack(machine);
}
