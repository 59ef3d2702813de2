#include "app/TimeText.h"

#include <langinfo.h>

#include <vector>

namespace pivrel::app {

std::string FormatTimeText(const std::tm& time, const char* format) {
  if (format == nullptr || *format == '\0') return {};
  // strftime answers 0 both for a buffer too small and for an empty result;
  // a format never needs more than a few hundred bytes, so grow a few times.
  std::vector<char> buffer(64);
  for (int attempt = 0; attempt < 6; ++attempt) {
    const std::size_t length = std::strftime(buffer.data(), buffer.size(), format, &time);
    if (length > 0) return std::string(buffer.data(), length);
    buffer.resize(buffer.size() * 4);
  }
  return {};
}

const char* UserTimeFormat() { return nl_langinfo(T_FMT); }

std::string CurrentTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return {};
  return FormatTimeText(local, UserTimeFormat());
}

}  // namespace pivrel::app
