// The controller wake: a descriptor that becomes readable calls the session
// back from the event loop, only while a controller is watched, following
// the descriptor a read may change.
#include "app/ControllerActivityWatch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTest>

#include <array>
#include <optional>

#include "platform/fake/ScriptedDevices.h"

namespace pivrel::app {
namespace {

// A pipe standing in for a controller's event node.
struct Pipe {
  Pipe() { EXPECT_EQ(::pipe(fds.data()), 0); }
  ~Pipe() {
    for (int fd : fds) ::close(fd);
  }
  void Write() { EXPECT_EQ(::write(fds[1], "x", 1), 1); }
  void Drain() {
    char buffer[16];
    EXPECT_GT(::read(fds[0], buffer, sizeof buffer), 0);
  }
  std::array<int, 2> fds{-1, -1};
};

class ControllerActivityWatchTest : public ::testing::Test {
 protected:
  // Calls of the session, counted, each reading what woke it as a real read
  // drains the node.
  ControllerActivityWatch watch_{[this](const core::Controller&) { return descriptor_; },
                                 [this] {
                                   ++wakes_;
                                   if (reading_) reading_->Drain();
                                 }};
  int Wakes(int ms = 50) {
    QTest::qWait(ms);
    return wakes_;
  }

  platform::fake::ScriptedController controller_{std::make_shared<platform::fake::ControllerScript>()};
  std::optional<int> descriptor_;
  Pipe* reading_ = nullptr;
  int wakes_ = 0;
};

TEST_F(ControllerActivityWatchTest, WakesForTheWatchedControllerOnly) {
  Pipe pipe;
  descriptor_ = pipe.fds[0];
  reading_ = &pipe;
  watch_.Watch(&controller_);
  EXPECT_EQ(watch_.WatchedDescriptor(), pipe.fds[0]);
  EXPECT_EQ(Wakes(), 0);  // nothing to read: no wake
  pipe.Write();
  EXPECT_TRUE(QTest::qWaitFor([&] { return wakes_ == 1; }, 2000));
  EXPECT_EQ(Wakes(), 1);

  watch_.Watch(nullptr);
  EXPECT_EQ(watch_.WatchedDescriptor(), std::nullopt);
  pipe.Write();
  EXPECT_EQ(Wakes(), 1);
  pipe.Drain();
}

TEST_F(ControllerActivityWatchTest, FollowsTheDescriptorAReadChanged) {
  Pipe first, second;
  descriptor_ = first.fds[0];
  reading_ = &first;
  watch_.Watch(&controller_);
  // The node was opened again: the same call follows it.
  descriptor_ = second.fds[0];
  reading_ = &second;
  watch_.Watch(&controller_);
  EXPECT_EQ(watch_.WatchedDescriptor(), second.fds[0]);
  first.Write();
  EXPECT_EQ(Wakes(), 0);
  second.Write();
  EXPECT_TRUE(QTest::qWaitFor([&] { return wakes_ == 1; }, 2000));
  first.Drain();

  // No node open: nothing to watch.
  descriptor_.reset();
  watch_.Watch(&controller_);
  EXPECT_EQ(watch_.WatchedDescriptor(), std::nullopt);
}

TEST_F(ControllerActivityWatchTest, TurnedOffItNeverWakes) {
  Pipe pipe;
  descriptor_ = pipe.fds[0];
  reading_ = &pipe;
  watch_.Watch(&controller_);
  watch_.TurnOff();
  watch_.Watch(&controller_);
  EXPECT_EQ(watch_.WatchedDescriptor(), std::nullopt);
  pipe.Write();
  EXPECT_EQ(Wakes(), 0);
  pipe.Drain();
}

// A woken read that changes the descriptor replaces the notifier from inside
// its own signal.
TEST_F(ControllerActivityWatchTest, AWokenReadMayChangeTheDescriptor) {
  Pipe first, second;
  descriptor_ = first.fds[0];
  int calls = 0;
  ControllerActivityWatch* self = nullptr;
  ControllerActivityWatch watch([&](const core::Controller&) { return descriptor_; },
                                [&] {
                                  ++calls;
                                  first.Drain();
                                  descriptor_ = second.fds[0];
                                  self->Watch(&controller_);
                                });
  self = &watch;
  watch.Watch(&controller_);
  first.Write();
  EXPECT_TRUE(QTest::qWaitFor([&] { return calls == 1; }, 2000));
  EXPECT_EQ(watch.WatchedDescriptor(), second.fds[0]);
  QTest::qWait(50);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace pivrel::app
