#include "platform/fake/RecordingOutput.h"

#include <cstdio>

namespace pivrel::platform::fake {

void RecordingEventSink::KeyEvent(std::uint8_t virtual_key, std::uint8_t scan_code, std::uint32_t flags) {
  char entry[48];
  std::snprintf(entry, sizeof entry, "key %x %x %x", unsigned{virtual_key}, unsigned{scan_code}, flags);
  log_->push_back(entry);
}

void RecordingEventSink::MouseEvent(std::uint32_t flags, std::uint32_t data) {
  char entry[48];
  std::snprintf(entry, sizeof entry, "mouse %x %x", flags, data);
  log_->push_back(entry);
}

void RecordingSoundPlayer::PlayAsync(std::string_view file_name) {
  log_->push_back("sound " + std::string(file_name));
}

}  // namespace pivrel::platform::fake
