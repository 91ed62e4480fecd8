// Times DeployTools (resource writes, extraction, ring configuration) on a payload shaped like
// the vendor's against 7-Zip's own console extractor on the same archive, alternating in one
// run, and reports the medians, their ratio (judged against 7zz less its process start, which
// DeployTools does not pay), the worker count and the peak private memory of deployment. WORKERS forces the
// worker count (default: one per core, within the cap).
//   deploy_bench.exe SCRATCH ARCHIVE 7ZZ_EXE [ROUNDS [WORKERS]]
#include <windows.h>
// After windows.h, whose types it uses.
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "BenchClock.h"
#include "core/Error.h"
#include "system/Deploy.h"
#include "system/Folders.h"
#include "system/Resources.h"

using namespace orv;
using orv::bench::Median;
using orv::bench::Now;

namespace {

// Private memory now, in bytes: Wine reports none as private usage but counts it in the page
// file usage (with no true peak), which Windows keeps equal to the private usage.
size_t PrivateBytes() {
  PROCESS_MEMORY_COUNTERS_EX counters{};
  GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                       sizeof counters);
  return std::max(counters.PrivateUsage, counters.PagefileUsage);
}

size_t PeakPrivateBytes() {
  PROCESS_MEMORY_COUNTERS counters{};
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return counters.PeakPagefileUsage;
}

size_t ImageBytes() {
  const auto* base = reinterpret_cast<const BYTE*>(GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  return reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew)->OptionalHeader.SizeOfImage;
}

// Samples the private memory while deployment runs and keeps the highest figure.
class PeakSampler {
 public:
  PeakSampler()
      : thread_([this] {
          while (!stop_) {
            peak_ = std::max<size_t>(peak_, PrivateBytes());
            Sleep(2);
          }
        }) {}
  ~PeakSampler() {
    stop_ = true;
    thread_.join();
  }
  size_t Peak() const { return std::max<size_t>(peak_, PeakPrivateBytes()); }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<size_t> peak_{0};
  std::thread thread_;
};

HRESULT IgnoreProgress(void*, bool, int64_t) { return S_OK; }

// Processor time of this process in seconds, all threads together.
double ProcessorSeconds() {
  FILETIME created, ended, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
  auto seconds = [](const FILETIME& t) {
    return (static_cast<double>(t.dwHighDateTime) * 4294967296.0 + t.dwLowDateTime) / 1e7;
  };
  return seconds(kernel) + seconds(user);
}

// The wall time of DeployTools; `busy` gets how many cores it kept busy on average (processor
// time over wall time), which shows the workers' overlap even on a machine shared with others.
double TimeDeploy(unsigned workers, double* busy) {
  const BaseLocations at = TakeBaseLocations();
  Deployment deployment;
  const double start = Now(), startProcessor = ProcessorSeconds();
  DeployTools(deployment, at, IgnoreProgress, workers);
  const double seconds = Now() - start;
  *busy = (ProcessorSeconds() - startProcessor) / seconds;
  RemoveTools(deployment);
  return seconds;
}

// Runs a program with its output going nowhere and times it until it has ended.
double TimeProcess(std::wstring commandLine) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE nowhere = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = startup.hStdError = nowhere;
  PROCESS_INFORMATION process{};
  const double start = Now();
  const BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &process);
  CloseHandle(nowhere);
  if (!started) {
    fwprintf(stderr, L"cannot start %ls\n", commandLine.c_str());
    exit(1);
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  const double seconds = Now() - start;
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return seconds;
}

// Our extraction alone, on the same archive file as 7zz: what DeployTools adds is the rest.
double TimeOurExtraction(const std::wstring& library, const std::wstring& archive, const std::wstring& out,
                         unsigned workers) {
  const double start = Now();
  {
    const auto inArchive = CreateInArchive(kZipFormatClassId, library);
    inArchive->OpenFile(archive);
    inArchive->SetWorkers(workers);
    inArchive->ExtractTo(out);
  }
  const double seconds = Now() - start;
  DeleteTree(out);
  return seconds;
}

