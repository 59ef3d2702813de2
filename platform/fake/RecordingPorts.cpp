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
  for (const core::StoredValueSlot& slot : core::kStoredValueSlots) {
    if (not_text.contains(slot.name)) {
      load.unusable.emplace_back(slot.name);
      continue;
    }
    const auto found = values.find(slot.name);
    if (found != values.end()) load.values.*slot.text = found->second;
  }
  return load;
}

bool MemorySettings::Store(std::string_view name, std::string_view text) {
  if (refused.contains(name)) return false;
  values[std::string(name)] = std::string(text);
  stores.emplace_back(name, text);
  return true;
}

}  // namespace pivrel::platform::fake
