#include "core/Capture.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <vector>

#include "CorePrinters.h"

namespace pivrel::core {
namespace {

using Action = Capture::ButtonStep::Action;
using Status = ControllerRead::Status;

ControllerRead Read(std::initializer_list<int> held, Status status = Status::Buttons) {
  ControllerRead read;
  read.status = status;
  for (int b : held) read.buttons.set(static_cast<std::size_t>(b));
  return read;
}

HeldInput Holding(std::initializer_list<int> keys, std::initializer_list<int> mouse_buttons = {}) {
  HeldInput held;
  for (int k : keys) held.keys.set(static_cast<std::size_t>(k));
  for (int m : mouse_buttons) held.mouse_buttons.set(static_cast<std::size_t>(m));
  return held;
}

// A controller capture whose prompt is already open.
Capture PromptingForAButton() {
  Capture capture;
  capture.Start(Capture::Mode::ControllerButton);
  EXPECT_EQ(capture.OnControllerRead(Read({})).action, Action::OpenPrompt);
  return capture;
}

TEST(ControllerCapture, FirstReadOpensThePromptAndBindsNothing) {
  Capture capture;
  capture.Start(Capture::Mode::ControllerButton);
  EXPECT_FALSE(capture.PromptOpen());
  // Held already when the prompt comes up: not taken from this read.
  EXPECT_EQ(capture.OnControllerRead(Read({3})).action, Action::OpenPrompt);
  EXPECT_TRUE(capture.PromptOpen());
  EXPECT_EQ(capture.CurrentMode(), Capture::Mode::ControllerButton);

  const auto step = capture.OnControllerRead(Read({3}));
  EXPECT_EQ(step.action, Action::Bind);
  EXPECT_EQ(step.button, 3);
  EXPECT_EQ(capture.CurrentMode(), Capture::Mode::Idle);
  EXPECT_FALSE(capture.PromptOpen());
}

TEST(ControllerCapture, TheLowestHeldButtonBelowOneHundredIsBound) {
  struct Case {
    std::initializer_list<int> held;
    std::optional<int> bound;  // nothing: keeps waiting
  };
  const Case cases[] = {
      {{3, 7}, 3},        {{12}, 12},         {{0, 127}, 0},       {{99, 100}, 99},
      {{100, 127, 42}, 42}, {{100, 101}, std::nullopt}, {{127}, std::nullopt}, {{}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::vector<int>(c.held)));
    Capture capture = PromptingForAButton();
    const auto step = capture.OnControllerRead(Read(c.held));
    if (c.bound) {
      EXPECT_EQ(step.action, Action::Bind);
      EXPECT_EQ(step.button, *c.bound);
      EXPECT_EQ(capture.CurrentMode(), Capture::Mode::Idle);
    } else {
      EXPECT_EQ(step.action, Action::None);
      EXPECT_EQ(capture.CurrentMode(), Capture::Mode::ControllerButton);
      EXPECT_TRUE(capture.PromptOpen());
    }
  }
}

TEST(ControllerCapture, ADeviceNotBeingReadIsWaitedFor) {
  Capture capture;
  capture.Start(Capture::Mode::ControllerButton);
  // Not being read yet: no prompt, however often.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(capture.OnControllerRead(Read({3}, Status::NotReading)).action, Action::None);
    EXPECT_FALSE(capture.PromptOpen());
  }
  EXPECT_EQ(capture.OnControllerRead(Read({})).action, Action::OpenPrompt);
  // Stops being read with the prompt up: the capture stays armed.
  EXPECT_EQ(capture.OnControllerRead(Read({3}, Status::NotReading)).action, Action::None);
  EXPECT_EQ(capture.CurrentMode(), Capture::Mode::ControllerButton);
  EXPECT_TRUE(capture.PromptOpen());
  EXPECT_EQ(capture.OnControllerRead(Read({5})).button, 5);
}