double TimeSevenZip(const std::wstring& exe, const std::wstring& archive, const std::wstring& out) {
  const double seconds = TimeProcess(L"\"" + exe + L"\" x -y -o\"" + out + L"\" \"" + archive + L"\"");
  DeleteTree(out);
  return seconds;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) {
    fwprintf(stderr, L"usage: deploy_bench SCRATCH ARCHIVE 7ZZ_EXE [ROUNDS [WORKERS]]\n");
    return 2;
  }
  const std::wstring scratch = argv[1], archive = argv[2], sevenZip = argv[3];
  const int rounds = argc > 4 ? _wtoi(argv[4]) : 7;
  const unsigned workers =
      argc > 5 && _wtoi(argv[5]) > 0 ? static_cast<unsigned>(_wtoi(argv[5])) : MachineWorkers();
  for (const wchar_t* sub : {L"\\Temp", L"\\ProgramData", L"\\Current"}) CreateFolders(scratch + sub);
  SetEnvironmentVariableW(L"TEMP", (scratch + L"\\Temp").c_str());
  SetEnvironmentVariableW(L"ALLUSERSPROFILE", (scratch + L"\\ProgramData").c_str());
  SetCurrentDirectoryW((scratch + L"\\Current").c_str());

  const size_t baseline = PrivateBytes();
  const std::wstring library = scratch + L"\\7z.dll";
  std::vector<double> deploy, extract, ours, busy;
  size_t peak = 0;
  try {
    for (int round = 0; round < rounds; ++round) {
      // The order alternates, so that neither side always finds the other's leftovers in the cache.
      if (round % 2) extract.push_back(TimeSevenZip(sevenZip, archive, scratch + L"\\7zz-out"));
      {
        PeakSampler sampler;
        deploy.push_back(TimeDeploy(workers, &busy.emplace_back()));
        peak = std::max(peak, sampler.Peak());
      }
      if (!(round % 2)) extract.push_back(TimeSevenZip(sevenZip, archive, scratch + L"\\7zz-out"));
      if (round == 0) ExtractResource(L"7ZIP", scratch + L"\\", L"7z.dll");
      ours.push_back(TimeOurExtraction(library, archive, scratch + L"\\our-out", workers));
      wprintf(L"round %d: DeployTools %.3f s (%.2f cores busy), 7zz x %.3f s, our extraction alone %.3f s\n",
              round + 1, deploy.back(), busy.back(), extract.back(), ours.back());
    }
  } catch (const Exception& e) {
    fwprintf(stderr, L"deployment failed: %ls\n", e.Message().c_str());
    return 1;
  }
  const double startOnly =
      Median({TimeProcess(L"\"" + sevenZip + L"\" i"), TimeProcess(L"\"" + sevenZip + L"\" i"),
              TimeProcess(L"\"" + sevenZip + L"\" i")});
  // DeployTools runs inside this process, so the fair yardstick is 7zz's extraction without its
  // own process start (under Wine, a good part of its time): that ratio is the one judged.
  const double ratioWhole = Median(deploy) / Median(extract);
  const double extractOnly = Median(extract) - startOnly;
  const double ratio = extractOnly > 0 ? Median(deploy) / extractOnly : 0;
  const double mb = 1024.0 * 1024.0;
  wprintf(L"workers: %u (this machine has %u cores); cores kept busy by DeployTools, median %.2f\n", workers,
          std::thread::hardware_concurrency(), Median(busy));
  wprintf(
      L"median DeployTools %.3f s, median 7zz x %.3f s (of which starting 7zz %.3f s): ratio %.3f to the "
      L"whole "
      L"7zz process\n",
      Median(deploy), Median(extract), startOnly, ratioWhole);
  if (extractOnly > 0)
    wprintf(L"ratio to 7zz x less its start (%.3f s): %.3f (target <= %.2f)\n", extractOnly, ratio,
            workers > 1 ? 0.60 : 1.05);
  else
    wprintf(
        L"ratio to 7zz x less its start: none, its start (%.3f s) took as long as the whole run (target not "
        L"judged)\n",
        startOnly);
  wprintf(
      L"median of our extraction alone, from the archive file (no resource writes, no configuration) %.3f "
      L"s\n",
      Median(ours));
  wprintf(
      L"private memory: %.1f MB at start (image %.1f MB), peak %.1f MB during DeployTools: %.1f MB beyond "
      L"the "
      L"start (target < 40 MB)\n",
      baseline / mb, ImageBytes() / mb, peak / mb, (peak > baseline ? peak - baseline : 0) / mb);
  return 0;
}
