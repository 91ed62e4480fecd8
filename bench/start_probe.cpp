// Starts a trivial console child again and again on several threads, outside Orvandel, and
// counts the starts that did not give the child's one line: the create call failed, or the
// child ended with another exit code or another output. Shows what Wine itself does to a run
// of a thousand licences (two tool starts each) on a busy machine.
//   start_probe.exe STARTS [THREADS]       start_probe.exe child   (the child: prints "ok")
#include <windows.h>
// After windows.h, whose types it uses.
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Outcome {
  bool created = false;
  DWORD error = 0;  // of the create call
  DWORD exitCode = 0;
  std::string output;
};

Outcome StartChild(const std::wstring& self) {
  Outcome outcome;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return outcome;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  std::wstring line = L"\"" + self + L"\" child";
  PROCESS_INFORMATION created{};
  outcome.created = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                   &startup, &created) != FALSE;
  if (!outcome.created) outcome.error = GetLastError();
  CloseHandle(writeEnd);
  char chunk[256];
  DWORD got = 0;
  while (ReadFile(readEnd, chunk, sizeof chunk, &got, nullptr) && got > 0) outcome.output.append(chunk, got);
  CloseHandle(readEnd);
  if (outcome.created) {
    WaitForSingleObject(created.hProcess, INFINITE);
    GetExitCodeProcess(created.hProcess, &outcome.exitCode);
    CloseHandle(created.hProcess);
    CloseHandle(created.hThread);
  }
  return outcome;
}

// This process's committed memory in MB (Wine gives no private usage; the page-file usage is it).
double CommittedMb() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return counters.PagefileUsage / 1048576.0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 2 && std::wstring(argv[1]) == L"child") {
    std::printf("ok\n");
    return 0;
  }
  if (argc < 2) {
    std::fwprintf(stderr, L"usage: start_probe STARTS [THREADS]\n");
    return 2;
  }
  const int starts = _wtoi(argv[1]);
  const int threads = argc > 2 ? std::max(1, _wtoi(argv[2])) : 4;
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::atomic<int> next{0}, notCreated{0}, wrong{0};
  std::atomic<double> early{0};
  std::mutex printing;
  const DWORD began = GetTickCount();
  std::vector<std::thread> crew;
  for (int t = 0; t < threads; ++t)
    crew.emplace_back([&] {
      for (int i = next++; i < starts; i = next++) {
        const Outcome o = StartChild(self);
        if (i == 20) early = CommittedMb();
        if (o.created && o.exitCode == 0 && o.output.starts_with("ok")) continue;
        (o.created ? wrong : notCreated)++;
        const std::lock_guard lock(printing);
        if (o.created)
          std::printf("start %d: exit code %lu, %zu bytes of output \"%s\"\n", i + 1, o.exitCode,
                      o.output.size(), o.output.c_str());
        else
          std::printf("start %d: not created, error %lu\n", i + 1, o.error);
        std::fflush(stdout);
      }
    });
  for (std::thread& t : crew) t.join();
  std::printf(
      "%d starts on %d threads in %.1f s: %d not created, %d ended otherwise; memory %.1f MB after "
      "20 starts, %.1f MB after all\n",
      starts, threads, (GetTickCount() - began) / 1000.0, notCreated.load(), wrong.load(), early.load(),
      CommittedMb());
  return notCreated + wrong == 0 ? 0 : 1;
}
