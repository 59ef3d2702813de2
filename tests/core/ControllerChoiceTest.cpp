#include "core/ControllerChoice.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "CorePrinters.h"

namespace pivrel::core {
namespace {

TEST(ChooseController, RememberedFirstThenTheOneInUseThenTheFirst) {
  const ControllerIdentity pad_a{0x0003, 0x054c, 0x0ce6, 0x0111, "Wireless Controller", "usb-1/input0"};
  const ControllerIdentity pad_b{0x0003, 0x054c, 0x0ce6, 0x0111, "Wireless Controller", "usb-2/input0"};
  const ControllerIdentity pad_b_moved{0x0003, 0x054c, 0x0ce6, 0x0111, "Wireless Controller", "usb-5/input0"};
  const ControllerIdentity wheel{0x0003, 0x046d, 0xc24f, 0x0111, "Racing Wheel", ""};
  const ControllerIdentity pad_b_bluetooth{0x0005, 0x054c, 0x0ce6, 0x8100, "Wireless Controller", "a0:5a"};

  struct Case {
    const char* name;
    std::vector<const ControllerIdentity*> present;
    std::optional<ControllerIdentity> remembered;
    std::optional<std::size_t> current;
    std::optional<std::size_t> chosen;
  };
  const Case cases[] = {
      {"none present", {}, pad_a, std::nullopt, std::nullopt},
      {"nothing remembered: the first", {&wheel, &pad_a}, std::nullopt, std::nullopt, 0},
      {"nothing remembered: the one in use stays", {&wheel, &pad_a}, std::nullopt, 1, 1},
      {"the remembered one among identical pads", {&pad_a, &pad_b}, pad_b, std::nullopt, 1},
      {"the remembered one replaces the one in use", {&pad_a, &wheel, &pad_b}, pad_b, 1, 2},
      {"the same model on another port when the exact one is absent", {&wheel, &pad_b_moved}, pad_b, 0, 1},
      {"of two of the same model, the one in use stays", {&wheel, &pad_a, &pad_b_moved}, pad_b, 2, 2},
      {"of two of the same model, the first when neither is in use", {&wheel, &pad_a, &pad_b_moved}, pad_b, 0, 1},
      {"the exact one beats the same model in use", {&pad_a, &pad_b}, pad_b, 0, 1},
      {"another bus is another model: the one in use stays", {&wheel, &pad_b_bluetooth}, pad_b, 0, 0},
      {"the remembered one absent: the first", {&wheel, &pad_b_bluetooth}, pad_a, std::nullopt, 0},
      {"an index out of range is no controller in use", {&wheel}, std::nullopt, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ChooseController(c.present, c.remembered, c.current), c.chosen);
  }
}

}  // namespace
}  // namespace pivrel::core
