#include "relay/BindingTables.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "support/RecordingNotices.h"

namespace pivrel::relay {
namespace {

using testing::RecordingErrorBox;

// Every supported keyboard code and its virtual key, written out row by row
// (the layout quirks included: 0x15 is 'Z', 0x2C is 'Y', ...).
const std::map<int, int> kExpectedVirtualKeys = {
    {0x01, 0x1B}, {0x02, 0x31}, {0x03, 0x32}, {0x04, 0x33}, {0x05, 0x34}, {0x06, 0x35}, {0x07, 0x36},
    {0x08, 0x37}, {0x09, 0x38}, {0x0A, 0x39}, {0x0B, 0x30}, {0x0C, 0xDB}, {0x0D, 0xDD}, {0x0E, 0x08},
    {0x0F, 0x09}, {0x10, 'Q'},  {0x11, 'W'},  {0x12, 'E'},  {0x13, 'R'},  {0x14, 'T'},  {0x15, 'Z'},
    {0x16, 'U'},  {0x17, 'I'},  {0x18, 'O'},  {0x19, 'P'},  {0x1A, 0xBA}, {0x1B, 0xBB}, {0x1C, 0x0D},
    {0x1D, 0x11}, {0x1E, 'A'},  {0x1F, 'S'},  {0x20, 'D'},  {0x21, 'F'},  {0x22, 'G'},  {0x23, 'H'},
    {0x24, 'J'},  {0x25, 'K'},  {0x26, 'L'},  {0x27, 0xC0}, {0x28, 0xDE}, {0x29, 0xDC}, {0x2A, 0xA0},
    {0x2C, 'Y'},  {0x2D, 'X'},  {0x2E, 'C'},  {0x2F, 'V'},  {0x30, 'B'},  {0x31, 'N'},  {0x32, 'M'},
    {0x33, 0xBC}, {0x34, 0xBE}, {0x35, 0xBD}, {0x36, 0xA1}, {0x37, 0x6A}, {0x38, 0x12}, {0x39, 0x20},
    {0x3A, 0x14}, {0x3B, 0x70}, {0x3C, 0x71}, {0x3D, 0x72}, {0x3E, 0x73}, {0x3F, 0x74}, {0x40, 0x75},
    {0x41, 0x76}, {0x42, 0x77}, {0x43, 0x78}, {0x44, 0x79}, {0x45, 0x90}, {0x46, 0x91}, {0x47, 0x67},
    {0x48, 0x68}, {0x49, 0x69}, {0x4A, 0x6D}, {0x4B, 0x64}, {0x4C, 0x65}, {0x4D, 0x66}, {0x4E, 0x6B},
    {0x4F, 0x61}, {0x50, 0x62}, {0x51, 0x63}, {0x52, 0x60}, {0x53, 0x6E}, {0x56, 0xE2}, {0x57, 0x7A},
    {0x58, 0x7B}, {0x9C, 0x0D}, {0x9D, 0xA3}, {0xB5, 0x6F}, {0xB7, 0x2A}, {0xB8, 0xA5}, {0xC5, 0x13},
    {0xC7, 0x24}, {0xC8, 0x26}, {0xC9, 0x21}, {0xCB, 0x25}, {0xCD, 0x27}, {0xCF, 0x23}, {0xD0, 0x28},
    {0xD1, 0x22}, {0xD2, 0x2D}, {0xD3, 0x2E}, {0xDB, 0x5B}, {0xDC, 0x5C}, {0xDD, 0x5D},
};

// Output values that differ from zero in every field, so that a write to
// any of them shows.
constexpr OutputParameters kBefore{0x77, 0x66, 0x5555, 0x4444, 0x3333};

TEST(ScanCodeTable, EveryCodeIsRefusedOrGivesItsVirtualKey) {
  ASSERT_EQ(kExpectedVirtualKeys.size(), kScanCodeTableSize);
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    auto expected = kExpectedVirtualKeys.find(code);
    OutputParameters out = kBefore;
    RecordingErrorBox errors;
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", code);
    ApplyBinding("Keyboard", text, out, errors);
    if (expected == kExpectedVirtualKeys.end()) {
      EXPECT_EQ(errors.shown, std::vector<std::string>{"This key isn\u00B4t supported yet !"});
      EXPECT_EQ(out, kBefore);
    } else {
      EXPECT_TRUE(errors.shown.empty());
      OutputParameters want = kBefore;
      want.OutScanCode = static_cast<std::uint8_t>(code);
      want.OutVirtualKey = static_cast<std::uint8_t>(expected->second);
      EXPECT_EQ(out, want);
    }
  }
}

TEST(ScanCodeTable, CodesBeyondAByteAndNegativeValuesAreRefused) {
  for (const char* text : {"256", "0x11d", "-1", "-227", "0xFFFFFF1D", "2147483647"}) {
    SCOPED_TRACE(text);
    OutputParameters out = kBefore;
    RecordingErrorBox errors;
    ApplyBinding("Keyboard", text, out, errors);
    EXPECT_EQ(errors.shown.size(), 1u);
    EXPECT_EQ(out, kBefore);
  }
}

TEST(MouseButtonTable, RowsAndRefusals) {
  struct Case {
    const char* code;
    std::optional<OutputParameters> applied;  // nothing: refused
  };
  const Case cases[] = {
      {"0", OutputParameters{0x77, 0x66, 0x0002, 0x0004, 0}},
      {"1", OutputParameters{0x77, 0x66, 0x0008, 0x0010, 0}},
      {"2", OutputParameters{0x77, 0x66, 0x0020, 0x0040, 0}},
      {"3", OutputParameters{0x77, 0x66, 0x0080, 0x0100, 1}},
      {"4", OutputParameters{0x77, 0x66, 0x0080, 0x0100, 2}},
      {"5", std::nullopt},
      {"-1", std::nullopt},
      {"0xFFFFFFFF", std::nullopt},
      {"-2147483648", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    OutputParameters out = kBefore;
    RecordingErrorBox errors;
    ApplyBinding("Mouse", c.code, out, errors);
    if (c.applied) {
      EXPECT_TRUE(errors.shown.empty());
      EXPECT_EQ(out, *c.applied);
    } else {
      EXPECT_EQ(errors.shown, std::vector<std::string>{"This Key isn\u00B4t supported yet !"});
      EXPECT_EQ(out, kBefore);
    }
  }
}

TEST(ApplyBinding, DeviceTextChoosesTheTableByTheMousePrefix) {
  // Code 1 is Escape on the keyboard and the right button on the mouse.
  struct Case {
    const char* device;
    bool mouse;
  };
  const Case cases[] = {
      {"Mouse", true},     {"MouseButton", true}, {"Keyboard", false}, {"mouse", false},
      {" Mouse", false},   {"", false},           {"Mous", false},     {"keyboard", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    OutputParameters out;
    RecordingErrorBox errors;
    ApplyBinding(c.device, "1", out, errors);
    EXPECT_TRUE(errors.shown.empty());
    if (c.mouse) {
      EXPECT_EQ(out, (OutputParameters{0, 0, 0x0008, 0x0010, 0}));
    } else {
      EXPECT_EQ(out, (OutputParameters{0x01, 0x1B, 0, 0, 0}));
    }
  }
}

TEST(ApplyBinding, EachKindKeepsItsLastAppliedValues) {
  OutputParameters out;
  RecordingErrorBox errors;
  ApplyBinding("Keyboard", "0x1d", out, errors);
  ApplyBinding("Mouse", "3", out, errors);
  EXPECT_EQ(out, (OutputParameters{0x1D, 0x11, 0x0080, 0x0100, 1}));
  ApplyBinding("Keyboard", "0x9c", out, errors);  // keypad Enter: same virtual key as Enter
  EXPECT_EQ(out, (OutputParameters{0x9C, 0x0D, 0x0080, 0x0100, 1}));
  ApplyBinding("Mouse", "9", out, errors);  // refused: nothing moves
  ApplyBinding("Keyboard", "0x2b", out, errors);
  EXPECT_EQ(out, (OutputParameters{0x9C, 0x0D, 0x0080, 0x0100, 1}));
  EXPECT_EQ(errors.shown.size(), 2u);
}

TEST(ConvertCodeText, AcceptedTexts) {
  struct Case {
    const char* text;
    std::int32_t value;
  };
  const Case cases[] = {
      {"0x1d", 29},
      {"0x1D", 29},
      {"x1d", 29},
      {"X1D", 29},
      {"$1d", 29},
      {"0X1d", 29},
      {"29", 29},
      {"+29", 29},
      {"029", 29},
      {" 29", 29},
      {"   0x1d", 29},
      {"0", 0},
      {"-0", 0},
      {"-1", -1},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"0x7FFFFFFF", 2147483647},
      {"0x80000000", INT32_MIN},
      {"0xFFFFFFFF", -1},
      {"$ffffffff", -1},
      {"0x000000001", 1},          // nine digits, leading zeros do not count
      {"0x0000000FFFFFFFF", -1},   // fifteen digits, eight significant
      {"00000000000000000029", 29},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ConvertCodeText(c.text), c.value);
  }
}

TEST(ConvertCodeText, RefusedTextsNameThemselvesInTheError) {
  const char* const cases[] = {
      "",           "   ",         "29 ",         "0x1d ",      "0x1g",        "0x",   "x",   "$",
      "+",          "-",           "2147483648",  "-2147483649", "4294967296", "0x100000000",
      "0x123456789", "+0x1d",      "-$1",         "1e3",         "\t29",      "29x",  "0x-1", "++1",
      "0b101",      " - 1",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    try {
      ConvertCodeText(text);
      ADD_FAILURE() << "converted";
    } catch (const ConvertError& e) {
      EXPECT_EQ(std::string(e.what()), "'" + std::string(text) + "' is not a valid integer value");
    }
  }
}

TEST(ApplyBinding, ConversionFailurePassesToTheCallerAndWritesNothing) {
  for (const char* device : {"Keyboard", "Mouse"}) {
    for (const char* text : {"0x1g", "", "29 "}) {
      SCOPED_TRACE(std::string(device) + " '" + text + "'");
      OutputParameters out = kBefore;
      RecordingErrorBox errors;
      EXPECT_THROW(ApplyBinding(device, text, out, errors), ConvertError);
      EXPECT_EQ(out, kBefore);
      EXPECT_TRUE(errors.shown.empty());
    }
  }
  OutputParameters out;
  RecordingErrorBox errors;
  std::string message = "<no error>";
  try {
    ApplyBinding("Keyboard", "", out, errors);
  } catch (const ConvertError& e) {
    message = e.what();
  }
  EXPECT_EQ(message, "'' is not a valid integer value");
}

}  // namespace
}  // namespace pivrel::relay
