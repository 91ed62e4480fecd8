#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace orv {

// Where every way in (command line, hand-over, drop) leaves its paths. Each handing is one
// run; runs go one after another, and a handing that arrives while a run or another action
// is busy (their message processing lets it in) waits for it to end instead of running
// inside it. `wake` asks for RunPending to be called later, from the message loop.
class LicenceQueue {
 public:
  using Run = std::function<void(const std::vector<std::wstring>& paths)>;
  LicenceQueue(Run run, std::function<void()> wake) : run_(std::move(run)), wake_(std::move(wake)) {}

  void Add(std::vector<std::wstring> paths);
  // Runs what waits, oldest first; does nothing while busy.
  void RunPending();
  bool Busy() const { return busy_; }

  // Held by another action while it runs: nothing starts meanwhile; what came waits.
  class Hold {
   public:
    explicit Hold(LicenceQueue& queue);
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    LicenceQueue& queue_;
    bool outer_;
  };

 private:
  Run run_;
  std::function<void()> wake_;
  std::deque<std::vector<std::wstring>> waiting_;
  bool busy_ = false;
};

}  // namespace orv
