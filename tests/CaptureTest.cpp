#include "relay/Capture.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/fake/ScriptedInput.h"
#include "support/RecordingNotices.h"

namespace pivrel::relay {
namespace {

using platform::fake::DeviceOp;
using Lines = std::vector<std::string>;

const char* TimerName(WindowTimer t) {
  switch (t) {
    case WindowTimer::Timer1: return "Timer1";
    case WindowTimer::SetTimer1: return "SetTimer1";
    case WindowTimer::SetTimer2: return "SetTimer2";
  }
  return "?";
}

// The main window's timers and labels and the prompt, in one journal. The
// prompt's modal loop runs the steps queued in `while_prompt_up` until a
// close request comes, as the real loop runs timer ticks.
class FakeWindows final : public MainWindowControls, public CaptureWindows {
 public:
  explicit FakeWindows(Lines& journal) : journal_(journal) {}

  void SetButtonEnabled(CommandButton, bool) override {}
  void SetTimerEnabled(WindowTimer timer, bool enabled) override {
    if (timers[timer] == enabled) return;
    timers[timer] = enabled;
    journal_.push_back(std::string(TimerName(timer)) + (enabled ? " on" : " off"));
  }
  bool IsTimerEnabled(WindowTimer timer) const override { return timers.at(timer); }

  void SetKeyLabel(std::string_view caption) override { journal_.push_back("Label1 " + std::string(caption)); }
  void SetButtonLabel(std::string_view caption) override { journal_.push_back("Label2 " + std::string(caption)); }
  std::string Label4Caption() const override { return label4; }
  void SetPromptText(std::string_view text) override { prompt_text = text; }
  bool PromptShowing() const override { return showing_; }
  void ShowPromptModal() override {
    journal_.push_back("prompt shown");
    showing_ = true;
    close_requested_ = false;
    while (!close_requested_) {
      if (while_prompt_up.empty()) throw std::logic_error("the prompt would never close");
      auto step = std::move(while_prompt_up.front());
      while_prompt_up.pop_front();
      step();
    }
    showing_ = false;
    journal_.push_back("prompt closed");
  }
  void ClosePrompt() override {
    if (showing_ && !close_requested_) journal_.push_back("prompt close requested");
    if (showing_) close_requested_ = true;
  }

  std::map<WindowTimer, bool> timers{
      {WindowTimer::Timer1, false}, {WindowTimer::SetTimer1, false}, {WindowTimer::SetTimer2, false}};
  std::string label4 = "0";
  std::string prompt_text;
  std::deque<std::function<void()>> while_prompt_up;

 private:
  Lines& journal_;
  bool showing_ = false;
  bool close_requested_ = false;
};

// Devices, shared state, windows and the capture, wired together.
struct CaptureRig {
  CaptureRig() {
    pad_ = devices_.AddController("pad");
    devices_.journal = nullptr;
    std::unique_ptr<platform::InputRoot> root;
    devices_.Factory()(root);
    root->CreateDevice(platform::DeviceGuid{"pad"}, state_.JoystickDevice);
    root->CreateDevice(platform::GUID_SysKeyboard, state_.KeyboardDevice);
    root->CreateDevice(platform::GUID_SysMouse, state_.MouseDevice);
  }

  // The relay switched on, as "Bind" leaves it.
  void Bound() {
    state_.EngineOn = 1;
    windows_.label4 = "1";
    windows_.timers[WindowTimer::Timer1] = true;
  }

  void AcquireAll() {
    state_.JoystickDevice->Acquire();
    state_.KeyboardDevice->Acquire();
    state_.MouseDevice->Acquire();
  }

