// One action at a time: a press during an action is dropped, a close waits for its end.
#include <gtest/gtest.h>

#include <stdexcept>

#include "actions/ActionGate.h"

using namespace orv;

TEST(ActionGate, APressDuringAnActionIsDroppedAndACloseWaitsForItsEnd) {
  int closesAsked = 0, inner = 0;
  ActionGate gate([&] { ++closesAsked; });
  EXPECT_TRUE(gate.CloseAllowed()) << "with no action running the window closes at once";

  const bool ran = gate.Run([&] {
    EXPECT_TRUE(gate.Busy());
    EXPECT_FALSE(gate.Run([&] { ++inner; })) << "a second press is dropped";
    EXPECT_FALSE(gate.CloseAllowed()) << "the window may not close during an action";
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
  ActionGate gate([&] { ++closesAsked; });
  EXPECT_THROW(gate.Run([&] {
    gate.CloseAllowed();
    throw std::runtime_error("handler error");
  }),
               std::runtime_error);
  EXPECT_EQ(closesAsked, 1);
  EXPECT_FALSE(gate.Busy()) << "the next action can run";
}
