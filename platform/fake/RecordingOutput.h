// Recording fakes of the event sink and the sound player. Both write into
// one shared log so a test sees sounds and events in the order they came.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/EventSink.h"
#include "platform/SoundPlayer.h"

namespace pivrel::platform::fake {

// Entries read "sound mikestart.wav", "key 11 1d 0" (virtual key, scan
// code, flags; hex) and "mouse 8 0" (flags, data; hex).
using OutputLog = std::vector<std::string>;

class RecordingEventSink final : public EventSink {
 public:
  explicit RecordingEventSink(std::shared_ptr<OutputLog> log) : log_(std::move(log)) {}
  void KeyEvent(std::uint8_t virtual_key, std::uint8_t scan_code, std::uint32_t flags) override;
  void MouseEvent(std::uint32_t flags, std::uint32_t data) override;

 private:
  std::shared_ptr<OutputLog> log_;
};

class RecordingSoundPlayer final : public SoundPlayer {
 public:
  explicit RecordingSoundPlayer(std::shared_ptr<OutputLog> log) : log_(std::move(log)) {}
  void PlayAsync(std::string_view file_name) override;

 private:
  std::shared_ptr<OutputLog> log_;
};

}  // namespace pivrel::platform::fake
