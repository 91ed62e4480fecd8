// A soak of the window: LICENCES valid stand-in licences (distinct PINs) in one folder, given
// to Orvandel.exe on its command line, run on every core. Prints the reports written, every
// licence that failed with its overview line (which carries the cause), the longest wait for
// an answer to WM_NULL, and the window's memory, open handles and threads before the run,
// after its first ten reports, at the peak and after the run.
//   window_soak.exe SCRATCH [LICENCES]
#include <windows.h>
// After windows.h, whose types it uses.
#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "E2eSupport.h"

using namespace orv;
using namespace orv::e2e;
using namespace std::chrono_literals;

namespace {

// Committed (Wine gives no private usage: its page-file usage is that) and resident, in MB;
// the open handles and the threads, which a leak per licence would make grow.
struct Memory {
  double committedMb = 0, workingSetMb = 0;
  DWORD handles = 0, threads = 0;
};

// The system's list of every open handle (Wine answers GetProcessHandleCount with 0).
DWORD HandlesOf(DWORD pid) {
  struct Entry {
    ULONG pid;
    UCHAR type, flags;
    USHORT value;
    PVOID object;
    ACCESS_MASK access;
  };
  struct List {
    ULONG count;
    Entry entries[1];
  };
  using Query = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
  const auto query = reinterpret_cast<Query>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
  if (!query) return 0;
  constexpr ULONG kHandleList = 16;
  constexpr LONG kTooSmall = static_cast<LONG>(0xC0000004);
  std::vector<char> buffer(1 << 20);
  LONG status = 0;
  ULONG got = 0;
  while ((status = query(kHandleList, buffer.data(), static_cast<ULONG>(buffer.size()), &got)) == kTooSmall)
    buffer.resize(buffer.size() * 2);
  if (status != 0) return 0;
  const auto* list = reinterpret_cast<const List*>(buffer.data());
  DWORD count = 0;
  for (ULONG i = 0; i < list->count; ++i)
    if (list->entries[i].pid == pid) ++count;
  return count;
}

DWORD ThreadsOf(DWORD pid) {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  DWORD count = 0;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    if (entry.th32OwnerProcessID == pid) ++count;
  CloseHandle(snapshot);
  return count;
}

Memory MemoryOf(HANDLE process) {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(process, &counters, sizeof counters)) return {};
  const DWORD pid = GetProcessId(process);
  return {counters.PagefileUsage / 1048576.0, counters.WorkingSetSize / 1048576.0, HandlesOf(pid),
          ThreadsOf(pid)};
}

std::wstring Name(int number) {
  wchar_t name[32];
  swprintf(name, 32, L"lic%04d.lic", number);
  return name;
}

void MakeLicences(const std::wstring& folder, int count) {
  test::MakeFolders(folder);
  for (int i = 1; i <= count; ++i)
    test::WriteBytes(folder + L"\\" + Name(i),
                     "orvandel-standin-licence/1\r\npin: " + std::to_string(100000000000000LL + i) +
                         "\r\nnumber: " + std::to_string(8100000000LL + i) + "\r\nOrganisation: Soak\r\n");
}

int CountReports(const std::wstring& folder) {
  WIN32_FIND_DATAW data;
  const HANDLE find = FindFirstFileW((folder + L"\\*_DECODE_INFO.txt").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return 0;
  int count = 0;
  do ++count;
  while (FindNextFileW(find, &data));
  FindClose(find);
  return count;
}

// The longest a WM_NULL sent to the window waited for its answer, probed every 50 ms.
class Probe {
 public:
  explicit Probe(HWND window)
      : thread_([this, window] {
          while (!stop_) {
            const auto sent = std::chrono::steady_clock::now();
            DWORD_PTR answer = 0;
            SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &answer);
            const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - sent);
            longest_ = std::max<long long>(longest_, waited.count());
            std::this_thread::sleep_for(50ms);
          }
        }) {}
  ~Probe() {
    stop_ = true;
    thread_.join();
  }
  long long Longest() const { return longest_; }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<long long> longest_{0};
  std::thread thread_;
};

