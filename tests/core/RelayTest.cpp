#include "core/Relay.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/StoredTexts.h"
#include "platform/fake/RecordingPorts.h"

namespace pivrel::core {
namespace {

using Lines = std::vector<std::string>;

constexpr KeyboardKey kLeftCtrl{0x1D, 0x11};
constexpr KeyboardKey kA{0x1E, 'A'};
const Lines kCtrlDown = {"sound mikestart.wav", "press key 1d"};
const Lines kCtrlUp = {"sound mikestop.wav", "release key 1d"};

ButtonSnapshot Held(std::initializer_list<int> buttons) {
  ButtonSnapshot snapshot;
  for (int b : buttons) snapshot.set(static_cast<std::size_t>(b));
  return snapshot;
}

class RelayTest : public ::testing::Test {
 protected:
  // One evaluation; what it sent and played, in order.
  Lines Evaluate(std::initializer_list<int> held, std::optional<int> bound,
                 const std::optional<OutputTarget>& target, bool sounds) {
    log_->clear();
    relay_.Evaluate(Held(held), bound, target, sounds);
    return *log_;
  }
  Lines ReleaseHeld(bool sounds) {
    log_->clear();
    relay_.ReleaseHeld(sounds);
    return *log_;
  }

  std::shared_ptr<platform::fake::OutputLog> log_ = std::make_shared<platform::fake::OutputLog>();
  platform::fake::RecordingOutput output_{log_};
  platform::fake::RecordingSound sound_{log_};
  Relay relay_{output_, sound_};
};

TEST_F(RelayTest, EdgesOfTheBoundButton) {
  struct Step {
    std::vector<int> held;
    Lines output;
  };
  struct Scenario {
    const char* name;
    const char* bound;  // as stored
    OutputTarget target;
    bool sounds;
    std::vector<Step> steps;
  };
  const Scenario scenarios[] = {
      {"presses and releases alternate; the sound comes before the event",
       "03",
       kLeftCtrl,
       true,
       {{{}, {}}, {{3}, kCtrlDown}, {{3}, {}}, {{3}, {}}, {{}, kCtrlUp}, {{}, {}}, {{3}, kCtrlDown}, {{}, kCtrlUp}}},
      {"sounds off", "03", kLeftCtrl, false, {{{3}, {"press key 1d"}}, {{3}, {}}, {{}, {"release key 1d"}}}},
      {"other buttons come and go around the bound one",
       "03",
       kLeftCtrl,
       true,
       {{{0, 3, 12}, kCtrlDown}, {{0, 3}, {}}, {{0, 12}, kCtrlUp}, {{12}, {}}}},
      {"bound 30 is not buttons 0 and 3", "30", kLeftCtrl, true, {{{0, 3}, {}}, {{30}, kCtrlDown}}},
      {"a binding of 031 is button 3", "031", kLeftCtrl, true, {{{31}, {}}, {{3}, kCtrlDown}}},
      {"an empty binding never presses", "", kLeftCtrl, true, {{{0, 1, 2, 3, 33}, {}}}},
      {"a one-character binding never presses", "3", kLeftCtrl, true, {{{3, 30}, {}}}},
      {"many held, 99 bound", "99", kLeftCtrl, true, {{{0, 50, 99, 100, 127}, kCtrlDown}}},
      // Three-digit buttons never stand in for another number.
      {"01 and buttons 100, 101", "01", kLeftCtrl, true,
       {{{100, 101}, {}}, {{1, 100, 101}, kCtrlDown}, {{100, 101}, kCtrlUp}}},
      {"10 and button 100", "10", kLeftCtrl, true, {{{100, 105}, {}}, {{10, 100}, kCtrlDown}, {{100}, kCtrlUp}}},
      {"11 and buttons 111, 112", "11", kLeftCtrl, true, {{{111, 112}, {}}}},
      {"12 and button 127", "12", kLeftCtrl, true, {{{127}, {}}, {{120, 121, 122, 123, 124, 125, 126, 127}, {}}}},
      {"mouse button", "03", MouseButton::Right, false, {{{3}, {"press mouse 1"}}, {{}, {"release mouse 1"}}}},
  };
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    Relay relay(output_, sound_);
    int n = 0;
    for (const Step& step : s.steps) {
      SCOPED_TRACE("step " + std::to_string(n++));
      log_->clear();
      ButtonSnapshot snapshot;
      for (int b : step.held) snapshot.set(static_cast<std::size_t>(b));
      relay.Evaluate(snapshot, ControllerButtonFromText(s.bound), s.target, s.sounds);
      EXPECT_EQ(*log_, step.output);
    }
  }
}

// Reads that carry the edges seen since the read before: whatever happened
// between two reads reaches the output in order.
TEST_F(RelayTest, EdgesBetweenTwoReadsAreNotLost) {
  constexpr int kBound = 3;
  const Lines kTap = {"sound mikestart.wav", "press key 1d", "sound mikestop.wav", "release key 1d"};
  const Lines kAgain = {"sound mikestop.wav", "release key 1d", "sound mikestart.wav", "press key 1d"};
  struct Case {
    const char* name;
    bool held_before;  // a press is outstanding from an earlier read
    std::vector<int> now, went_down, went_up;
    Lines output;
    bool held_after;
  };
  const Case cases[] = {
      {"a tap between two reads: press, then release", false, {}, {kBound}, {kBound}, kTap, false},
      {"released and pressed again: release, then press", true, {kBound}, {kBound}, {kBound}, kAgain, true},
      {"released, pressed, released: release, press, release", true, {}, {kBound}, {kBound},
       {"sound mikestop.wav", "release key 1d", "sound mikestart.wav", "press key 1d", "sound mikestop.wav",
        "release key 1d"},
       false},
      {"a plain press", false, {kBound}, {kBound}, {}, kCtrlDown, true},
      {"a plain release", true, {}, {}, {kBound}, kCtrlUp, false},
      {"pressed, released, pressed again: one press", false, {kBound}, {kBound}, {kBound}, kCtrlDown, true},
      {"a tap of another button", false, {}, {4}, {4}, {}, false},
      {"another button's release leaves the press", true, {kBound}, {}, {4}, {}, true},
      {"held without edges stays held", true, {kBound}, {}, {}, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Relay relay(output_, sound_);
    if (c.held_before) relay.Evaluate(Held({kBound}), kBound, kLeftCtrl, true);
    log_->clear();
    ControllerRead read;
    for (int b : c.now) read.buttons.set(static_cast<std::size_t>(b));
    for (int b : c.went_down) read.went_down.set(static_cast<std::size_t>(b));
    for (int b : c.went_up) read.went_up.set(static_cast<std::size_t>(b));
    relay.OnRead(read, kBound, kLeftCtrl, true);
    EXPECT_EQ(*log_, c.output);
    EXPECT_EQ(relay.Held(), c.held_after);
  }
}

// Edges count only in a read that holds buttons.
TEST_F(RelayTest, EdgesOfAReadWithoutButtonsAreIgnored) {
  for (const auto status : {ControllerRead::Status::NotReading, ControllerRead::Status::ReadFailed}) {
    ControllerRead read;
    read.status = status;
    read.went_down.set(3);
    read.went_up.set(3);
    relay_.OnRead(read, 3, kLeftCtrl, true);
    EXPECT_TRUE(log_->empty());
    EXPECT_FALSE(relay_.Held());
  }
}

TEST_F(RelayTest, SoundSwitchIsReadAtEachEmission) {
  EXPECT_EQ(Evaluate({3}, 3, kLeftCtrl, false), (Lines{"press key 1d"}));
  EXPECT_EQ(Evaluate({}, 3, kLeftCtrl, true), kCtrlUp);
  EXPECT_EQ(Evaluate({3}, 3, kLeftCtrl, true), kCtrlDown);
  EXPECT_EQ(Evaluate({}, 3, kLeftCtrl, false), (Lines{"release key 1d"}));
}

TEST_F(RelayTest, ReleaseGoesToWhatThePressPressed) {
  struct Case {
    const char* name;
    OutputTarget pressed;
    std::optional<OutputTarget> later;  // the binding in force at the release
    Lines release;
  };
  const Case cases[] = {
      {"another key", kLeftCtrl, kA, {"release key 1d"}},
      {"mouse, then the keyboard", MouseButton::Middle, kLeftCtrl, {"release mouse 2"}},
      {"keyboard, then a mouse button", kLeftCtrl, MouseButton::Left, {"release key 1d"}},
      {"keyboard, then no target", kLeftCtrl, std::nullopt, {"release key 1d"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Relay relay(output_, sound_);
    relay.Evaluate(Held({3}), 3, c.pressed, false);
    relay.Evaluate(Held({3}), 3, c.later, false);  // still held: nothing, whatever the binding
    log_->clear();
    relay.Evaluate(Held({}), 3, c.later, false);
    EXPECT_EQ(*log_, c.release);
    EXPECT_FALSE(relay.Held());
  }
  // The next press uses the binding in force then.
  EXPECT_EQ(Evaluate({3}, 3, kLeftCtrl, false), (Lines{"press key 1d"}));
  EXPECT_EQ(Evaluate({}, 3, kA, false), (Lines{"release key 1d"}));
  EXPECT_EQ(Evaluate({3}, 3, kA, false), (Lines{"press key 1e"}));
}

TEST_F(RelayTest, WithoutATargetThePressStillPlaysAndIsRemembered) {
  EXPECT_EQ(Evaluate({3}, 3, std::nullopt, true), (Lines{"sound mikestart.wav"}));
  EXPECT_TRUE(relay_.Held());
  EXPECT_EQ(Evaluate({3}, 3, kLeftCtrl, true), Lines{});  // no second press
  // The release answers the press that sent nothing: it sends nothing either.
  EXPECT_EQ(Evaluate({}, 3, kLeftCtrl, true), (Lines{"sound mikestop.wav"}));
  EXPECT_FALSE(relay_.Held());
  EXPECT_EQ(output_.events, 0);
}

TEST_F(RelayTest, ReleaseHeldLetsGoAtOnceAndOnlyOnce) {
  EXPECT_EQ(ReleaseHeld(true), Lines{});  // nothing held: nothing
  Evaluate({3}, 3, kLeftCtrl, true);
  EXPECT_TRUE(relay_.Held());
  EXPECT_EQ(ReleaseHeld(true), kCtrlUp);
  EXPECT_FALSE(relay_.Held());
  EXPECT_EQ(ReleaseHeld(true), Lines{});
  // The button still down afterwards is a new press, as after any release.
  EXPECT_EQ(Evaluate({3}, 3, kLeftCtrl, true), kCtrlDown);
  EXPECT_EQ(ReleaseHeld(false), (Lines{"release key 1d"}));
}

TEST_F(RelayTest, NoBoundButtonNeverPresses) {
  ButtonSnapshot all;
  all.set();
  relay_.Evaluate(all, std::nullopt, kLeftCtrl, true);
  EXPECT_TRUE(log_->empty());
  EXPECT_FALSE(relay_.Held());
}

}  // namespace
}  // namespace pivrel::core