TEST(ControllerCapture, AFailedReadEndsIt) {
  Capture capture = PromptingForAButton();
  EXPECT_EQ(capture.OnControllerRead(Read({3}, Status::ReadFailed)).action, Action::ReadFailed);
  EXPECT_EQ(capture.CurrentMode(), Capture::Mode::Idle);
  EXPECT_EQ(capture.OnControllerRead(Read({3})).action, Action::None);
}

TEST(ControllerCapture, ReadsOutsideItDoNothing) {
  Capture capture;
  EXPECT_EQ(capture.OnControllerRead(Read({3})).action, Action::None);
  capture.Start(Capture::Mode::KeyOrMouse);
  EXPECT_EQ(capture.OnControllerRead(Read({3})).action, Action::None);

  Capture ended = PromptingForAButton();
  ended.End();
  EXPECT_EQ(ended.CurrentMode(), Capture::Mode::Idle);
  EXPECT_FALSE(ended.PromptOpen());
  EXPECT_EQ(ended.OnControllerRead(Read({3})).action, Action::None);
}

TEST(Capture, StartingAgainReplacesTheArmedCapture) {
  Capture capture = PromptingForAButton();
  capture.Start(Capture::Mode::KeyOrMouse);
  EXPECT_EQ(capture.CurrentMode(), Capture::Mode::KeyOrMouse);
  EXPECT_FALSE(capture.PromptOpen());
  EXPECT_TRUE(capture.OnHeldInput(Holding({0x1d})).open_prompt);
}

TEST(KeyCapture, FirstReadOpensThePromptAndBindsNothing) {
  Capture capture;
  capture.Start(Capture::Mode::KeyOrMouse);
  const auto opening = capture.OnHeldInput(Holding({0x39}, {0}));
  EXPECT_TRUE(opening.open_prompt);
  EXPECT_FALSE(opening.Binds());
  EXPECT_EQ(capture.CurrentMode(), Capture::Mode::KeyOrMouse);

  const auto nothing = capture.OnHeldInput(Holding({}));
  EXPECT_FALSE(nothing.open_prompt);
  EXPECT_FALSE(nothing.Binds());
  EXPECT_EQ(capture.CurrentMode(), Capture::Mode::KeyOrMouse);
}

TEST(KeyCapture, LowestKeyThenEachMouseButton) {
  using Buttons = std::vector<MouseButton>;
  struct Case {
    const char* name;
    std::initializer_list<int> keys;
    std::initializer_list<int> mouse_buttons;
    std::optional<std::uint8_t> key;
    Buttons buttons;  // in the order they bind
  };
  const Case cases[] = {
      {"two keys: the lowest", {0x2a, 0x1d}, {}, 0x1d, {}},
      {"Escape is a key like any other", {0x01, 0x1d}, {}, 0x01, {}},
      {"the highest codes", {0xff}, {}, 0xff, {}},
      {"two mouse buttons, in order", {}, {2, 0}, std::nullopt, {MouseButton::Left, MouseButton::Middle}},
      {"a key and a mouse button", {0x1e}, {1}, 0x1e, {MouseButton::Right}},
      {"all five mouse buttons", {}, {0, 1, 2, 3, 4}, std::nullopt,
       {MouseButton::Left, MouseButton::Right, MouseButton::Middle, MouseButton::FirstExtra,
        MouseButton::SecondExtra}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Capture capture;
    capture.Start(Capture::Mode::KeyOrMouse);
    capture.OnHeldInput({});
    const auto step = capture.OnHeldInput(Holding(c.keys, c.mouse_buttons));
    EXPECT_FALSE(step.open_prompt);
    EXPECT_TRUE(step.Binds());
    EXPECT_EQ(step.key_code, c.key);
    Buttons buttons;
    for (const auto& b : step.mouse_buttons) {
      if (b) buttons.push_back(*b);
    }
    EXPECT_EQ(buttons, c.buttons);
    EXPECT_EQ(capture.CurrentMode(), Capture::Mode::Idle);
    EXPECT_FALSE(capture.OnHeldInput(Holding(c.keys, c.mouse_buttons)).Binds());
  }
}

}  // namespace
}  // namespace pivrel::core
