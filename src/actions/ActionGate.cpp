#include "actions/ActionGate.h"

namespace orv {

bool ActionGate::Run(const std::function<void()>& action) {
  if (busy_) return false;
  struct Done {
    ActionGate& gate;
    ~Done() {
      gate.busy_ = false;
      if (!gate.closeKept_) return;
      gate.closeKept_ = false;
      gate.closeLater_();
    }
  } done{*this};
  busy_ = true;
  action();
  return true;
}

bool ActionGate::CloseAllowed() {
  if (!busy_) return true;
  closeKept_ = true;
  return false;
}

}  // namespace orv
