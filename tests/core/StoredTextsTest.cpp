#include "core/StoredTexts.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <optional>
#include <string>

#include "CorePrinters.h"

namespace pivrel::core {
namespace {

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
      {"0x000000001", 1},         // nine digits; leading zeros do not count
      {"0x0000000FFFFFFFF", -1},  // fifteen digits, eight significant
      {"00000000000000000029", 29},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ConvertCodeText(c.text), c.value);
  }
}

TEST(ConvertCodeText, RefusedTextsNameThemselvesInTheError) {
  const char* const cases[] = {
      "",          "   ",    "29 ",         "0x1d ",       "0x1g",       "0x",          "x",
      "$",         "+",      "-",           "2147483648",  "-2147483649", "4294967296", "0x100000000",
      "0x123456789", "+0x1d", "-$1",        "1e3",         "\t29",       "29x",         "0x-1",
      "++1",       "0b101",  " - 1",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    try {
      const std::int32_t value = ConvertCodeText(text);
      ADD_FAILURE() << "converted to " << value;
    } catch (const ConvertError& e) {
      EXPECT_EQ(std::string(e.what()), "'" + std::string(text) + "' is not a valid integer value");
    }
  }
}

TEST(ControllerButtonFromText, TheFirstTwoCharactersMustBeDigits) {
  struct Case {
    const char* text;
    std::optional<int> button;
  };
  const Case cases[] = {
      {"03", 3},           {"031", 3},  // only the first two characters count
      {"00", 0},           {"99", 99},           {"30", 30},
      {"3", std::nullopt}, {"", std::nullopt},   {"ab", std::nullopt},
      {"a3", std::nullopt}, {"3a", std::nullopt}, {" 3", std::nullopt}, {"+3", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.text + "'");
    EXPECT_EQ(ControllerButtonFromText(c.text), c.button);
  }
}

TEST(CapturedTexts, FormsTheSettingsKeep) {
  EXPECT_EQ(ControllerButtonText(3), "03");
  EXPECT_EQ(ControllerButtonText(0), "00");
  EXPECT_EQ(ControllerButtonText(42), "42");
  EXPECT_EQ(KeyCodeText(0x1d), "0x1d");
  EXPECT_EQ(KeyCodeText(0x01), "0x01");
  EXPECT_EQ(KeyCodeText(0x9c), "0x9c");
  EXPECT_EQ(MouseButtonText(MouseButton::Left), "0");
  EXPECT_EQ(MouseButtonText(MouseButton::SecondExtra), "4");
}

TEST(CapturedTexts, ReadBackAsWhatWasCaptured) {
  for (int button = 0; button < 100; ++button) {
    EXPECT_EQ(ControllerButtonFromText(ControllerButtonText(button)), button);
  }
  for (int code = 0; code < 256; ++code) {
    EXPECT_EQ(ConvertCodeText(KeyCodeText(static_cast<std::uint8_t>(code))), code);
  }
  for (std::uint32_t index = 0; index < kMouseButtonCount; ++index) {
    const MouseButton button = *MouseButtonAt(index);
    EXPECT_EQ(MouseButtonAt(static_cast<std::uint32_t>(ConvertCodeText(MouseButtonText(button)))), button);
  }
}

TEST(ControllerIdentityText, WrittenFormAndBack) {
  struct Case {
    const char* name;
    ControllerIdentity identity;
    const char* text;
  };
  const Case cases[] = {
      {"a Bluetooth pad with its address",
       {0x0005, 0x054c, 0x0ce6, 0x8100, "Wireless Controller", "a0:5a:5c:11:22:33"},
       "0005:054c:0ce6:8100 \"Wireless Controller\" a0:5a:5c:11:22:33"},
      {"a USB pad with its physical path",
       {0x0003, 0x045e, 0x028e, 0x0114, "Microsoft X-Box 360 pad", "usb-0000:00:14.0-2/input0"},
       "0003:045e:028e:0114 \"Microsoft X-Box 360 pad\" usb-0000:00:14.0-2/input0"},
      {"no id at all", {0x0006, 0xffff, 0x0001, 0x0000, "virtual pad", ""}, "0006:ffff:0001:0000 \"virtual pad\""},
      {"quotes and backslashes in the name, blanks in the id",
       {0x0003, 0x0001, 0x0002, 0x0003, "pad \"B\" \\ 2", "id with blanks"},
       "0003:0001:0002:0003 \"pad \\\"B\\\" \\\\ 2\" id with blanks"},
      {"an empty name", {0x0003, 0x0001, 0x0002, 0x0003, "", "x"}, "0003:0001:0002:0003 \"\" x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ControllerIdentityText(c.identity), c.text);
    EXPECT_EQ(ControllerIdentityFromText(c.text), c.identity);
  }
}

TEST(ControllerIdentityText, AnythingElseNamesNoController) {
  for (const char* text : {
           "",
           "07",
           "0005:054c:0ce6:8100",                         // no name
           "0005:054c:0ce6:8100 Wireless",                // name not quoted
           "0005:054c:0ce6:8100 \"Wireless",              // quote not closed
           "0005:054c:0ce6:8100 \"Wireless\\\"",         // the closing quote is escaped
           "0005:054c:0ce6 \"Wireless\"",                 // three numbers
           "5:54c:ce6:8100 \"Wireless\"",                 // short numbers
           "0005:054g:0ce6:8100 \"Wireless\"",            // not hexadecimal
           "0005-054c-0ce6-8100 \"Wireless\"",            // other separators
           "0005:054c:0ce6:8100 \"Wireless\"x",           // no blank before the id
           "0005:054c:0ce6:8100 \"Wireless\" ",           // a blank and no id
       }) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ControllerIdentityFromText(text), std::nullopt);
  }
}

TEST(Labels, PrefixTheStoredTextUnchanged) {
  EXPECT_EQ(ControllerButtonLabel("03"), "Joy 03");
  EXPECT_EQ(ControllerButtonLabel("7"), "Joy 7");
  EXPECT_EQ(KeyLabel("0x1d"), "Key 0x1d");
  EXPECT_EQ(KeyLabel(" 29"), "Key  29");
  EXPECT_EQ(MouseButtonLabel("1"), "Mouse 01");
  EXPECT_EQ(MouseButtonLabel("4"), "Mouse 04");
}

}  // namespace
}  // namespace pivrel::core
