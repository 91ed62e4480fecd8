// One action at a time: a press during an action is dropped, a close waits for its end, and
// licences that arrive meanwhile wait for their turn.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "actions/ActionGate.h"

using namespace orv;

TEST(ActionGate, APressDuringAnActionIsDroppedAndACloseWaitsForItsEnd) {
  int closesAsked = 0, inner = 0;
  // The callbacks are, in order, the request to close the window, the wake that asks for a later
  // RunQueued, and the run of one handing of paths. This test watches the first.
  ActionGate gate([&] { ++closesAsked; }, [] {}, [](const std::vector<std::wstring>&) {});
  EXPECT_TRUE(gate.CloseAllowed()) << "with no action running the window closes at once";

  const bool ran = gate.Run([&] {
    EXPECT_TRUE(gate.Busy());
    EXPECT_FALSE(gate.Run([&] { ++inner; })) << "a second press is dropped";
    EXPECT_FALSE(gate.CloseAllowed()) << "the window may not close during an action";
    // A second refusal adds nothing: both closes together lead to the single request counted
    // below.
    EXPECT_FALSE(gate.CloseAllowed());
    EXPECT_EQ(closesAsked, 0) << "nothing closes before the action has returned";
  });
  EXPECT_TRUE(ran);
  EXPECT_EQ(inner, 0);
  EXPECT_EQ(closesAsked, 1) << "the kept close is asked for once, after the action";
  EXPECT_FALSE(gate.Busy());

  EXPECT_TRUE(gate.Run([] {}));
  EXPECT_EQ(closesAsked, 1) << "a close is kept for one action only";
}

TEST(ActionGate, AnActionsErrorPassesThroughAndItsKeptCloseIsStillAsked) {
  int closesAsked = 0;
  ActionGate gate([&] { ++closesAsked; }, [] {}, [](const std::vector<std::wstring>&) {});
  // The refused close is pending when the action throws, so Run has to free the gate and ask for
  // the close on the way out of an exception as well.
  EXPECT_THROW(gate.Run([&] {
    gate.CloseAllowed();
    throw std::runtime_error("handler error");
  }),
               std::runtime_error);
  EXPECT_EQ(closesAsked, 1);
  EXPECT_FALSE(gate.Busy()) << "the next action can run";
}

namespace {

using Paths = std::vector<std::wstring>;

// A gate whose wakes are counted and whose licence runs are logged.
struct QueueRig {
  explicit QueueRig(std::function<void(const Paths&)> onRun = {})
      : gate([&] { ++closesAsked; }, [&] { ++wakes; },
             [this, onRun](const Paths& paths) {
               // front() needs at least one path, which holds as long as the gate drops empty
               // handings. When onRun throws, the start entry stays in the log without its end.
               log.push_back(L"start " + paths.front());
               if (onRun) onRun(paths);
               log.push_back(L"end " + paths.front());
             }) {}
  int closesAsked = 0, wakes = 0;
  std::vector<std::wstring> log;
  // Declared last, so that the counters and the log its callbacks write to exist before it and
  // outlive it. The callbacks hold the rig's address, so a rig must not be copied or moved.
  ActionGate gate;
};

}  // namespace

TEST(ActionGate, HandingsThatArriveDuringARunWaitForItsEnd) {
  QueueRig* self = nullptr;
  QueueRig rig([&](const Paths& paths) {
    // The run's message processing lets another handing in, and the wake it asks for.
    if (paths.front() == L"first") {
      self->gate.Queue({L"second"});
      // This nested call finds the gate busy and has to return with "second" still queued. The
      // outer RunQueued takes it up once "first" has ended, so the test needs no further call.
      self->gate.RunQueued();
    }
  });
  self = &rig;

  rig.gate.Queue({L"first"});
  EXPECT_EQ(rig.wakes, 1) << "a handing asks for a run later, it does not run at once";
  EXPECT_TRUE(rig.log.empty());
  rig.gate.RunQueued();
  EXPECT_EQ(rig.log,
            (std::vector<std::wstring>{L"start first", L"end first", L"start second", L"end second"}))
      << "the second run starts after the first has ended, never inside it";
  EXPECT_FALSE(rig.gate.Busy());
  rig.gate.Queue({});
  // "first" and "second" gave one wake each; the empty handing adds none.
  EXPECT_EQ(rig.wakes, 2) << "an empty handing is nothing to wait for";
}

TEST(ActionGate, NothingStartsDuringAPressOrAHoldAndWhatCameRunsAfter) {
  struct Case {
    const char* label;
    std::function<void(ActionGate&, const std::function<void()>&)> during;
  } cases[] = {
      {"a press", [](ActionGate& g, const std::function<void()>& a) { EXPECT_TRUE(g.Run(a)); }},
      {"Open's hold", [](ActionGate& g, const std::function<void()>& a) { g.Hold(a); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    QueueRig rig;
    c.during(rig.gate, [&] {
      rig.gate.Queue({L"a"});
      rig.gate.RunQueued();
      EXPECT_TRUE(rig.log.empty()) << "a handing during another action does not run inside it";
      EXPECT_FALSE(rig.gate.Run([] {})) << "one busy flag: a press is dropped while the gate is held";
    });
    // Queue gave the first wake, but the RunQueued that answered it ran nothing. Without the
    // second wake "a" would stay queued with nobody asked to run it.
    EXPECT_EQ(rig.wakes, 2) << "the end of the action asks again for what waits";
    rig.gate.RunQueued();
    EXPECT_EQ(rig.log, (std::vector<std::wstring>{L"start a", L"end a"}));
  }
}

TEST(ActionGate, HoldRunsEvenInsideAnActionAndTheCloseWaitsForTheOuterEnd) {
  QueueRig rig;
  bool held = false;
  rig.gate.Run([&] {
    // Unlike a nested Run, Hold is carried out here. Its end has to leave the gate busy, as it was
    // before, or the pending close would be asked for while the outer action still runs.
    rig.gate.Hold([&] {
      held = true;
      EXPECT_FALSE(rig.gate.CloseAllowed());
    });
    EXPECT_EQ(rig.closesAsked, 0) << "the inner end is not the action's end";
    EXPECT_TRUE(rig.gate.Busy());
  });
  EXPECT_TRUE(held) << "Open is not dropped inside a decode's message processing";
  EXPECT_EQ(rig.closesAsked, 1);
}

TEST(ActionGate, ARunThatRaisesLeavesTheRestWaitingAndTheGateFree) {
  QueueRig rig([](const Paths& paths) {
    if (paths.front() == L"bad") throw std::runtime_error("cannot create file");
  });
  rig.gate.Queue({L"bad"});
  rig.gate.Queue({L"good"});
  EXPECT_THROW(rig.gate.RunQueued(), std::runtime_error);
  EXPECT_FALSE(rig.gate.Busy());
  // The two handings gave wakes 1 and 2, the failed run the third. "bad" is not tried again, or
  // the next RunQueued would throw too.
  EXPECT_EQ(rig.wakes, 3) << "what is left asks for another run";
  rig.gate.RunQueued();
  EXPECT_EQ(rig.log.back(), L"end good");
}
