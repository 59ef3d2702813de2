#include "relay/RelayEngine.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/fake/RecordingOutput.h"
#include "platform/fake/ScriptedInput.h"
#include "relay/BindingTables.h"
#include "relay/RelayDecision.h"
#include "support/RecordingNotices.h"

namespace pivrel::relay {
namespace {

using platform::fake::DeviceOp;
using Lines = std::vector<std::string>;

std::array<std::uint8_t, kControllerButtons> Buttons(std::initializer_list<int> held) {
  std::array<std::uint8_t, kControllerButtons> bytes{};
  for (int b : held) bytes[static_cast<std::size_t>(b)] = 0x80;
  return bytes;
}

TEST(PressedButtons, TextListsHeldNumbersInTwoDigits) {
  EXPECT_EQ(PressedButtons::FromState(Buttons({0, 3, 12})).Text(), "000312");
  EXPECT_EQ(PressedButtons::FromState(Buttons({})).Text(), "");
  std::array<std::uint8_t, kControllerButtons> all;
  all.fill(0xFF);
  EXPECT_EQ(PressedButtons::FromState(all).Text().size(), 284u);
  // Only the high bit counts.
  std::array<std::uint8_t, kControllerButtons> low{};
  low[5] = 0x7F;
  EXPECT_TRUE(PressedButtons::FromState(low).Empty());
}

TEST(RelayDecision, BoundButtonMatchesByNumber) {
  struct Case {
    const char* bound;
    std::initializer_list<int> held;
    bool pressed;
  };
  const Case cases[] = {
      {"03", {3}, true},
      {"03", {0, 3, 12}, true},
      {"03", {0, 12}, false},
      {"30", {0, 3}, false},  // "0003" is not "30" in any chunk
      {"00", {0}, true},
      {"99", {99}, true},
      {"031", {3}, true},  // only the first two characters count
      {"031", {31}, false},
      {"", {0, 1, 2, 3}, false},
      {"3", {3, 30}, false},
      {"a3", {3}, false},
      {" 3", {3}, false},
      // Three-digit buttons never stand in for another number.
      {"01", {100, 101}, false},
      {"10", {100}, false},
      {"12", {127}, false},
      {"11", {111, 112}, false},
      {"10", {10, 100}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("bound '") + c.bound + "'");
    const auto bytes = Buttons(c.held);
    EXPECT_EQ(IsBoundButtonPressed(PressedButtons::FromState(bytes), c.bound), c.pressed);
    EXPECT_EQ(DecideRelay(bytes, c.bound, false),
              (RelayDecision{c.pressed ? RelayOutcome::Press : RelayOutcome::Nothing, c.pressed}));
    EXPECT_EQ(DecideRelay(bytes, c.bound, true),
              (RelayDecision{c.pressed ? RelayOutcome::Nothing : RelayOutcome::Release, c.pressed}));
  }
}

// One step of a scenario: change something, then run one tick (or the
// release entry point), and compare what came out.
struct Step {
  std::vector<int> held;
  Lines output;          // sounds and events of this step, in order
  Lines log = {};        // task monitor lines of this step
  std::function<void(platform::fake::DeviceScript&, AppState&)> before = nullptr;
  bool release_held = false;  // call ReleaseHeld instead of ticking
};

struct Binding {
  const char* joy_button = "03";
  const char* device = "Keyboard";
  const char* code = "0x1d";
  std::uint8_t sound = 1;
};

struct Scenario {
  const char* name;
  Binding binding;
  std::vector<Step> steps;
};

class RelayEngineTest : public ::testing::Test {
 protected:
  RelayEngineTest() {
    pad_ = devices_.AddController("pad");
    std::unique_ptr<platform::InputRoot> root;
    devices_.Factory()(root);
    root->CreateDevice(platform::DeviceGuid{"pad"}, state_.JoystickDevice);
  }

  void Bind(const Binding& b) {
    state_.BoundJoyButton = b.joy_button;
    state_.TargetDevice = b.device;
    state_.SoundOn = b.sound;
    ApplyBinding(b.device, b.code, state_.Output, errors_);
  }

  void Run(const Scenario& s) {
    SCOPED_TRACE(s.name);
    // Scenarios share the fixture: start each from a plugged, acquired pad
    // nothing held (the previous one ends with ReleaseHeld) and nothing applied.
    ASSERT_FALSE(engine_.BoundHeld());
    pad_->unplugged = false;
    pad_->queued.clear();
    state_.Output = {};
    Bind(s.binding);
    state_.JoystickDevice->Acquire();
    int n = 0;
    for (const Step& step : s.steps) {
      SCOPED_TRACE("step " + std::to_string(n++));
      pad_->ReleaseAll();
      for (int b : step.held) pad_->buttons[static_cast<std::size_t>(b)] = 0x80;
      if (step.before) step.before(*pad_, state_);
      output_->clear();
      log_.lines.clear();
      if (step.release_held) {
        engine_.ReleaseHeld();
      } else {
        engine_.PollBoundButton();
      }
      EXPECT_EQ(*output_, step.output);
      EXPECT_EQ(log_.lines, step.log);
    }
  }

