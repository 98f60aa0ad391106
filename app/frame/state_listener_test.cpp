/*
 * Checks when a StateListener runs its callback: after the turn, inside the notification, or not
 * at all. Tests notify through the app state, look at the recorded runs before the event loop
 * turns, then settle and look again. The app is declared before the owner and so outlives the
 * listener, whose destructor unregisters from the state.
 */
#include "frame/state_listener.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>
#include <vector>

#include "frame/frame_test_util.h"
#include "frame/ui_context_test_util.h"

namespace varnel {
namespace {

using testing::TestApp;

void settle() { testing::settleEvents(); }

// The runs of the callback, each with whether the data had changed since the run before.
struct Recorder {
  std::vector<bool> runs;
  // Set after construction, since the listener needs the callback first; it must be set before the
  // first run.
  StateListener* listener = nullptr;
  std::function<void()> callback() {
    return [this] { runs.push_back(listener->notified()); };
  }
};

TEST(StateListenerTest, ABurstOfNotificationsRunsTheCallbackOnceAfterTheTurn) {
  TestApp app;
  QObject owner;
  Recorder r;
  r.listener = new StateListener(*app.state, &owner, r.callback());
  app.state->notify();
  app.state->notify();
  app.state->notify();
  EXPECT_TRUE(r.runs.empty());
  EXPECT_TRUE(r.listener->pending());
  settle();
  EXPECT_EQ(r.runs, std::vector<bool>{true});

  // Asked for by the owner (a keystroke): no data changed.
  r.listener->schedule();
  r.listener->schedule();
  settle();
  EXPECT_EQ(r.runs, (std::vector<bool>{true, false}));
}

TEST(StateListenerTest, RunNowDoesTheScheduledRun) {
  TestApp app;
  QObject owner;
  Recorder r;
  r.listener = new StateListener(*app.state, &owner, r.callback());
  app.state->notify();
  r.listener->runNow();
  EXPECT_EQ(r.runs, std::vector<bool>{true});
  settle();
  // The queued timer still fires but finds nothing pending, so no second run is recorded.
  EXPECT_EQ(r.runs, std::vector<bool>{true});
}

TEST(StateListenerTest, ImmediateDeliveryRunsInsideTheNotification) {
  TestApp app;
  QObject owner;
  Recorder r;
  r.listener = new StateListener(*app.state, &owner, r.callback(), StateListener::Delivery::immediate);
  app.state->notify();
  EXPECT_EQ(r.runs, std::vector<bool>{true});
  settle();
  EXPECT_EQ(r.runs, std::vector<bool>{true});
}

TEST(StateListenerTest, NothingRunsOnceTheOwnerIsGone) {
  TestApp app;
  int runs = 0;
  auto owner = std::make_unique<QObject>();
  new StateListener(*app.state, owner.get(), [&] { ++runs; });
  app.state->notify();
  // Deletes the listener, its child, while a run is scheduled; the notification after it must not
  // reach it either.
  owner.reset();
  app.state->notify();
  settle();
  EXPECT_EQ(runs, 0);
}

}  // namespace
}  // namespace varnel
