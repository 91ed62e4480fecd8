#include "system/ParallelExtraction.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>

#include "system/Win32Error.h"
#include "system/WorkerCrew.h"

namespace orv::sevenzip {
namespace {

// How often the calling thread hands the workers' progress on: often enough for a smooth bar.
constexpr std::chrono::milliseconds kProgressPeriod{20};

// What the shares' extractions share: each one's total and amount done, and the first
// failure, which stops the others at their next report.
class Shares {
 public:
  explicit Shares(size_t shares) : totals_(shares), done_(shares), totalKnown_(shares) {}

  HRESULT Report(size_t share, bool total, UINT64 value) {
    if (stopped_) return E_ABORT;
    if (total) {
      totals_[share] = value;
      totalKnown_[share] = true;
    } else {
      done_[share] = value;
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
  HRESULT failure_ = S_OK;
  std::exception_ptr error_;
};

// Hands the workers' sums on from this thread, with the rules of a single extraction: the
// total once, before any amount, then amounts that never go down and end at the total.
void FollowProgress(Shares& state, WorkerCrew& workers, const ProgressReport& caller) {
  // An error of the caller's callback stops the workers like any failure, and is raised once
  // they have ended.
  const auto report = [&state, &caller](bool total, UINT64 value) {
    try {
      return caller(total, value);
    } catch (...) {
      state.FailWithCurrentError();
      return E_ABORT;
    }
  };
  bool totalReported = false, doneReported = false;
  UINT64 last = 0;
  for (bool finished = false; !finished;) {
    finished = workers.WaitForAll(kProgressPeriod);
    if (state.Stopped()) continue;
    if (!totalReported) {
      if (!state.TotalsKnown() && !finished) continue;
      totalReported = true;
      if (const HRESULT result = report(true, state.Total()); result != S_OK) {
        state.Fail(result);
        continue;
      }
    }
    const UINT64 done = state.Done();
    if (done == last && (doneReported || !finished)) continue;
    last = done;
    doneReported = true;
    if (const HRESULT result = report(false, done); result != S_OK) state.Fail(result);
  }
}

}  // namespace

void ExtractInParallel(const std::vector<IInArchive*>& handlers,
                       const std::vector<std::vector<uint32_t>>& shares, const ShareExtraction& extract,
                       const ProgressReport& report) {
  Shares state(shares.size());
  // Share w goes with handlers[w], on whichever worker takes it: fewer threads than shares
  // (one that could not start) only take longer.
  WorkerCrew workers(shares.size(), static_cast<unsigned>(shares.size()), [&](size_t w, unsigned) {
    if (state.Stopped()) return;
    HRESULT result = E_FAIL;
    try {
      result = extract(*handlers[w], shares[w],
                       [&state, w](bool total, UINT64 value) { return state.Report(w, total, value); });
    } catch (...) {
      state.FailWithCurrentError();
      return;
    }
    if (result != S_OK) state.Fail(result);
  });
  FollowProgress(state, workers, report);
  workers.End();
  state.RaiseFailure();
}

}  // namespace orv::sevenzip
