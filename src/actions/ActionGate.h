#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace orv {

// One action at a time on the window's thread, and the licences that wait for their turn.
// An action processes window messages (once after clearing the pane, and in its dialogs), so
// a press, a close or new licences can arrive while it runs:
//   - a press (Run) is dropped;
//   - a close is kept and asked for again (closeLater) once the action has returned;
//   - licences (Queue) wait; each handing is one run, and runs go one after another, never
//     one inside another or inside another action. `wake` asks for RunQueued to be called
//     later, from the message loop (a posted message); `run` decodes one handing.
class ActionGate {
 public:
  using HandingRun = std::function<void(const std::vector<std::wstring>& paths)>;
  ActionGate(std::function<void()> closeLater, std::function<void()> wake, HandingRun run)
      : closeLater_(std::move(closeLater)), wake_(std::move(wake)), run_(std::move(run)) {}

  // Runs `action` unless one is running; returns false when it was dropped. An error of the
  // action passes through, and a kept close or waiting licences are still asked for.
  bool Run(const std::function<void()>& action);
  // Runs `action` even inside another one ("Open", whose click the decode's message
  // processing may handle), keeping the gate busy meanwhile.
  void Hold(const std::function<void()>& action);
  bool Busy() const { return depth_ > 0; }

  // Licence paths from any way in; they wait for RunQueued.
  void Queue(std::vector<std::wstring> paths);
  // Runs what waits, oldest first, unless an action runs (its end asks again). A run's
  // error passes through; what is left waits and is asked for again.
  void RunQueued();

  // Whether the window may close now. While an action runs it may not: the close is kept.
  bool CloseAllowed();

 private:
  class Pass;

  std::function<void()> closeLater_, wake_;
  HandingRun run_;
  std::deque<std::vector<std::wstring>> waiting_;
  int depth_ = 0;
  bool closeKept_ = false;
};

}  // namespace orv