  platform::fake::ScriptedInputSystem devices_;
  std::shared_ptr<platform::fake::DeviceScript> pad_;
  AppState state_;
  Lines journal_;
  FakeWindows windows_{journal_};
  testing::RecordingTaskMonitor log_;
  testing::RecordingErrorBox errors_;
  std::function<void(std::string_view, std::string_view)> store_ = [this](std::string_view name,
                                                                          std::string_view value) {
    journal_.push_back("store " + std::string(name) + "=" + std::string(value));
  };
  Capture capture_{state_, windows_, windows_, log_, errors_,
                   [this](std::string_view n, std::string_view v) { store_(n, v); }};
};

class CaptureTest : public ::testing::Test, public CaptureRig {};

TEST_F(CaptureTest, ButtonCaptureBindsTheLowestHeldButtonFromInsideThePrompt) {
  Bound();
  capture_.Button2Click();
  EXPECT_EQ(journal_, (Lines{"Timer1 off", "SetTimer1 on"}));
  journal_.clear();

  capture_.CaptureJoystickButton();  // first tick: the poll fails and acquires
  EXPECT_EQ(journal_, Lines{});
  EXPECT_TRUE(pad_->acquired);

  // The second tick opens the prompt; ticks inside it find nothing, then 3 and 7.
  windows_.while_prompt_up = {
      [&] { capture_.CaptureJoystickButton(); },
      [&] {
        pad_->Hold({3, 7});
        capture_.CaptureJoystickButton();
      },
  };
  capture_.CaptureJoystickButton();
  EXPECT_EQ(windows_.prompt_text, "Please press a joystick button !");
  EXPECT_EQ(journal_, (Lines{"prompt shown", "store Jbutton=03", "Label2 Joy 03", "SetTimer1 off",
                             "prompt close requested", "Timer1 on", "prompt closed",
                             // the opening tick resumes and reads once more: still held
                             "store Jbutton=03", "Label2 Joy 03"}));
  EXPECT_EQ(state_.BoundJoyButton, "03");
}

TEST_F(CaptureTest, ButtonCaptureTable) {
  struct Case {
    const char* name;
    bool bound;
    std::initializer_list<int> held;
    std::string bound_text;  // empty: nothing bound
    bool timer1_after;
  };
  const Case cases[] = {
      {"relay bound resumes", true, {3, 7}, "03", true},
      {"relay off stays off", false, {12}, "12", false},
      {"three-digit buttons are skipped", false, {100, 127, 42}, "42", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CaptureRig t;
    if (c.bound) t.Bound();
    t.AcquireAll();
    t.capture_.Button2Click();
    t.pad_->Hold(c.held);
    t.windows_.while_prompt_up = {[&] { t.capture_.CaptureJoystickButton(); }};
    t.capture_.CaptureJoystickButton();
    EXPECT_EQ(t.state_.BoundJoyButton, c.bound_text);
    EXPECT_FALSE(t.windows_.timers[WindowTimer::SetTimer1]);
    EXPECT_EQ(t.windows_.timers[WindowTimer::Timer1], c.timer1_after);
  }
}

TEST_F(CaptureTest, ButtonsOfOneHundredAndMoreAloneBindNothing) {
  AcquireAll();
  capture_.Button2Click();
  pad_->Hold({100, 101});
  windows_.while_prompt_up = {[&] { capture_.CaptureJoystickButton(); }, [&] { capture_.FormKeyDown(kEscapeKey); }};
  capture_.CaptureJoystickButton();
  EXPECT_EQ(state_.BoundJoyButton, "");
  for (const auto& line : journal_) EXPECT_EQ(line.find("store"), std::string::npos) << line;
}

TEST_F(CaptureTest, ButtonCaptureReadFailureEndsTheCapture) {
  Bound();
  AcquireAll();
  capture_.Button2Click();
  pad_->Hold({3});
  windows_.while_prompt_up = {[&] {
    pad_->Queue(DeviceOp::GetDeviceState, {platform::DIERR_INPUTLOST, platform::DIERR_INPUTLOST});
    capture_.CaptureJoystickButton();
  }};
  journal_.clear();
  capture_.CaptureJoystickButton();
  EXPECT_EQ(log_.lines, (Lines{"Error: failed getting state", "Error: failed getting state"}));
  EXPECT_EQ(state_.BoundJoyButton, "");
  EXPECT_FALSE(windows_.timers[WindowTimer::SetTimer1]);
  EXPECT_TRUE(windows_.timers[WindowTimer::Timer1]);
}

TEST_F(CaptureTest, EscDuringACapture) {
  struct Case {
    const char* name;
    bool key_capture;
    bool bound;
    bool held_when_resuming;  // a button or key held when the opening tick resumes
    Lines stored;
    bool timer1_after;
  };
  const Case cases[] = {
      {"button capture, relay bound", false, true, false, {}, true},
      {"button capture, relay off", false, false, false, {}, false},
      {"button capture, a button held as the opening tick resumes", false, true, true, {"store Jbutton=05"}, true},
      {"key capture, relay bound: the relay ran throughout", true, true, false, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CaptureRig t;
    if (c.bound) t.Bound();
    t.AcquireAll();
    if (c.key_capture) {
      t.capture_.Button3Click();
      EXPECT_EQ(t.windows_.timers[WindowTimer::Timer1], c.bound);
      t.windows_.while_prompt_up = {[&] { t.capture_.FormKeyDown('A'); },  // ignored
                                    [&] { t.capture_.FormKeyDown(kEscapeKey); }};
      t.capture_.CaptureKeyOrMouseButton();
      EXPECT_EQ(t.windows_.prompt_text, "         Please press a key !");
    } else {
      t.capture_.Button2Click();
      // The button goes down inside the prompt after its last tick, just
      // before Esc: the opening tick, resuming, still sees it.
      if (c.held_when_resuming) t.windows_.while_prompt_up.push_back([&] { t.pad_->Hold({5}); });
      t.windows_.while_prompt_up.push_back([&] { t.capture_.FormKeyDown(kEscapeKey); });
      t.capture_.CaptureJoystickButton();
    }
    Lines stored;
    for (const auto& line : t.journal_) {
      if (line.rfind("store", 0) == 0) stored.push_back(line);
    }
    EXPECT_EQ(stored, c.stored);
    EXPECT_FALSE(t.windows_.timers[WindowTimer::SetTimer1]);
    EXPECT_FALSE(t.windows_.timers[WindowTimer::SetTimer2]);
    EXPECT_EQ(t.windows_.timers[WindowTimer::Timer1], c.timer1_after);
  }
}

TEST_F(CaptureTest, KeyCaptureTable) {
  struct Case {
    const char* name;
    std::initializer_list<int> keys;
    std::initializer_list<int> mouse_buttons;
    Lines journal;  // from the tick that finds the press
    const char* target;
    OutputParameters output;
    Lines boxes = {};
  };
  const Case cases[] = {
      {"two keys: the lowest",
       {0x2a, 0x1d},
       {},
       {"SetTimer2 off", "Label1 Key 0x1d", "store Default device=Keyboard", "store Keyboardkey=0x1d",
        "prompt close requested"},
       "Keyboard",
       {0x1D, 0x11, 0, 0, 0}},
      {"two mouse buttons: the highest ends bound",
       {},
       {0, 2},
       {"SetTimer2 off", "Label1 Mouse 00", "store Default device=Mouse", "store MouseButton=0",
        "prompt close requested", "Label1 Mouse 02", "store Default device=Mouse", "store MouseButton=2"},
       "Mouse",
       {0, 0, 0x0020, 0x0040, 0}},
      {"a key and a mouse button: the mouse button wins, the key is stored",
       {0x1e},
       {1},
       {"SetTimer2 off", "Label1 Key 0x1e", "store Default device=Keyboard", "store Keyboardkey=0x1e",
        "prompt close requested", "Label1 Mouse 01", "store Default device=Mouse", "store MouseButton=1"},
       "Mouse",
       {0x1E, 0x41, 0x0008, 0x0010, 0}},
      {"a key the tables refuse: shown, still stored",
       {0x2b},
       {},
       {"SetTimer2 off", "Label1 Key 0x2b", "store Default device=Keyboard", "store Keyboardkey=0x2b",
        "prompt close requested"},
       "Keyboard",
       {},
       {"This key isn\u00B4t supported yet !"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CaptureRig t;
    t.AcquireAll();
    t.capture_.Button3Click();
    t.windows_.while_prompt_up = {[&] {
      t.devices_.keyboard->Hold(c.keys);
      t.devices_.mouse->Hold(c.mouse_buttons);
      t.journal_.clear();
      t.capture_.CaptureKeyOrMouseButton();
    }};
    t.capture_.CaptureKeyOrMouseButton();
    // The opening tick read before anything was held: it binds nothing more.
    Lines expected = c.journal;
    expected.push_back("prompt closed");
    EXPECT_EQ(t.journal_, expected);
    EXPECT_EQ(t.state_.TargetDevice, c.target);
    EXPECT_EQ(t.state_.Output, c.output);
    EXPECT_EQ(t.errors_.shown, c.boxes);
  }
}

TEST_F(CaptureTest, KeyCaptureOpeningTickBindsWhatWasHeldBeforeThePrompt) {
  AcquireAll();
  capture_.Button3Click();
  devices_.keyboard->Hold({0x39});  // Space, held as the first tick reads
  windows_.while_prompt_up = {[&] {
    devices_.keyboard->Hold({0x1d});
    capture_.CaptureKeyOrMouseButton();
  }};
  capture_.CaptureKeyOrMouseButton();
  EXPECT_EQ(state_.BoundKeyCode, "0x39");  // in place of the one chosen while the prompt was up
  EXPECT_EQ(state_.Output, (OutputParameters{0x39, 0x20, 0, 0, 0}));
}

TEST_F(CaptureTest, FirstKeyCaptureAcquiresTheKeyboardThenTheMouse) {
  // Nothing acquired yet: the first tick acquires the keyboard and opens the
  // prompt with cleared arrays; the mouse is acquired by the next tick.
  devices_.keyboard->Hold({0x1d});
  devices_.mouse->Hold({1});
  capture_.Button3Click();
  windows_.while_prompt_up = {[&] {
    EXPECT_TRUE(devices_.keyboard->acquired);
    EXPECT_FALSE(devices_.mouse->acquired);
    capture_.CaptureKeyOrMouseButton();  // binds the key; acquires the mouse
    EXPECT_TRUE(devices_.mouse->acquired);
  }};
  capture_.CaptureKeyOrMouseButton();
  EXPECT_EQ(state_.TargetDevice, "Keyboard");
}

TEST_F(CaptureTest, MissingKeyboardOrMouseIsNeverTouched) {
  state_.KeyboardDevice.reset();
  devices_.mouse->Hold({4});
  state_.MouseDevice->Acquire();
  capture_.Button3Click();
  windows_.while_prompt_up = {[&] { capture_.CaptureKeyOrMouseButton(); }};
  capture_.CaptureKeyOrMouseButton();
  EXPECT_EQ(state_.BoundMouseButton, "4");
}

TEST_F(CaptureTest, AFailedStoreEndsTheCaptureAndIsRaisedOnce) {
  struct Case {
    const char* name;
    bool key_capture;
  };
  for (const Case& c : {Case{"button", false}, Case{"key", true}}) {
    SCOPED_TRACE(c.name);
    CaptureRig t;
    t.Bound();
    t.AcquireAll();
    int failures = 0;
    t.store_ = [](std::string_view name, std::string_view) {
      throw std::runtime_error("Failed to set data for '" + std::string(name) + "'");
    };
    t.pad_->Hold({3});
    t.devices_.keyboard->Hold({0x1d});
    auto tick = [&] {
      try {
        c.key_capture ? t.capture_.CaptureKeyOrMouseButton() : t.capture_.CaptureJoystickButton();
      } catch (const std::runtime_error&) {
        ++failures;  // the error display
      }
    };
    c.key_capture ? t.capture_.Button3Click() : t.capture_.Button2Click();
    t.windows_.while_prompt_up = {tick};
    tick();
    EXPECT_FALSE(t.windows_.timers[WindowTimer::SetTimer1]);
    EXPECT_FALSE(t.windows_.timers[WindowTimer::SetTimer2]);
    EXPECT_TRUE(t.windows_.timers[WindowTimer::Timer1]);
    EXPECT_FALSE(t.windows_.PromptShowing());
    // Shown once: the opening tick, resuming with the button or key still
    // held, does not try again.
    EXPECT_EQ(failures, 1);
  }
}

TEST_F(CaptureTest, ClosingTheProgramDuringAPromptTouchesNoReleasedDevice) {
  AcquireAll();
  capture_.Button2Click();
  windows_.while_prompt_up = {[&] {
    capture_.Shutdown();
    state_.JoystickDevice.reset();  // released by the close sequence
    windows_.ClosePrompt();
  }};
  capture_.CaptureJoystickButton();
  EXPECT_TRUE(pad_->released);
  EXPECT_EQ(state_.BoundJoyButton, "");
  capture_.CaptureKeyOrMouseButton();  // a tick still queued does nothing
  EXPECT_EQ(journal_.back(), "prompt closed");
}

}  // namespace
}  // namespace pivrel::relay
