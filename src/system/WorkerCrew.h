#pragma once
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "system/Handle.h"

namespace orv {

// What a crew gets from the system: a started thread and an auto-reset event. Tests hand in a
// start that fails, or an event that cannot be made; both raise or return nothing as the real
// ones do.
struct CrewStarts {
  std::thread (*thread)(std::function<void()> body) = [](std::function<void()> body) {
    return std::thread(std::move(body));
  };
  HANDLE (*event)() = [] { return CreateEventW(nullptr, FALSE, FALSE, nullptr); };
};

// Up to `workers` threads that take the tasks 0 .. tasks-1 in order, each task once, until all
// are taken or the crew is stopped. Task `task` runs as `work(task, worker)`, worker 0 ..
// Workers()-1; an error it raises is kept for that task. A thread that cannot start leaves the
// tasks to those that did; none at all, or no event to wait on, raises EOSError before any
// task runs.
class WorkerCrew {
 public:
  using Work = std::function<void(size_t task, unsigned worker)>;

  WorkerCrew(size_t tasks, unsigned workers, Work work, CrewStarts starts = {});
  // End().
  ~WorkerCrew();
  WorkerCrew(const WorkerCrew&) = delete;
  WorkerCrew& operator=(const WorkerCrew&) = delete;

  // How many threads started.
  unsigned Workers() const { return static_cast<unsigned>(threads_.size()); }

  // No task is taken any more; those in hand run to their end.
  void Stop();
  // Stop(), then waits for every thread to end.
  void End();

  // Whether task `task` has ended, waiting until `deadline` with this thread's windows kept
  // alive (WaitKeepingWindowsAlive). Its error is raised here once it has ended.
  bool WaitForTask(size_t task, std::chrono::steady_clock::time_point deadline);
  // Whether every thread has ended (each task done, or the crew stopped), waiting `period` at
  // most.
  bool WaitForAll(std::chrono::milliseconds period);

 private:
  void Run(unsigned worker);

  Work work_;
  Handle taskEnded_;  // set whenever a task ends
  std::mutex mutex_;
  std::condition_variable threadEnded_;
  std::vector<bool> ended_;
  std::vector<std::exception_ptr> errors_;
  size_t next_ = 0;
  bool stopped_ = false;
  unsigned running_ = 0;
  std::vector<std::thread> threads_;
};

}  // namespace orv