  platform::fake::ScriptedInputSystem devices_;
  std::shared_ptr<platform::fake::DeviceScript> pad_;
  AppState state_;
  testing::RecordingTaskMonitor log_;
  testing::RecordingErrorBox errors_;
  std::shared_ptr<platform::fake::OutputLog> output_ = std::make_shared<platform::fake::OutputLog>();
  platform::fake::RecordingEventSink sink_{output_};
  platform::fake::RecordingSoundPlayer sound_{output_};
  RelayEngine engine_{state_, sink_, sound_, log_};
};

const Lines kCtrlDown = {"sound mikestart.wav", "key 11 1d 0"};
const Lines kCtrlUp = {"sound mikestop.wav", "key 11 1d 2"};

TEST_F(RelayEngineTest, EdgesOfTheBoundButton) {
  const Scenario scenarios[] = {
      {"key with sounds: sound first, then the event",
       {},
       {{{}, {}}, {{3}, kCtrlDown}, {{3}, {}}, {{3}, {}}, {{}, kCtrlUp}, {{}, {}}, {{3}, kCtrlDown}}},
      {"sounds off", {.sound = 0}, {{{3}, {"key 11 1d 0"}}, {{3}, {}}, {{}, {"key 11 1d 2"}}}},
      {"sound switch read at each emission",
       {.sound = 0},
       {{{3}, {"key 11 1d 0"}}, {{}, kCtrlUp, {}, [](auto&, AppState& s) { s.SoundOn = 1; }}}},
      {"other buttons come and go around the bound one",
       {},
       {{{0, 3, 12}, kCtrlDown}, {{0, 3}, {}}, {{0, 12}, kCtrlUp}, {{12}, {}}}},
      {"bound 30 is not found in buttons 0 and 3", {.joy_button = "30"}, {{{0, 3}, {}}, {{30}, {"sound mikestart.wav", "key 11 1d 0"}}}},
      {"empty binding never presses", {.joy_button = ""}, {{{0, 1, 2, 3, 33}, {}}}},
      {"one-character binding never presses", {.joy_button = "3"}, {{{3, 30}, {}}}},
      {"binding 031 behaves as 03", {.joy_button = "031"}, {{{31}, {}}, {{3}, kCtrlDown}}},
      {"mouse index 1",
       {.device = "Mouse", .code = "1", .sound = 0},
       {{{3}, {"mouse 8 0"}}, {{}, {"mouse 10 0"}}}},
      {"mouse index 4 carries the second extra button",
       {.device = "Mouse", .code = "4", .sound = 0},
       {{{3}, {"mouse 80 2"}}, {{}, {"mouse 100 2"}}}},
      {"device text other than Keyboard sends the mouse values in force",
       {.device = "keyboard"},
       {{{3}, {"sound mikestart.wav", "mouse 0 0"}}, {{}, {"sound mikestop.wav", "mouse 0 0"}}}},
      {"empty device text also sends mouse events",
       {.device = ""},
       {{{3}, {"sound mikestart.wav", "mouse 0 0"}}}},
      {"many buttons down, 99 bound", {.joy_button = "99"}, {{{0, 50, 99, 100, 127}, kCtrlDown}}},
      {"three-digit buttons never match a two-digit binding",
       {.joy_button = "01"},
       {{{100, 101}, {}}, {{1, 100, 101}, kCtrlDown}, {{100, 101}, kCtrlUp}}},
      {"bound 10 and button 100", {.joy_button = "10"}, {{{100, 105}, {}}, {{10}, kCtrlDown}, {{100}, kCtrlUp}}},
  };
  for (const Scenario& s : scenarios) {
    Run(s);
    engine_.ReleaseHeld();
  }
}

TEST_F(RelayEngineTest, FailedReadsAndPollsChangeNothing) {
  const Scenario scenarios[] = {
      {"poll fails while held and the button is let go: the release waits for a read",
       {},
       {{{3}, kCtrlDown},
        {{}, {}, {}, [](auto& pad, auto&) { pad.Queue(DeviceOp::Poll, {platform::DIERR_INPUTLOST}); }},
        {{}, kCtrlUp}}},
      {"state read fails three times",
       {},
       {{{3},
         {},
         {"Error: failed to get state"},
         [](auto& pad, auto&) {
           pad.Queue(DeviceOp::GetDeviceState,
                     {platform::DIERR_INPUTLOST, platform::DIERR_GENERIC, platform::DIERR_NOTACQUIRED});
         }},
        {{3}, {}, {"Error: failed to get state"}},
        {{3}, {}, {"Error: failed to get state"}},
        {{3}, kCtrlDown}}},
      {"a failed read does not release what is held",
       {},
       {{{3}, kCtrlDown},
        {{}, {}, {"Error: failed to get state"},
         [](auto& pad, auto&) { pad.Queue(DeviceOp::GetDeviceState, {platform::DIERR_GENERIC}); }},
        {{}, kCtrlUp}}},
  };
  for (const Scenario& s : scenarios) {
    Run(s);
    engine_.ReleaseHeld();
  }
}

TEST_F(RelayEngineTest, NoKeyIsLeftDown) {
  const Scenario scenarios[] = {
      {"unbinding while held releases at once, with its sound",
       {},
       {{{3}, kCtrlDown}, {{3}, kCtrlUp, {}, nullptr, true}, {{}, {}}, {{3}, {}, {}, nullptr, true}}},
      {"nothing held: the release entry point does nothing", {}, {{{}, {}, {}, nullptr, true}}},
      {"a new key captured while held: the release goes to the key that was pressed",
       {},
       {{{3}, kCtrlDown},
        {{3}, {}, {}, [](auto&, AppState& s) { s.Output = {0x1E, 0x41, 0, 0, 0}; }},
        {{}, kCtrlUp},
        {{3}, {"sound mikestart.wav", "key 41 1e 0"}}}},
      {"switched from mouse to keyboard while held: the mouse button is released",
       {.device = "Mouse", .code = "2", .sound = 0},
       {{{3}, {"mouse 20 0"}},
        {{3}, {}, {}, [](auto&, AppState& s) { s.TargetDevice = "Keyboard"; }},
        {{}, {"mouse 40 0"}}}},
      {"controller unplugged while held: released at the next tick",
       {},
       {{{3}, kCtrlDown},
        {{3}, kCtrlUp, {}, [](auto& pad, auto&) { pad.unplugged = true; }},
        {{3}, {}},
        {{3}, {}}}},
      {"controller unplugged during the read",
       {},
       {{{3}, kCtrlDown},
        {{3}, kCtrlUp, {"Error: failed to get state"},
         [](auto& pad, auto&) { pad.Queue(DeviceOp::GetDeviceState, {platform::DIERR_UNPLUGGED}); }}}},
  };
  for (const Scenario& s : scenarios) {
    Run(s);
    engine_.ReleaseHeld();
  }
}

TEST_F(RelayEngineTest, FirstTickOnlyAcquires) {
  Bind({});
  pad_->Hold({3});
  devices_.journal->Clear();
  pad_->Queue(DeviceOp::Acquire, {platform::DIERR_INPUTLOST, platform::DIERR_INPUTLOST});
  engine_.PollBoundButton();
  EXPECT_EQ(devices_.journal->Entries(), (Lines{"pad.Poll", "pad.Acquire", "pad.Acquire", "pad.Acquire"}));
  EXPECT_TRUE(output_->empty());
  EXPECT_FALSE(engine_.BoundHeld());

  devices_.journal->Clear();
  engine_.PollBoundButton();
  EXPECT_EQ(devices_.journal->Entries(), (Lines{"pad.Poll", "pad.GetDeviceState"}));
  EXPECT_EQ(*output_, kCtrlDown);
  EXPECT_TRUE(engine_.BoundHeld());
}

TEST_F(RelayEngineTest, AcquireThatNeverSettlesDoesNotHangTheTick) {
  Bind({});
  for (int i = 0; i < 200; ++i) pad_->Queue(DeviceOp::Acquire, {platform::DIERR_INPUTLOST});
  devices_.journal->Clear();
  engine_.PollBoundButton();
  EXPECT_EQ(devices_.journal->Entries().size(), 1u + platform::kMaxAcquireAttempts);
}

TEST_F(RelayEngineTest, WithoutAControllerATickTouchesNothing) {
  Bind({});
  state_.JoystickDevice.reset();
  devices_.journal->Clear();
  engine_.PollBoundButton();
  EXPECT_EQ(devices_.journal->Entries(), Lines{});
  EXPECT_TRUE(output_->empty());
  EXPECT_TRUE(log_.lines.empty());
}

}  // namespace
}  // namespace pivrel::relay
