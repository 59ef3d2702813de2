#include "core/Binding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "CorePrinters.h"
#include "core/StoredTexts.h"

namespace pivrel::core {
namespace {

constexpr KeyboardKey kLeftCtrl{0x1D, 0x11};

StoredValues Stored(std::string device, std::string key, std::string mouse, std::string button = "03") {
  StoredValues values;
  values.controller_button = std::move(button);
  values.keyboard_key = std::move(key);
  values.mouse_button = std::move(mouse);
  values.target_device = std::move(device);
  return values;
}

TEST(Binding, StoredTextsAreKeptAsReadAndAppliedOnlyOnRequest) {
  Binding binding;
  binding.SetStored(Stored("Keyboard", "0x1d", "1", "031"));
  EXPECT_EQ(binding.ControllerButtonText(), "031");
  EXPECT_EQ(binding.ControllerButton(), 3);
  EXPECT_EQ(binding.KeyText(), "0x1d");
  EXPECT_EQ(binding.MouseText(), "1");
  EXPECT_EQ(binding.TargetDeviceText(), "Keyboard");
  EXPECT_EQ(binding.Target(), std::nullopt);  // nothing applied yet

  EXPECT_EQ(binding.ApplyKeyText(), Binding::Applied::Yes);
  EXPECT_EQ(binding.Target(), OutputTarget{kLeftCtrl});
}

TEST(Binding, TargetFollowsTheDeviceTextExactly) {
  // Both kinds applied; the device text chooses. Only "Keyboard" itself
  // chooses the key; every other text, "Mouse" included, the mouse button.
  struct Case {
    const char* device;
    bool key;
  };
  const Case cases[] = {{"Keyboard", true}, {"Mouse", false},     {"keyboard", false},
                        {"Keyboards", false}, {" Keyboard", false}, {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    Binding binding;
    binding.SetStored(Stored(c.device, "0x1d", "3"));
    ASSERT_EQ(binding.ApplyKeyText(), Binding::Applied::Yes);
    ASSERT_EQ(binding.ApplyMouseText(), Binding::Applied::Yes);
    EXPECT_EQ(binding.Target(), c.key ? OutputTarget{kLeftCtrl} : OutputTarget{MouseButton::FirstExtra});
  }
}

TEST(Binding, RefusedValuesKeepWhatWasAppliedBefore) {
  struct Case {
    const char* text;
    bool mouse;
  };
  const Case cases[] = {
      {"0x2b", false}, {"0x54", false},       {"0xde", false}, {"256", false}, {"0x11d", false},
      {"-1", false},   {"-227", false},       {"0xFFFFFF1D", false},           {"2147483647", false},
      {"5", true},     {"-1", true},          {"0xFFFFFFFF", true},            {"-2147483648", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mouse ? "mouse " : "key ") + c.text);
    Binding binding;
    binding.SetStored(Stored(c.mouse ? "Mouse" : "Keyboard", "0x1d", "2"));
    ASSERT_EQ(binding.ApplyKeyText(), Binding::Applied::Yes);
    ASSERT_EQ(binding.ApplyMouseText(), Binding::Applied::Yes);
    const auto before = binding.Target();

    binding.SetStored(Stored(c.mouse ? "Mouse" : "Keyboard", c.mouse ? "0x1d" : c.text, c.mouse ? c.text : "2"));
    const Binding::Applied applied = c.mouse ? binding.ApplyMouseText() : binding.ApplyKeyText();
    EXPECT_EQ(applied, Binding::Applied::Unsupported);
    EXPECT_EQ(binding.Target(), before);
  }
}

TEST(Binding, EachKindKeepsItsLastAppliedValue) {
  Binding binding;
  ASSERT_EQ(binding.SetKey(0x1d), Binding::Applied::Yes);
  ASSERT_EQ(binding.SetMouseButton(MouseButton::FirstExtra), Binding::Applied::Yes);
  EXPECT_EQ(binding.TargetDeviceText(), "Mouse");
  EXPECT_EQ(binding.Target(), OutputTarget{MouseButton::FirstExtra});

  EXPECT_EQ(binding.SetKey(0x9c), Binding::Applied::Yes);  // keypad Enter
  EXPECT_EQ(binding.TargetDeviceText(), "Keyboard");
  EXPECT_EQ(binding.KeyText(), "0x9c");
  EXPECT_EQ(binding.Target(), (OutputTarget{KeyboardKey{0x9C, 0x0D}}));

  // A refused key is still the text in force, but what is sent stays the
  // key applied before.
  EXPECT_EQ(binding.SetKey(0x2b), Binding::Applied::Unsupported);
  EXPECT_EQ(binding.KeyText(), "0x2b");
  EXPECT_EQ(binding.Target(), (OutputTarget{KeyboardKey{0x9C, 0x0D}}));

  // The mouse button applied long ago is still there for the mouse.
  binding.SetStored(Stored("Mouse", "0x2b", "3"));
  EXPECT_EQ(binding.Target(), OutputTarget{MouseButton::FirstExtra});
}

TEST(Binding, TextsThatAreNoNumberThrowAndChangeNothing) {
  for (const char* text : {"0x1g", "", "29 "}) {
    SCOPED_TRACE(std::string("'") + text + "'");
    Binding binding;
    binding.SetKey(0x1d);
    binding.SetStored(Stored("Keyboard", text, text));
    try {
      binding.ApplyKeyText();
      ADD_FAILURE() << "applied";
    } catch (const ConvertError& e) {
      EXPECT_EQ(std::string(e.what()), "'" + std::string(text) + "' is not a valid integer value");
    }
    EXPECT_THROW(binding.ApplyMouseText(), ConvertError);
    EXPECT_EQ(binding.Target(), OutputTarget{kLeftCtrl});
  }
}

TEST(Binding, CapturedControllerButtonIsStoredInTwoDigits) {
  Binding binding;
  binding.SetStored(Stored("", "", "", "7"));
  EXPECT_EQ(binding.ControllerButton(), std::nullopt);  // one digit names no button
  binding.SetControllerButton(7);
  EXPECT_EQ(binding.ControllerButtonText(), "07");
  EXPECT_EQ(binding.ControllerButton(), 7);
}

}  // namespace
}  // namespace pivrel::core
