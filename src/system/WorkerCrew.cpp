#include "system/WorkerCrew.h"

#include "core/Error.h"
#include "system/Win32Error.h"
#include "system/WindowsAlive.h"

namespace orv {

WorkerCrew::WorkerCrew(size_t tasks, unsigned workers, Work work, CrewStarts starts)
    : work_(std::move(work)), taskEnded_(starts.event()), ended_(tasks, false), errors_(tasks) {
  // Without the event a wait for a task could never end.
  if (!taskEnded_) RaiseLastError(L"CreateEventW");
  // Room for every thread first: a vector that grew while threads ran would have to move
  // them, and a failure there would destroy threads still running.
  threads_.reserve(workers);
  for (unsigned worker = 0; worker < workers; ++worker) {
    {
      const std::lock_guard lock(mutex_);
      ++running_;
    }
    try {
      threads_.push_back(starts.thread([this, worker] { Run(worker); }));
    } catch (...) {
      // The tasks are left to the threads that started.
      const std::lock_guard lock(mutex_);
      --running_;
      break;
    }
  }
  if (threads_.empty()) throw EOSError(SystemErrorMessage(ERROR_NOT_ENOUGH_MEMORY));
}

WorkerCrew::~WorkerCrew() { End(); }

void WorkerCrew::Stop() {
  const std::lock_guard lock(mutex_);
  stopped_ = true;
}

void WorkerCrew::End() {
  Stop();
  for (std::thread& thread : threads_)
    if (thread.joinable()) thread.join();
}

void WorkerCrew::Run(unsigned worker) {
  for (;;) {
    size_t task = 0;
    {
      const std::lock_guard lock(mutex_);
      if (stopped_ || next_ >= ended_.size()) break;
      task = next_++;
    }
    std::exception_ptr error;
    try {
      work_(task, worker);
    } catch (...) {
      error = std::current_exception();
    }
    {
      const std::lock_guard lock(mutex_);
      errors_[task] = std::move(error);
      ended_[task] = true;
    }
    SetEvent(taskEnded_.Get());
  }
  {
    const std::lock_guard lock(mutex_);
    --running_;
  }
  threadEnded_.notify_all();
}

bool WorkerCrew::WaitForTask(size_t task, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    {
      const std::lock_guard lock(mutex_);
      if (ended_.at(task)) {
        if (errors_[task]) std::rethrow_exception(errors_[task]);
        return true;
      }
    }
    // One waiter, an auto-reset event: a task that ended since the look above has set it.
    if (!WaitKeepingWindowsAlive(taskEnded_.Get(), deadline)) {
      const std::lock_guard lock(mutex_);
      if (!ended_[task]) return false;
    }
  }
}

bool WorkerCrew::WaitForAll(std::chrono::milliseconds period) {
  std::unique_lock lock(mutex_);
  return threadEnded_.wait_for(lock, period, [this] { return running_ == 0; });
}

}  // namespace orv
