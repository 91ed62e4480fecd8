// Whatever happens to the program, the machine is left as it was: files that are not ours,
// the ring configuration file that every instance on the machine shares, instances in other
// logon sessions, the end of the session, failed start-ups and kills at any moment.
#include <gtest/gtest.h>

#include <cctype>
#include <iostream>
#include <map>
#include <optional>

#include "E2eSupport.h"
#include "system/FolderEntries.h"
#include "system/Win32Error.h"

using namespace orv;
using namespace orv::e2e;
using test::FilesUnder;
using test::Utf8;

namespace {

const std::string kUsers = "# the user's own\r\nlicense:\r\n-   file: C:\\elsewhere\\x.jar\r\n";
const std::string kOlder = "# an older backup\r\n";

std::optional<std::string> ContentOf(const std::wstring& path) {
  return test::Exists(path) ? std::optional(test::ReadBytes(path)) : std::nullopt;
}

// The ring configuration file before a start: none, the user's, the user's with an older backup
// beside it (left by a run that never closed).
struct Before {
  const char* what;
  bool config, olderBackup;
};
const Before kBefore[] = {{"no configuration file", false, false},
                          {"the user's file", true, false},
                          {"the user's file and an older backup", true, true}};

void Prepare(const Machine& machine, const Before& before) {
  test::MakeFolders(machine.allUsers + L"\\1C\\1CE");
  if (before.config) test::WriteBytes(machine.RingConfig(), kUsers);
  if (before.olderBackup) test::WriteBytes(machine.RingConfig() + L".bak", kOlder);
}

// The configuration being written, under a name of the writing process's own.
bool HasFresh(const Machine& machine) {
  return !FindEntries(machine.RingConfig() + L"*.orvandel-*.tmp").entries.empty() ||
         !FindEntries(machine.RingConfig() + L".orvandel-new*").entries.empty();
}

// As it was: the user's file (which supersedes an older backup) or none, and nothing of ours.
void ExpectAsItWas(const Machine& machine, const Before& before) {
  EXPECT_EQ(ContentOf(machine.RingConfig()), before.config ? std::optional(kUsers) : std::nullopt)
      << "the configuration file is what it was before, or absent";
  for (const wchar_t* ours : {L".bak", L".orvandel-users"})
    EXPECT_FALSE(test::Exists(machine.RingConfig() + ours)) << Utf8(ours) << " is gone";
  EXPECT_FALSE(HasFresh(machine)) << "no configuration is left half written";
  EXPECT_FALSE(test::Exists(machine.WorkingFolder())) << "no working folder is left";
}

// Another logon session does not see the single-instance mutex: its handle in the running
// program is closed from here, so that the next start runs beside it as it would there.
bool HideFromOtherSessions(const Program& program) {
  using NtQueryObject = LONG(NTAPI*)(HANDLE, int, void*, ULONG, ULONG*);
  const auto query = reinterpret_cast<NtQueryObject>(
      reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryObject")));
  const HANDLE process = OpenProcess(PROCESS_DUP_HANDLE, FALSE, program.Pid());
  bool closed = false;
  for (ULONG_PTR value = 4; query && process && !closed && value < 0x10000; value += 4) {
    HANDLE copy = nullptr;
    if (!DuplicateHandle(process, reinterpret_cast<HANDLE>(value), GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
      continue;
    struct {
      USHORT length, maximum;
      const wchar_t* buffer;
      wchar_t room[512];
    } name{};
    ULONG size = 0;
    const bool proj = query(copy, 1, &name, sizeof name, &size) >= 0 && name.buffer &&
                      std::wstring(name.buffer, name.length / 2).ends_with(L"\\Proj");
    CloseHandle(copy);
    // Taken over from it and closed here: the name goes with the last handle.
    HANDLE taken = nullptr;
    if (proj && DuplicateHandle(process, reinterpret_cast<HANDLE>(value), GetCurrentProcess(), &taken, 0,
                                FALSE, DUPLICATE_CLOSE_SOURCE | DUPLICATE_SAME_ACCESS))
      closed = CloseHandle(taken);
  }
  if (process) CloseHandle(process);
  return closed;
}

void Kill(const Program& program) {
  const HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, program.Pid());
  TerminateProcess(process, 9);
  WaitForSingleObject(process, 10000);
  CloseHandle(process);
}

// One instance on a machine of its own (its TEMP), sharing ALLUSERSPROFILE with `shared`.
struct Instance {
  Instance(const Machine& shared, const Machine& own) : machine(own), options(own.Options()) {
    options.environment[2].second = shared.allUsers;
  }
  bool Start() {
    program.emplace(options);
    window = WaitMainWindow(*program);
    return window && HideFromOtherSessions(*program);
  }
  void CloseIt() {
    Close(window);
    EXPECT_EQ(program->WaitExit(), std::optional<DWORD>(0));
    program.reset();
  }
  bool Running() const { return program.has_value(); }
  std::wstring LicenseTools() const { return machine.WorkingFolder() + L"\\license-tools\\"; }

  const Machine& machine;
  StartOptions options;
  std::optional<Program> program;
  HWND window = nullptr;
};

}  // namespace

TEST(TheMachine, NeitherTheCurrentDirectoryNorItsFilesAreTouched) {
  PrepareDriver();
  Machine machine;
  const std::wstring theirs = machine.current + L"\\7z.dll";
  test::WriteBytes(theirs, "someone else's library");
  Program program(machine.Options());
  const HWND window = WaitMainWindow(program);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(test::ReadBytes(theirs), "someone else's library");
  Close(window);
  EXPECT_EQ(program.WaitExit(), std::optional<DWORD>(0));
  EXPECT_EQ(test::ReadBytes(theirs), "someone else's library") << "not deleted at close";
  EXPECT_EQ(FilesUnder(machine.current).size(), 1u) << "nothing else appears there";
}

TEST(TheMachine, RelativeLocationsStayWhereTheyWereAfterTheOpenDialogMovesTheCurrentDirectory) {
  PrepareDriver();
  Machine machine;
  const std::wstring shop = machine.AddLicence(L"shop.lic");
  machine.PutRingConfig(kUsers);
  StartOptions options = machine.Options();
  options.currentFolder = machine.root.Path();
  options.environment = {{L"TEMP", L"Temp"}, {L"TMP", L"Temp"}, {L"ALLUSERSPROFILE", L"ProgramData"}};
  Program program(options);
  const HWND window = WaitMainWindow(program);
  ASSERT_NE(window, nullptr);
  const MainWindow main(window);
  EXPECT_TRUE(test::Exists(machine.WorkingFolder() + L"\\java\\bin\\java.exe"))
      << "TEMP taken from the current directory";
  Click(main.open);
  const HWND dialog = WaitDialog(program.Pid());
  ASSERT_NE(dialog, nullptr);
  ConfirmFileDialog(dialog, shop);  // the dialog moves the current directory to the licences
  ASSERT_TRUE(WaitUntil([&] { return Enabled(main.decode); }));
  Click(main.decode);
  const std::wstring report =
      WaitPane(main, [](const std::wstring& t) { return !t.empty() && t != Legend(); });
  EXPECT_NE(report.find(L"8100123456"), std::wstring::npos)
      << "the tools run in the folders taken at start-up: " << Utf8(report);
  Close(window);
  EXPECT_EQ(program.WaitExit(), std::optional<DWORD>(0));
  ExpectAsItWas(machine, kBefore[1]);
  EXPECT_FALSE(test::Exists(machine.licences + L"\\Temp")) << "nothing is looked for beside the licence";
}

TEST(TheMachine, TheEndOfTheSessionRemovesTheToolsOnce) {
  PrepareDriver();
  struct Case {
    const char* what;
    BOOL ending;
  } cases[] = {{"the session ends", TRUE}, {"the end of the session is cancelled", FALSE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Machine machine;
    Prepare(machine, kBefore[1]);
    Program program(machine.Options());
    const HWND window = WaitMainWindow(program);
    ASSERT_NE(window, nullptr);
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 10000, &answer);
    EXPECT_TRUE(answer) << "the session may end";
    SendMessageTimeoutW(window, WM_ENDSESSION, c.ending, ENDSESSION_LOGOFF, SMTO_NORMAL, 10000, &answer);
    if (c.ending) {
      ExpectAsItWas(machine, kBefore[1]);
      // Had the clean-up run again at the close, this would go.
      test::MakeFolders(machine.WorkingFolder());
      test::WriteBytes(machine.WorkingFolder() + L"\\marker", "x");
    } else {
      EXPECT_TRUE(test::Exists(machine.WorkingFolder() + L"\\java\\bin\\java.exe"))
          << "the tools stay while it runs";
    }
    Close(window);
    EXPECT_EQ(program.WaitExit(), std::optional<DWORD>(0));
    if (c.ending) {
      EXPECT_TRUE(test::Exists(machine.WorkingFolder() + L"\\marker")) << "the clean-up runs once";
      test::RemoveTree(machine.WorkingFolder());
    }
    ExpectAsItWas(machine, kBefore[1]);
  }
}

TEST(TheMachine, InstancesInOtherLogonSessionsShareTheConfigurationInEveryOrder) {
  PrepareDriver();
  // Upper case starts that instance, lower case closes it.
  const char* orders[] = {"ABab", "ABba", "BAab", "BAba", "AaBb", "BbAa"};
  for (const Before& before : kBefore) {
    for (const char* order : orders) {
      SCOPED_TRACE(std::string(before.what) + ", " + order);
      Machine a, b;
      Prepare(a, before);
      Instance instances[] = {{a, a}, {a, b}};
      for (const char* step = order; *step; ++step) {
        Instance& one = instances[std::tolower(*step) - 'a'];
        if (std::isupper(*step))
          ASSERT_TRUE(one.Start()) << "starts beside the other";
        else
          one.CloseIt();
        const auto config = ContentOf(a.RingConfig());
        bool namesARunningOne = false;
        for (const Instance& running : instances)
          if (running.Running() && config && config->find(Utf8(running.LicenseTools())) != std::string::npos)
            namesARunningOne = test::Exists(running.LicenseTools());
        const bool anyRunning = instances[0].Running() || instances[1].Running();
        EXPECT_TRUE(namesARunningOne || !anyRunning)
            << "after " << *step
            << ": while any runs, the file names an existing working folder of a running one";
      }
      ExpectAsItWas(a, before);
      EXPECT_FALSE(test::Exists(b.WorkingFolder()));
    }
  }
}

// On a machine without 1C, A makes 1C\1CE; B, started meanwhile, finds them there. A's close
// leaves them to B, whose file is in them; B's close, the last, removes them as A would have.
TEST(TheMachine, FoldersOneInstanceMadeGoWithTheLastCloseOfAnother) {
  PrepareDriver();
  Machine a, b;
  Instance instances[] = {{a, a}, {a, b}};
  ASSERT_FALSE(test::Exists(a.allUsers + L"\\1C"));
  ASSERT_TRUE(instances[0].Start());
  ASSERT_TRUE(test::Exists(a.allUsers + L"\\1C\\1CE")) << "A makes the folders for the file";
  ASSERT_TRUE(instances[1].Start());
  instances[0].CloseIt();
  const auto config = ContentOf(a.RingConfig());
  EXPECT_TRUE(config && config->find(Utf8(instances[1].LicenseTools())) != std::string::npos)
      << "after A's close the file names B's tools";
  instances[1].CloseIt();
  EXPECT_FALSE(test::Exists(a.allUsers + L"\\1C")) << "the folders A made go with B's close";
  ExpectAsItWas(a, kBefore[0]);
  EXPECT_FALSE(test::Exists(b.WorkingFolder()));
}

// A runs another build, of a version that listed only its folder: B's close writes A's own file
// back, with A's jar, not B's.
TEST(TheMachine, AClosePutsBackTheFileOfAnotherBuildsInstanceAsThatInstanceWroteIt) {
  PrepareDriver();
  Machine a, b;
  Prepare(a, kBefore[1]);
  Instance instances[] = {{a, a}, {a, b}};
  ASSERT_TRUE(instances[0].Start());
  const std::string othersFile =
      "# ring-commands.cfg\r\n\r\nlicense:\r\n-   file: " + Utf8(instances[0].LicenseTools()) +
      "com._1c.license.activator.ring-0.14.1-2.jar\r\n    arch: x86\r\n"
      "    version: 0.14.1\r\n";
  test::WriteBytes(a.RingConfig(), othersFile);
  // The users list as that version writes it: the folders made, then the folders listed.
  const std::wstring list = a.RingConfig() + L".orvandel-users";
  const std::string listed = test::ReadBytes(list);
  std::wstring text(reinterpret_cast<const wchar_t*>(listed.data() + 2), (listed.size() - 2) / 2);
  std::wstring earlier;
  for (size_t from = 0, end; from < text.size(); from = end + 2) {
    end = std::min(text.find(L"\r\n", from), text.size());
    const std::wstring line = text.substr(from, end - from);
    if (!line.starts_with(L"<ring>") && !line.starts_with(L"<backup>")) earlier += line + L"\r\n";
  }
  test::WriteBytes(list, "\xFF\xFE" + std::string(reinterpret_cast<const char*>(earlier.data()),
                                                  earlier.size() * sizeof(wchar_t)));
  ASSERT_TRUE(instances[1].Start());
  EXPECT_NE(ContentOf(a.RingConfig()), std::optional(othersFile)) << "B's file while B runs";
  instances[1].CloseIt();
  EXPECT_EQ(ContentOf(a.RingConfig()), std::optional(othersFile)) << "A's own file, byte for byte";
  instances[0].CloseIt();
  ExpectAsItWas(a, kBefore[1]);
  EXPECT_FALSE(test::Exists(b.WorkingFolder()));
}

TEST(TheMachine, AWorkingFolderLeftBehindIsEmptiedAndOneInUseIsLeftAlone) {
  PrepareDriver();
  Machine machine;
  test::MakeFolders(machine.WorkingFolder() + L"\\java\\bin");
  test::WriteBytes(machine.WorkingFolder() + L"\\old.lic", "a licence copy left by a kill");
  test::WriteBytes(machine.WorkingFolder() + L"\\java\\bin\\stale.txt", "stale");
  Program first(machine.Options());
  const HWND window = WaitMainWindow(first);
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(test::Exists(machine.WorkingFolder() + L"\\old.lic")) << "emptied before the extraction";
  EXPECT_FALSE(test::Exists(machine.WorkingFolder() + L"\\java\\bin\\stale.txt"));
  const auto config = ContentOf(machine.RingConfig());
  const auto tools = FilesUnder(machine.WorkingFolder());

  // The same user in another logon session, with the same TEMP.
  ASSERT_TRUE(HideFromOtherSessions(first));
  Program second(machine.Options());
  const HWND box = WaitDialog(second.Pid(), L"Application Error");
  ASSERT_NE(box, nullptr);
  EXPECT_NE(MessageText(box).find(L"EInUseError"), std::wstring::npos);
  EXPECT_NE(MessageText(box).find(L"Рабочий каталог " + machine.WorkingFolder() + L" занят"),
            std::wstring::npos)
      << Utf8(MessageText(box));
  PressOk(box);
  EXPECT_EQ(second.WaitExit(), std::optional<DWORD>(1));
  EXPECT_TRUE(FilesUnder(machine.WorkingFolder()) == tools) << "the first one's folder is left alone";
  EXPECT_EQ(ContentOf(machine.RingConfig()), config);
  Close(window);
  EXPECT_EQ(first.WaitExit(), std::optional<DWORD>(0));
  ExpectAsItWas(machine, kBefore[0]);
}

// In a shared TEMP, another user's DLL where the runtime looks first, held open so that it cannot
// be deleted: it never sits beside the unpacked runtime. The old folder goes aside, renamed, the
// tools go into one made anew, and a later start deletes what was set aside once it can.
TEST(TheMachine, AFileLeftInTheWorkingFolderThatCannotGoNeverSitsBesideTheTools) {
  PrepareDriver();
  Machine machine;
  const std::wstring bin = L"\\java\\bin";
  test::MakeFolders(machine.WorkingFolder() + bin);
  test::WriteBytes(machine.WorkingFolder() + bin + L"\\version.dll", "not the runtime's");
  StartOptions hold;
  hold.exe = test::HelperExe(L"hold_file");
  hold.arguments = L"\"" + machine.WorkingFolder() + bin + L"\\version.dll\" 120000";
  hold.outputFile = machine.root / L"hold.txt";
  std::optional<Program> holder(std::in_place, hold);
  ASSERT_TRUE(
      WaitUntil([&] { return test::ReadBytes(hold.outputFile) == "held\n"; }, std::chrono::minutes(2)))
      << "the helper holds the file";
  std::wstring aside;
  {
    Running running(machine);
    ASSERT_NE(running.window, nullptr);
    EXPECT_TRUE(test::Exists(machine.WorkingFolder() + bin + L"\\java.exe"));
    EXPECT_FALSE(test::Exists(machine.WorkingFolder() + bin + L"\\version.dll")) << "not beside java.exe";
    const auto set = FindEntries(machine.WorkingFolder() + L".orvandel-old-*").entries;
    ASSERT_EQ(set.size(), 1u) << "the old folder is set aside";
    aside = machine.temp + L"\\" + set[0].name;
    running.CloseAndExpectZero();
  }
  EXPECT_TRUE(test::Exists(aside)) << "the close leaves what is set aside";
  holder.reset();
  EXPECT_EQ(test::ReadBytes(aside + bin + L"\\version.dll"), "not the runtime's") << "kept whole";
  {
    Running again(machine);
    ASSERT_NE(again.window, nullptr);
    again.CloseAndExpectZero();
  }
  EXPECT_FALSE(test::Exists(aside)) << "the next start deletes it, once nothing holds it";
  ExpectAsItWas(machine, kBefore[0]);
}

TEST(TheMachine, AFailedStartUpUndoesWhatItDidBeforeTheErrorBox) {
  PrepareDriver();
  struct Case {
    const char* what;
    const wchar_t* blocked;  // below the machine's root; held open unshared
    bool folder;             // a folder in the way instead
  } cases[] = {
      // A leftover library held by another program no longer fails the start: it goes aside with
      // the old working folder (AFileLeftInTheWorkingFolderThatCannotGoNeverSitsBesideTheTools).
      {"the configuration cannot be written once the user's is set aside",
       L"ProgramData\\1C\\1CE\\ring-commands.cfg.orvandel-users", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Machine machine;
    Prepare(machine, kBefore[2]);
    const std::wstring blocked = machine.root / c.blocked;
    test::MakeFolders(c.folder ? blocked : blocked.substr(0, blocked.rfind(L'\\')));
    const HANDLE held =
        c.folder ? INVALID_HANDLE_VALUE
                 : CreateFileW(blocked.c_str(), GENERIC_READ, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    Program program(machine.Options());
    if (c.folder) {
      // The clean-up cannot delete what stands where the users list goes: it says so, naming it.
      const HWND notice = WaitDialog(program.Pid(), L"Orvandel");
      ASSERT_NE(notice, nullptr) << "the close's notice";
      EXPECT_NE(MessageText(notice).find(blocked), std::wstring::npos) << Utf8(MessageText(notice));
      PressOk(notice);
    }
    const HWND box = WaitDialog(program.Pid(), L"Application Error");
    ASSERT_NE(box, nullptr);
    // What the box is shown over: the work is undone already.
    EXPECT_EQ(ContentOf(machine.RingConfig()), kUsers) << "the user's file is back";
    EXPECT_FALSE(test::Exists(machine.WorkingFolder() + L"\\java")) << "what was extracted is removed";
    PressOk(box);
    EXPECT_EQ(program.WaitExit(), std::optional<DWORD>(1));
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    test::RemoveTree(blocked);
    if (!c.folder) test::RemoveTree(machine.WorkingFolder());  // the held file's folder
    ExpectAsItWas(machine, kBefore[2]);
  }
}

namespace {

// How a kill is brought to its moment: polled from here (the kill is asserted to come at
// that moment: the state holds and the main window is not up yet), held there by the test as
// the program's debugger (at the debug event `heldAt`), or polled for a moment too short to be
// sure of ("best effort").
enum class Reach { Polled, Held, BestEffort };

// A moment of the program's life, seen on disk (or on screen) from here.
struct Moment {
  const char* what;
  bool (*reached)(const Machine& machine, DWORD pid);
  Reach reach = Reach::Polled;
  bool (*heldAt)(const Program& program, const DEBUG_EVENT& event) = nullptr;
};

bool Has(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
// Polled while the program runs, which may be renaming the file over: a read that fails is "not yet".
bool ConfigIsOurs(const Machine& m) {
  const auto config = test::TryReadBytes(m.RingConfig());
  return config && config->find("tmp-1voro\\license-tools") != std::string::npos;
}

const Moment kMoments[] = {
    // Held at its first event: polled, a busy machine once let it run to its main window first.
    {"at once", [](const Machine&, DWORD) { return true; }, Reach::Held,
     [](const Program&, const DEBUG_EVENT& e) { return e.dwDebugEventCode == CREATE_PROCESS_DEBUG_EVENT; }},
    {"the splash is up",
     [](const Machine&, DWORD pid) { return !TopWindows(pid, L"TfSplashScreen").empty(); }},
    {"the working folder is made", [](const Machine& m, DWORD) { return Has(m.WorkingFolder()); }},
    // Held where 7-Zip's library is loaded from it.
    {"the library is written", [](const Machine& m, DWORD) { return Has(m.WorkingFolder() + L"\\7z.dll"); },
     Reach::Held,
     [](const Program& p, const DEBUG_EVENT& e) {
       return _wcsicmp(p.LoadedLibrary(e).c_str(), L"7z.dll") == 0;
     }},
    {"the extraction is under way",
     [](const Machine& m, DWORD) { return Has(m.WorkingFolder() + L"\\java"); }},
    // Listed just before the configuration is written: seen from here, the kill always came after.
    {"the instance is listed (best effort)",
     [](const Machine& m, DWORD) { return Has(m.RingConfig() + L".orvandel-users"); }, Reach::BestEffort},
    {"the new configuration is being written (best effort)",
     [](const Machine& m, DWORD) { return HasFresh(m); }, Reach::BestEffort},
    // Written just before the main window is made, which ends the polling: a kill seen from
    // here may come after the window is up.
    {"the configuration is ours (best effort)", [](const Machine& m, DWORD) { return ConfigIsOurs(m); },
     Reach::BestEffort},
    {"the main window is up", [](const Machine&, DWORD pid) { return !TopWindows(pid, L"TfMain").empty(); }},
};

std::string Seen(const Machine& m) {
  const auto config = ContentOf(m.RingConfig()), backup = ContentOf(m.RingConfig() + L".bak");
  auto kind = [](const std::optional<std::string>& c) -> std::string {
    if (!c) return "absent";
    if (*c == kUsers) return "user's";
    if (*c == kOlder) return "older";
    return c->find("tmp-1voro") != std::string::npos ? "ours"
                                                     : "other(" + std::to_string(c->size()) + " bytes)";
  };
  return "cfg " + kind(config) + ", bak " + kind(backup) + ", users list " +
         (Has(m.RingConfig() + L".orvandel-users") ? "yes" : "no") + ", working folder " +
         (Has(m.WorkingFolder()) ? (Has(m.WorkingFolder() + L"\\java\\bin\\java.exe") ? "full" : "partial")
                                 : "none");
}

// Kills a start at each moment, then starts and closes normally: the machine is as it was.
void KillAtEveryMoment(const Before& before) {
  PrepareDriver();
  int exact = 0;
  for (const Moment& moment : kMoments) {
    SCOPED_TRACE(moment.what);
    Machine machine;
    Prepare(machine, before);
    bool hit = false;  // whether the kill came at that moment, not after it
    {
      StartOptions options = machine.Options();
      options.debugged = moment.reach == Reach::Held;
      Program killed(options);
      const auto mainUp = [&] { return !TopWindows(killed.Pid(), L"TfMain").empty(); };
      if (moment.reach == Reach::Held) {
        killed.RunUntil([&](const DEBUG_EVENT& e) { return moment.heldAt(killed, e); });
      } else {
        WaitUntil([&] { return moment.reached(machine, killed.Pid()) || mainUp(); }, 20s);
      }
      const bool lastMoment = &moment == std::end(kMoments) - 1;  // the main window itself
      hit = moment.reached(machine, killed.Pid()) && (lastMoment || !mainUp());
      if (moment.reach == Reach::Held) {
        TerminateProcess(killed.Handle(), 9);
        killed.RunUntil([](const DEBUG_EVENT&) { return false; }, 10s);  // up to its exit event
        killed.WaitExit(10s);
      } else {
        Kill(killed);
      }
    }
    exact += hit;
    if (moment.reach != Reach::BestEffort) {
      EXPECT_TRUE(hit) << "the kill comes at that moment: " << Seen(machine);
    }
    std::cout << "[kill] " << before.what << " | " << moment.what << (hit ? "" : " (missed: killed later)")
              << " | after the kill: " << Seen(machine) << "\n";
    Program next(machine.Options());
    const HWND window = WaitMainWindow(next);
    ASSERT_NE(window, nullptr) << "the next start runs";
    Close(window);
    EXPECT_EQ(next.WaitExit(), std::optional<DWORD>(0));
    ExpectAsItWas(machine, before);
  }
  std::cout << "[kill] " << before.what << ": " << exact << " of " << std::size(kMoments)
            << " moments hit exactly\n";
}

}  // namespace

TEST(KilledAtAnyMoment, WithNoConfigurationFileTheMachineRecovers) { KillAtEveryMoment(kBefore[0]); }
TEST(KilledAtAnyMoment, WithTheUsersFileTheMachineRecovers) { KillAtEveryMoment(kBefore[1]); }
TEST(KilledAtAnyMoment, WithTheUsersFileAndAnOlderBackupTheMachineRecovers) { KillAtEveryMoment(kBefore[2]); }
