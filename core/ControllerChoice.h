// Which of the controllers present is the one the relay reads.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "core/ports/InputDevices.h"

namespace pivrel::core {

// The index in `present` (in the order found) of the controller to use:
// - the remembered one: its exact identity first; else one of the same model
//   (a pad plugged into another port has another physical path), the one in
//   use when it is such, else the first such;
// - else the one in use (`current`), while it is present;
// - else the first present.
// Nothing when none is present.
std::optional<std::size_t> ChooseController(const std::vector<const ControllerIdentity*>& present,
                                            const std::optional<ControllerIdentity>& remembered,
                                            std::optional<std::size_t> current);

// All but the unique id agree.
bool SameModel(const ControllerIdentity& a, const ControllerIdentity& b);

}  // namespace pivrel::core
