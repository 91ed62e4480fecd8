// Times a run of several licences over the stand-in tools on one worker and on every core
// (one per core, 1 to 4), alternating in one run, and reports both medians and their ratio.
// Each ring command first burns BURN_MS of processor time, as a Java start does.
//   batch_bench.exe SCRATCH [ROUNDS [LICENCES [BURN_MS]]]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "BenchClock.h"
#include "TestHost.h"
#include "TestSupport.h"
#include "actions/LicenceRun.h"
#include "core/Paths.h"
#include "system/AnsiPaths.h"
#include "system/Deploy.h"
#include "system/Environment.h"

using namespace orv;
using orv::bench::Median;
using orv::bench::Now;

namespace {

std::vector<LicenceItem> MakeLicences(const std::wstring& folder, int count) {
  test::MakeFolders(folder);
  std::vector<LicenceItem> items;
  for (int i = 1; i <= count; ++i) {
    const std::wstring path = folder + L"\\" + std::to_wstring(i) + L".lic";
    test::WriteBytes(path, "orvandel-standin-licence/1\r\npin: " + std::to_string(100000000 + i) +
                               "\r\nnumber: " + std::to_string(8000 + i) + "\r\nOrganisation: Bench\r\n");
    items.push_back({path});
  }
  return items;
}

// One run as the window makes it; its time in seconds. The reports it saved go again.
double TimedRun(const std::vector<LicenceItem>& items, const ToolsAccess& tools, std::wstring& pane) {
  test::TestHost host;
  const double start = Now();
  const std::vector<OverviewEntry> entries = RunLicences(items, host, tools);
  const double seconds = Now() - start;
  for (const OverviewEntry& entry : entries) {
    if (!entry.decoded || !host.failures.empty()) throw std::runtime_error("a licence of the run failed");
    DeleteFileW(entry.reportPath.c_str());
  }
  pane = host.pane.Text();
  return seconds;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    fwprintf(stderr, L"usage: batch_bench SCRATCH [ROUNDS [LICENCES [BURN_MS]]]\n");
    return 2;
  }
  const std::wstring scratch = argv[1];
  const int rounds = argc > 2 ? std::max(1, _wtoi(argv[2])) : 5;
  const int licences = argc > 3 ? std::max(2, _wtoi(argv[3])) : 24;
  const std::wstring burn = argc > 4 ? argv[4] : L"300";
  const std::wstring temp = scratch + L"\\Temp", allUsers = scratch + L"\\ProgramData";
  SetEnvironment(L"TEMP", temp);
  SetEnvironment(L"ALLUSERSPROFILE", allUsers);
  SetEnvironment(L"ORVANDEL_STANDIN_BURN_MS", burn);
  ToolsAccess tools{ToolsWorkingFolder(WithTrailingBackslash(temp))};
  test::InstallStandinTools(tools.workingFolder, allUsers);
  const std::vector<LicenceItem> items = MakeLicences(scratch + L"\\Licences", licences);

  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const unsigned all = MachineWorkers();
  std::vector<double> one, many;
  std::wstring paneOne, paneMany;
  try {
    for (int round = 0; round < rounds; ++round) {
      // Alternating which goes first, so neither always meets a warm or a cold cache.
      for (int pass = 0; pass < 2; ++pass) {
        const bool single = (round + pass) % 2 == 0;
        tools.workers = single ? 1 : all;
        (single ? one : many).push_back(TimedRun(items, tools, single ? paneOne : paneMany));
      }
      wprintf(L"round %d: one worker %.3f s, %u workers %.3f s\n", round + 1, one.back(), all, many.back());
      fflush(stdout);
    }
  } catch (const std::exception& e) {
    fwprintf(stderr, L"the run failed: %hs\n", e.what());
    return 1;
  }
  if (paneOne != paneMany) {
    fwprintf(stderr, L"the pane of a run on %u workers differs from one worker's\n", all);
    return 1;
  }
  const double a = Median(one), b = Median(many);
  wprintf(L"batch of %d licences, each ring command burning %ls ms of processor time; %u cores, %u workers\n",
          licences, burn.c_str(), cores, all);
  wprintf(L"median one worker %.3f s, median %u workers %.3f s: ratio %.3f (target <= 0.60 on 2 cores)\n", a,
          all, b, b / a);
  return 0;
}
