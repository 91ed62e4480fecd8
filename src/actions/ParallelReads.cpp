/*
 * Spreads the tools' reading of a run's licences over worker threads and hands the results back by
 * index. The folders are made before the crew starts; each task then fills only the report slot of
 * its own index, and Take waits for that task before emptying the slot.
 */
#include "actions/ParallelReads.h"

#include <chrono>
#include <utility>

#include "system/FaultHook.h"
#include "system/Folders.h"
#include "system/PlaceChecks.h"

namespace orv {
namespace {

// Every folder before any thread: a folder refused ends the run before a worker starts.
std::vector<ToolsAccess> WorkerAccess(const ToolsAccess& tools, unsigned workers) {
  std::vector<ToolsAccess> access;
  for (unsigned number = 1; number <= workers; ++number) {
    access.push_back(tools);
    access.back().licenceFolder = WorkerFolder(tools.workingFolder, number);
    MakeOurFolder(access.back().licenceFolder);
  }
  return access;
}

}  // namespace

std::wstring WorkerFolder(const std::wstring& workingFolder, unsigned number) {
  return workingFolder + L"w" + std::to_wstring(number) + L"\\";
}

ParallelReads::ParallelReads(std::vector<std::wstring> licencePaths, const ToolsAccess& tools,
                             unsigned workers)
    : paths_(std::move(licencePaths)),
      reports_(paths_.size()),
      access_(WorkerAccess(tools, workers)),
      crew_(paths_.size(), workers, [this](size_t index, unsigned worker) {
        LowerFaultPoint(L"read-worker");
        reports_[index] = ReadWithTools(paths_[index], access_[worker]);
      }) {}

ParallelReads::~ParallelReads() {
  // The crew ends first, because a read in progress still needs the licence copy in its worker's
  // folder.
  crew_.End();
  for (const ToolsAccess& own : access_) DeleteTree(own.licenceFolder);
}

ToolsReading ParallelReads::Take(size_t index) {
  // The minute only bounds one wait; the loop repeats it until the task is done.
  while (!crew_.WaitForTask(index, std::chrono::steady_clock::now() + std::chrono::minutes(1))) {
  }
  return std::exchange(reports_[index], {});
}

}  // namespace orv
