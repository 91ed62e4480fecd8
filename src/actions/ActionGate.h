#pragma once
#include <functional>

namespace orv {

// One action at a time on the window's thread. An action processes window messages (once
// after clearing the pane, and in its dialogs), so a second press or a close can arrive
// while it runs: a press is dropped, and a close is carried out after the action returned.
class ActionGate {
 public:
  // `closeLater` asks for the close again, e.g. by posting WM_CLOSE.
  explicit ActionGate(std::function<void()> closeLater) : closeLater_(std::move(closeLater)) {}

  // Runs `action` unless one is running; returns false when it was dropped. An error of the
  // action passes through, and a kept close is still asked for.
  bool Run(const std::function<void()>& action);
  bool Busy() const { return busy_; }

  // Whether the window may close now. While an action runs it may not: the close is kept.
  bool CloseAllowed();

 private:
  std::function<void()> closeLater_;
  bool busy_ = false;
  bool closeKept_ = false;
};

}  // namespace orv
