#include "system/ParallelExtraction.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "system/Win32Error.h"

namespace orv::sevenzip {
namespace {

// How often the calling thread hands the workers' progress on: often enough for a smooth bar.
constexpr std::chrono::milliseconds kProgressPeriod{20};

// What the workers share: each one's total and amount done, how many have finished, and the
// first failure, which stops the others at their next report.
class Crew {
 public:
  explicit Crew(size_t workers) : totals_(workers), done_(workers), totalKnown_(workers) {}

  HRESULT Report(size_t worker, bool total, UINT64 value) {
    if (stopped_) return E_ABORT;
    if (total) {
      totals_[worker] = value;
      totalKnown_[worker] = true;
    } else {
      done_[worker] = value;
    }
    return S_OK;
  }
  void Fail(HRESULT result, std::exception_ptr error = nullptr) {
    std::lock_guard lock(mutex_);
    if (failure_ == S_OK) {
      failure_ = result;
      error_ = std::move(error);
    }
    stopped_ = true;
  }
  // A worker's error of any kind (bad_alloc, an error of ours) is kept, not let end the
  // process: the first failure is raised once, on the calling thread.
  void FailWithCurrentError() { Fail(E_FAIL, std::current_exception()); }
  void RaiseFailure() {
    std::lock_guard lock(mutex_);
    if (error_) std::rethrow_exception(error_);
    if (failure_ != S_OK) RaiseResult(failure_);
  }
  void Finish(HRESULT result) {
    if (result != S_OK) Fail(result);
    {
      std::lock_guard lock(mutex_);
      ++finished_;
    }
    wake_.notify_one();
  }
  // Waits until all of `started` workers have finished, for `period` at most.
  bool WaitFinished(size_t started, std::chrono::milliseconds period) {
    std::unique_lock lock(mutex_);
    return wake_.wait_for(lock, period, [&] { return finished_ == started; });
  }

  bool Stopped() const { return stopped_; }
  bool TotalsKnown() const {
    return std::all_of(totalKnown_.begin(), totalKnown_.end(),
                       [](const auto& known) { return known.load(); });
  }
  // Each worker's figures only grow, so a later sum is never smaller.
  UINT64 Total() const { return Sum(totals_); }
  UINT64 Done() const { return Sum(done_); }

 private:
  static UINT64 Sum(const std::vector<std::atomic<UINT64>>& values) {
    UINT64 sum = 0;
    for (const auto& value : values) sum += value;
    return sum;
  }

  std::vector<std::atomic<UINT64>> totals_, done_;
  std::vector<std::atomic<bool>> totalKnown_;
  std::atomic<bool> stopped_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  size_t finished_ = 0;
  HRESULT failure_ = S_OK;
  std::exception_ptr error_;
};

// Hands the workers' sums on from this thread, with the rules of a single extraction: the
// total once, before any amount, then amounts that never go down and end at the total.
void FollowProgress(Crew& crew, size_t started, const ProgressReport& caller) {
  // An error of the caller's callback stops the workers like any failure: leaving here with
  // them still running would end the process.
  const auto report = [&crew, &caller](bool total, UINT64 value) {
    try {
      return caller(total, value);
    } catch (...) {
      crew.FailWithCurrentError();
      return E_ABORT;
    }
  };
  bool totalReported = false, doneReported = false;
  UINT64 last = 0;
  for (bool finished = false; !finished;) {
    finished = crew.WaitFinished(started, kProgressPeriod);
    if (crew.Stopped()) continue;
    if (!totalReported) {
      if (!crew.TotalsKnown() && !finished) continue;
      totalReported = true;
      if (const HRESULT result = report(true, crew.Total()); result != S_OK) {
        crew.Fail(result);
        continue;
      }
    }
    const UINT64 done = crew.Done();
    if (done == last && (doneReported || !finished)) continue;
    last = done;
    doneReported = true;
    if (const HRESULT result = report(false, done); result != S_OK) crew.Fail(result);
  }
}

}  // namespace

void ExtractInParallel(const std::vector<IInArchive*>& handlers,
                       const std::vector<std::vector<uint32_t>>& shares, const ShareExtraction& extract,
                       const ProgressReport& report) {
  Crew crew(shares.size());
  std::vector<std::thread> threads;
  try {
    for (size_t w = 0; w < shares.size(); ++w) {
      IInArchive* handler = handlers[w];
      const std::vector<uint32_t>* share = &shares[w];
      threads.emplace_back([&crew, &extract, handler, share, w] {
        HRESULT result = E_FAIL;
        try {
          result = extract(*handler, *share,
                           [&crew, w](bool total, UINT64 value) { return crew.Report(w, total, value); });
        } catch (...) {
          crew.FailWithCurrentError();
        }
        crew.Finish(result);
      });
    }
  } catch (const std::system_error&) {
    crew.Fail(HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY));  // no thread to be had: stop the others
  } catch (...) {
    crew.FailWithCurrentError();  // the threads started must still be joined
  }
  FollowProgress(crew, threads.size(), report);
  for (auto& thread : threads) thread.join();
  crew.RaiseFailure();
}

}  // namespace orv::sevenzip
