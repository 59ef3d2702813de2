#include "core/ControllerChoice.h"

namespace pivrel::core {

bool SameModel(const ControllerIdentity& a, const ControllerIdentity& b) {
  return a.bus == b.bus && a.vendor == b.vendor && a.product == b.product && a.version == b.version &&
         a.name == b.name;
}

std::optional<std::size_t> ChooseController(const std::vector<const ControllerIdentity*>& present,
                                            const std::optional<ControllerIdentity>& remembered,
                                            std::optional<std::size_t> current) {
  if (present.empty()) return std::nullopt;
  if (current && *current >= present.size()) current.reset();
  if (remembered) {
    for (std::size_t i = 0; i < present.size(); ++i) {
      if (*present[i] == *remembered) return i;
    }
    if (current && SameModel(*present[*current], *remembered)) return current;
    for (std::size_t i = 0; i < present.size(); ++i) {
      if (SameModel(*present[i], *remembered)) return i;
    }
  }
  if (current) return current;
  return 0;
}

}  // namespace pivrel::core
