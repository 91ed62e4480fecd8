#include "actions/ParallelReads.h"

#include <chrono>

#include "system/FaultHook.h"
#include "system/Folders.h"
#include "system/PlaceChecks.h"
#include "system/WindowsAlive.h"

namespace orv {

std::wstring WorkerFolder(const std::wstring& workingFolder, unsigned number) {
  return workingFolder + L"w" + std::to_wstring(number) + L"\\";
}

ParallelReads::ParallelReads(std::vector<std::wstring> licencePaths, const ToolsAccess& tools,
                             unsigned workers)
    : paths_(std::move(licencePaths)), slots_(paths_.size()) {
  for (Slot& slot : slots_) slot.done = Handle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  // Every folder before any thread: a folder refused ends the run before a worker starts.
  for (unsigned number = 1; number <= workers; ++number) {
    folders_.push_back(WorkerFolder(tools.workingFolder, number));
    MakeOurFolder(folders_.back());
  }
  for (const std::wstring& folder : folders_) {
    ToolsAccess own = tools;
    own.licenceFolder = folder;
    threads_.emplace_back([this, own] { Work(own); });
  }
}

ParallelReads::~ParallelReads() {
  stop_ = true;
  for (std::thread& thread : threads_) thread.join();
  for (const std::wstring& folder : folders_) DeleteTree(folder);
}

void ParallelReads::Work(const ToolsAccess& tools) {
  while (!stop_) {
    const size_t index = next_++;
    if (index >= paths_.size()) return;
    Slot& slot = slots_[index];
    try {
      LowerFaultPoint(L"read-worker");
      slot.report = ReadWithTools(paths_[index], tools);
    } catch (...) {
      slot.error = std::current_exception();
    }
    SetEvent(slot.done.Get());
  }
}

std::optional<ToolsReport> ParallelReads::Take(size_t index) {
  Slot& slot = slots_.at(index);
  while (
      !WaitKeepingWindowsAlive(slot.done.Get(), std::chrono::steady_clock::now() + std::chrono::minutes(1))) {
  }
  if (slot.error) std::rethrow_exception(slot.error);
  return std::move(slot.report);
}

}  // namespace orv
