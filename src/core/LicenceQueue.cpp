#include "LicenceQueue.h"

namespace orv {

void LicenceQueue::Add(std::vector<std::wstring> paths) {
  if (paths.empty()) return;
  waiting_.push_back(std::move(paths));
  wake_();
}

void LicenceQueue::RunPending() {
  if (busy_) return;
  const Hold hold(*this);
  while (!waiting_.empty()) {
    const std::vector<std::wstring> paths = std::move(waiting_.front());
    waiting_.pop_front();
    run_(paths);
  }
}

LicenceQueue::Hold::Hold(LicenceQueue& queue) : queue_(queue), outer_(!queue.busy_) { queue_.busy_ = true; }

LicenceQueue::Hold::~Hold() {
  if (!outer_) return;
  queue_.busy_ = false;
  // A run that raised, or handings that came during another action: ask again.
  if (!queue_.waiting_.empty()) queue_.wake_();
}

}  // namespace orv
