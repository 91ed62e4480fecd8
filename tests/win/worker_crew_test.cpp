// The worker crew of extraction and licence reads: every task once, on whichever threads could
// start; what the system refuses it (a thread, the event) ends the crew's start, never a wait.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "core/Error.h"
#include "system/Win32Error.h"
#include "system/WorkerCrew.h"

using namespace orv;
using namespace std::chrono_literals;

namespace {

// Starts that succeed this many times, then fail as std::thread does when no thread is had.
std::atomic<int> startsLeft{0};
std::thread StartWhileAllowed(std::function<void()> body) {
  // The old value is compared: with startsLeft at 2 the calls see 2, 1 and 0, so two threads start
  // and the third call throws.
  if (startsLeft-- <= 0)
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  return std::thread(std::move(body));
}

// The deadline is taken anew at each call, so every wait gets its own 30 seconds.
std::chrono::steady_clock::time_point Soon() { return std::chrono::steady_clock::now() + 30s; }

}  // namespace

TEST(WorkerCrew, EveryTaskRunsOnceOnTheThreadsThatCouldStart) {
  struct Case {
    const char* label;
    unsigned workers;
    int starts;  // how many thread starts succeed
    unsigned expectedWorkers;
  };
  // A refused start leaves the crew with the threads it already has: with 4 asked for and one
  // allowed, a single worker runs all ten tasks. In the last case Workers() stays 12, as the count
  // is not cut down to the number of tasks.
  for (const Case& c :
       {Case{"all four start", 4, 4, 4}, Case{"the second cannot start", 4, 1, 1},
        Case{"the third cannot start", 3, 2, 2}, Case{"more workers than tasks", 12, 12, 12}}) {
    SCOPED_TRACE(c.label);
    startsLeft = c.starts;
    constexpr size_t kTasks = 10;
    std::mutex guard;
    std::vector<int> runs(kTasks, 0);
    // 99 is above every worker count used here, so a task that never ran also fails the EXPECT_LT
    // below.
    std::vector<unsigned> workerOf(kTasks, 99);
    // Declared after the mutex and the vectors its work captures by reference, so it is destroyed
    // before them.
    WorkerCrew crew(
        kTasks, c.workers,
        [&](size_t task, unsigned worker) {
          const std::lock_guard lock(guard);
          ++runs[task];
          workerOf[task] = worker;
        },
        CrewStarts{StartWhileAllowed});
    EXPECT_EQ(crew.Workers(), c.expectedWorkers);
    for (size_t task = 0; task < kTasks; ++task) EXPECT_TRUE(crew.WaitForTask(task, Soon())) << task;
    EXPECT_TRUE(crew.WaitForAll(30s)) << "every thread ends once the tasks are taken";
    // The loop below reads both vectors without the lock, so it must come after the workers are
    // done.
    crew.End();
    for (size_t task = 0; task < kTasks; ++task) {
      EXPECT_EQ(runs[task], 1) << "task " << task << " must run exactly once";
      EXPECT_LT(workerOf[task], crew.Workers()) << "task " << task << " names a worker that started";
    }
  }
}

TEST(WorkerCrew, NoThreadOrNoEventRaisesTheSystemsErrorAndRunsNothing) {
  std::atomic<int> runs{0};
  const auto work = [&](size_t, unsigned) { ++runs; };

  // Even the first start throws. The crew must turn that std::system_error into an EOSError with
  // the system's text for lack of memory.
  startsLeft = 0;
  try {
    WorkerCrew crew(3, 2, work, CrewStarts{StartWhileAllowed});
    ADD_FAILURE() << "a crew without a thread must not start";
  } catch (const EOSError& e) {
    EXPECT_EQ(e.Message(), SystemErrorMessage(ERROR_NOT_ENOUGH_MEMORY));
  }

  // Only the event is replaced, so a failure here cannot come from a refused thread.
  CrewStarts noEvent;
  noEvent.event = [] {
    SetLastError(ERROR_NO_SYSTEM_RESOURCES);
    return HANDLE(nullptr);
  };
  try {
    WorkerCrew crew(3, 2, work, noEvent);
    ADD_FAILURE() << "a crew without its event could never be waited for, so it must not start";
  } catch (const EOSError& e) {
    // A search and not an equality, since the message may hold more than the system's text.
    EXPECT_NE(e.Message().find(SystemErrorMessage(ERROR_NO_SYSTEM_RESOURCES)), std::wstring::npos)
        << "the system's text for the event's failure";
  }
  // Covers both attempts, as they share the one counter.
  EXPECT_EQ(runs, 0);
}

TEST(WorkerCrew, ATasksErrorIsRaisedByItsWaitAloneAndAStoppedCrewTakesNoMore) {
  std::atomic<bool> release{false};
  std::atomic<int> runs{0};
  WorkerCrew crew(6, 2, [&](size_t task, unsigned) {
    ++runs;
    while (!release) std::this_thread::sleep_for(1ms);
    if (task == 0) throw Exception(L"task 0 failed");
  });
  // Stop must find both workers inside a task; called earlier, it could leave task 0 or 1 untaken
  // and the waits below without an end to see.
  for (int wait = 0; runs < 2 && wait < 30000; ++wait) std::this_thread::sleep_for(1ms);
  ASSERT_EQ(runs, 2) << "each worker holds a task";
  // A deadline that passes gives false and raises nothing; the task can still be waited for again.
  EXPECT_FALSE(crew.WaitForTask(1, std::chrono::steady_clock::now() + 50ms)) << "task 1 is still running";
  // Stop comes before the release: the other way round, a freed worker could take task 2 first and
  // runs would exceed 2.
  crew.Stop();
  release = true;
  try {
    crew.WaitForTask(0, Soon());
    ADD_FAILURE() << "task 0's error must be raised by its wait";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), L"task 0 failed");
  }
  EXPECT_TRUE(crew.WaitForTask(1, Soon())) << "a task in hand runs to its end after Stop, and fails no other";
  crew.End();
  EXPECT_EQ(runs, 2) << "after Stop no worker takes a task";
  EXPECT_FALSE(crew.WaitForTask(2, std::chrono::steady_clock::now() + 10ms))
      << "a task never taken never ends";
}