// Each line of the overview that says a licence was not decoded, or its report not saved.
std::vector<std::wstring> FailedLines(const std::wstring& pane) {
  std::vector<std::wstring> failed;
  const size_t overview = pane.rfind(L"Итог по файлам лицензий");
  for (size_t at = overview; at != std::wstring::npos && at < pane.size();) {
    const size_t end = pane.find(L"\r\n", at);
    const std::wstring line = pane.substr(at, end == std::wstring::npos ? std::wstring::npos : end - at);
    if (line.find(L"не декодирован") != std::wstring::npos || line.find(L"не сохранён") != std::wstring::npos)
      failed.push_back(line);
    at = end == std::wstring::npos ? end : end + 2;
  }
  return failed;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    fwprintf(stderr, L"usage: window_soak SCRATCH [LICENCES]\n");
    return 2;
  }
  const std::wstring scratch = argv[1];
  const int licences = argc > 2 ? std::max(10, _wtoi(argv[2])) : 1000;
  PrepareDriver();
  const std::wstring temp = scratch + L"\\Temp", allUsers = scratch + L"\\ProgramData",
                     current = scratch + L"\\Work", folder = scratch + L"\\Licences";
  for (const auto& made : {temp, allUsers, current}) test::MakeFolders(made);
  MakeLicences(folder, licences);

  StartOptions options;
  options.exe = OrvandelExe();
  options.arguments = L"\"" + folder + L"\"";
  options.currentFolder = current;
  options.environment = {{L"TEMP", temp}, {L"TMP", temp}, {L"ALLUSERSPROFILE", allUsers}};
  options.desktop = kDesktop;
  const auto started = std::chrono::steady_clock::now();
  Program program(options);
  const HWND window = WaitMainWindow(program);
  if (!window) {
    fwprintf(stderr, L"window_soak: no main window\n");
    return 1;
  }
  const Memory before = MemoryOf(program.Handle());
  const HWND pane = MainWindow(window).pane;
  Memory afterTen, peak;
  std::wstring text;
  long long longest = 0;
  {
    const Probe probe(window);
    // The overview is appended in one piece at the end: read the whole pane only once its
    // length has stood still for a while, so the soak itself does not load the window.
    LRESULT lastLength = -1;
    auto stillSince = std::chrono::steady_clock::now();
    for (;;) {
      std::this_thread::sleep_for(250ms);
      const Memory now = MemoryOf(program.Handle());
      peak.committedMb = std::max(peak.committedMb, now.committedMb);
      peak.workingSetMb = std::max(peak.workingSetMb, now.workingSetMb);
      peak.handles = std::max(peak.handles, now.handles);
      peak.threads = std::max(peak.threads, now.threads);
      if (afterTen.committedMb == 0 && CountReports(folder) >= 10) afterTen = now;
      DWORD_PTR length = 0;
      SendMessageTimeoutW(pane, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 20000, &length);
      if (static_cast<LRESULT>(length) != lastLength) {
        lastLength = static_cast<LRESULT>(length);
        stillSince = std::chrono::steady_clock::now();
      } else if (std::chrono::steady_clock::now() - stillSince > 3s) {
        text = Text(pane);
        if (HoldsOverview(text)) break;
        stillSince = std::chrono::steady_clock::now();
      }
      if (!program.Running() || std::chrono::steady_clock::now() - started > 60min) break;
    }
    longest = probe.Longest();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::this_thread::sleep_for(2s);
  const Memory after = MemoryOf(program.Handle());
  const std::vector<std::wstring> failed = FailedLines(text);
  const int reports = CountReports(folder);
  wprintf(L"window soak: %d licences in %.0f s, %d reports written, %zu failed\n", licences, seconds, reports,
          failed.size());
  // UTF-8 bytes: the C runtime's wide output drops what its locale cannot write.
  for (const std::wstring& line : failed) printf("  failed:%s\n", test::Utf8(line).c_str());
  wprintf(L"  longest unanswered WM_NULL: %lld ms\n", longest);
  wprintf(
      L"  memory, committed / working set (MB): before %.1f / %.1f, after 10 reports %.1f / %.1f, "
      L"peak %.1f / %.1f, after %.1f / %.1f; the pane holds %zu characters (%.1f MB)\n",
      before.committedMb, before.workingSetMb, afterTen.committedMb, afterTen.workingSetMb, peak.committedMb,
      peak.workingSetMb, after.committedMb, after.workingSetMb, text.size(), text.size() * 2 / 1048576.0);
  wprintf(
      L"  handles / threads: before %lu / %lu, after 10 reports %lu / %lu, peak %lu / %lu, after %lu / %lu\n",
      before.handles, before.threads, afterTen.handles, afterTen.threads, peak.handles, peak.threads,
      after.handles, after.threads);
  fflush(stdout);
  Close(window);
  const std::optional<DWORD> code = program.WaitExit(60s);
  if (code != std::optional<DWORD>(0)) fwprintf(stderr, L"window_soak: Orvandel did not end with 0\n");
  return reports == licences && failed.empty() && code == std::optional<DWORD>(0) ? 0 : 1;
}
