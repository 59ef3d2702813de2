// Lets tests print a SystemFailure in their messages and comparisons.
#pragma once

#include <ostream>

#include "platform/linux/Problems.h"

namespace pivrel::platform::gnu_linux {

inline std::ostream& operator<<(std::ostream& os, const SystemFailure& f) {
  return os << "{" << f.subject << " | " << f.call << " | errno " << f.error_number << " | " << f.detail << "}";
}

}  // namespace pivrel::platform::gnu_linux
