#include "platform/fake/RecordingPorts.h"

#include <cstdio>

#include "core/StoredTexts.h"

namespace pivrel::platform::fake {

std::string DescribeTarget(const core::OutputTarget& target) {
  if (const auto* key = std::get_if<core::KeyboardKey>(&target)) {
    char text[16];
    std::snprintf(text, sizeof text, "key %02x", key->code);
    return text;
  }
  return "mouse " + std::to_string(static_cast<int>(std::get<core::MouseButton>(target)));
}

void RecordingOutput::Press(const core::OutputTarget& target) {
  ++events;
  if (log_) log_->push_back("press " + DescribeTarget(target));
}

void RecordingOutput::Release(const core::OutputTarget& target) {
  ++events;
  if (log_) log_->push_back("release " + DescribeTarget(target));
}

void RecordingSound::Play(core::RadioSound sound) {
  if (log_) log_->push_back("sound " + std::string(core::SoundFileName(sound)));
}

core::SettingsLoad MemorySettings::Load() {
  core::SettingsLoad load;
  load.status = load_status;
  load.failed_value = load_failed_value;
  if (load_status != core::SettingsLoad::Status::Loaded) return load;
  const auto value_of = [this](std::string_view name) {
    const auto found = values.find(name);
    return found == values.end() ? std::string() : found->second;
  };
  load.values.controller_button = value_of(core::setting::kControllerButton);
  load.values.keyboard_key = value_of(core::setting::kKeyboardKey);
  load.values.mouse_button = value_of(core::setting::kMouseButton);
  load.values.target_device = value_of(core::setting::kTargetDevice);
  load.values.sounds = value_of(core::setting::kSounds);
  load.values.microphone_gate = value_of(core::setting::kMicrophoneGate);
  return load;
}

bool MemorySettings::Store(std::string_view name, std::string_view text) {
  if (refused.contains(name)) return false;
  values[std::string(name)] = std::string(text);
  stores.emplace_back(name, text);
  return true;
}

}  // namespace pivrel::platform::fake
