// Writing a file beside and renaming it into place: what a failure leaves, what is planted
// under the name beside, and the leftovers of killed runs.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "Wine.h"
#include "core/Error.h"
#include "system/FolderEntries.h"
#include "system/Handle.h"
#include "system/Win32Error.h"
#include "system/WriteBeside.h"

using namespace orv;
using namespace orv::test;

namespace {

// A process that has ended; its id is not given to another while the handle is held.
Handle EndedProcess() {
  // CreateProcessW may write into its command line, so it gets a buffer of our own; the quotes
  // keep a path with spaces in one piece.
  std::wstring line = L"\"" + HelperExe(L"argv_echo") + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to return
  // one.
  EXPECT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                             nullptr, &startup, &process));
  // The thread's handle is not needed; the process handle stays open and passes to the returned
  // Handle.
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, 30000);
  return Handle(process.hProcess);
}

}  // namespace

TEST(WriteBeside, ANamePlantedBesideIsNeitherOpenedNorDeleted) {
  ScratchFolder folder(L"beside-planted");
  const std::wstring path = folder / L"table.csv";
  WriteBytes(path, "earlier");
  // Takes the very name the write is about to use, so the write meets a file it did not create.
  WriteBytes(BesideName(path), "planted");
  try {
    WriteFileBeside(path, "new");
    ADD_FAILURE() << "a name taken beside is no place to write";
  } catch (const EFCreateError& e) {
    // rfind with position 0 tests the beginning alone; the reason that follows the path is left
    // open.
    EXPECT_EQ(Utf8(e.Message()).rfind("Cannot create file \"" + Utf8(path) + "\". ", 0), 0u)
        << "the target's own path: " << Utf8(e.Message());
  }
  EXPECT_EQ(ReadBytes(path), "earlier");
  EXPECT_EQ(ReadBytes(BesideName(path)), "planted") << "what is planted is not written through";
}

TEST(WriteBeside, LeftoversOfEndedRunsGoAtTheNextWriteIntoTheFolder) {
  ScratchFolder folder(L"beside-leftovers");
  // Held to the end of the test: if the id went to a new process, the leftovers would look like
  // those of a running one.
  const Handle ended = EndedProcess();
  const std::wstring endedId = std::to_wstring(GetProcessId(ended.Get()));
  const std::wstring alive = std::to_wstring(GetCurrentProcessId());
  // A leftover goes only if the name ends in .orvandel-, a process id and .tmp, and that process
  // has ended. The last three cases each break the shape of the name, and the running process's
  // file has the right shape but a live id.
  struct Case {
    const char* label;
    std::wstring name;
    bool stays;
  } cases[] = {
      {"an ended run's report", L"shop_DECODE_INFO.txt.orvandel-" + endedId + L".tmp", false},
      {"an ended run's table", L"t.csv.orvandel-" + endedId + L".tmp", false},
      {"a running process's", L"a.txt.orvandel-" + alive + L".tmp", true},
      {"not a number", L"a.txt.orvandel-12x.tmp", true},
      {"no number", L"a.txt.orvandel-.tmp", true},
      {"another ending", L"a.txt.orvandel-" + endedId + L".tmp.bak", true},
  };
  for (const Case& c : cases) WriteBytes(folder / c.name, "left");
  // The name has the full shape with an ended id, so only its being a folder can spare it.
  MakeFolders(folder / (L"d.orvandel-" + endedId + L".tmp"));

  // None of the leftovers belongs to report.txt, which shows that the clearing covers the whole
  // folder and not just the target's own name.
  WriteFileBeside(folder / L"report.txt", "new");
  EXPECT_EQ(ReadBytes(folder / L"report.txt"), "new");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Exists(folder / c.name), c.stays);
  }
  EXPECT_TRUE(Exists(folder / (L"d.orvandel-" + endedId + L".tmp"))) << "a folder is nobody's leftover";
  EXPECT_FALSE(Exists(BesideName(folder / L"report.txt"))) << "nothing of this write is left beside";
}

// A real full disk: a file system of 64 KiB mounted from the Unix side, which only root may do.
TEST(WriteBeside, AFullDiskNamesTheFileAndTheSystemsReason) {
  ScratchFolder folder(L"beside-full");
  const std::wstring unix = UnixPath(folder.Path());
  // The tiny file system is mounted over the scratch folder itself, so the Windows path used below
  // leads into it.
  if (RunUnix({L"/bin/mount", L"-t", L"tmpfs", L"-o", L"size=64k", L"tmpfs", unix}) != 0)
    GTEST_SKIP() << "no tiny file system to be had here (mounting one needs root)";
  // Declared after the folder and so destroyed before it: the mount is gone by the time the
  // scratch folder is cleaned up, also when a check throws.
  struct Unmount {
    std::wstring at;
    ~Unmount() { RunUnix({L"/bin/umount", at}); }
  } unmount{unix};
  const std::wstring path = folder / L"table.csv";
  try {
    // 1 << 20 is 1,048,576 bytes, sixteen times the 65,536 the mount can hold, so the write has to
    // fail however the space is divided.
    WriteFileBeside(path, std::string(1 << 20, 'x'));
    ADD_FAILURE() << "a megabyte does not fit into 64 KiB";
  } catch (const EWriteError& e) {
    EXPECT_EQ(Utf8(e.Message()),
              "Cannot write file \"" + Utf8(path) + "\". " + Utf8(SystemErrorMessage(ERROR_DISK_FULL)))
        << "the file and the system's reason, not a bare \"Stream write error\"";
  }
  // Looked at while still mounted, so the listing shows the full disk's own content: neither the
  // target nor the partly written file may remain.
  EXPECT_TRUE(FindEntries(folder / L"*").entries.empty()) << "nothing is left beside";
}
