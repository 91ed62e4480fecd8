#include "actions/ActionGate.h"

namespace orv {

// The gate held for as long as the object lives; the outermost one, at its end, asks again
// for what came meanwhile.
class ActionGate::Pass {
 public:
  explicit Pass(ActionGate& gate) : gate_(gate) { ++gate_.depth_; }
  ~Pass() {
    if (--gate_.depth_ > 0) return;
    if (gate_.closeKept_) {
      gate_.closeKept_ = false;
      gate_.closeLater_();
    }
    if (!gate_.waiting_.empty()) gate_.wake_();
  }
  Pass(const Pass&) = delete;
  Pass& operator=(const Pass&) = delete;

 private:
  ActionGate& gate_;
};

bool ActionGate::Run(const std::function<void()>& action) {
  if (Busy()) return false;
  const Pass pass(*this);
  action();
  return true;
}

void ActionGate::Hold(const std::function<void()>& action) {
  const Pass pass(*this);
  action();
}

void ActionGate::Queue(std::vector<std::wstring> paths) {
  if (paths.empty()) return;
  waiting_.push_back(std::move(paths));
  wake_();
}

void ActionGate::RunQueued() {
  if (Busy()) return;
  const Pass pass(*this);
  while (!waiting_.empty()) {
    const std::vector<std::wstring> paths = std::move(waiting_.front());
    waiting_.pop_front();
    run_(paths);
  }
}

bool ActionGate::CloseAllowed() {
  if (!Busy()) return true;
  closeKept_ = true;
  return false;
}

}  // namespace orv
