// Recording fakes of the output, the sound, the microphone and the settings.
// The output, the sound and the microphone write into one shared log, so a
// test sees sounds, events and the gate's commands in the order they came.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/ports/Microphone.h"
#include "core/ports/Output.h"
#include "core/ports/SettingsBackend.h"
#include "core/ports/Sound.h"

namespace pivrel::platform::fake {

// Entries read "press key 1d", "release mouse 3" and "sound mikestart.wav".
using OutputLog = std::vector<std::string>;

// "key 1d" or "mouse 3".
std::string DescribeTarget(const core::OutputTarget& target);

class RecordingOutput final : public core::Output {
 public:
  // `log` null: nothing is recorded (benchmarks), only counted.
  explicit RecordingOutput(std::shared_ptr<OutputLog> log) : log_(std::move(log)) {}
  void Press(const core::OutputTarget& target) override;
  void Release(const core::OutputTarget& target) override;
  int events = 0;

 private:
  std::shared_ptr<OutputLog> log_;
};

class RecordingSound final : public core::Sound {
 public:
  explicit RecordingSound(std::shared_ptr<OutputLog> log) : log_(std::move(log)) {}
  void Play(core::RadioSound sound) override;

 private:
  std::shared_ptr<OutputLog> log_;
};

// Entries read "mic arm", "mic open", "mic close" and "mic disarm".
class RecordingMicrophone final : public core::Microphone {
 public:
  explicit RecordingMicrophone(std::shared_ptr<OutputLog> log) : log_(std::move(log)) {}
  void Arm() override { Note("mic arm"); }
  void SetOpen(bool open) override { Note(open ? "mic open" : "mic close"); }
  void Disarm() override { Note("mic disarm"); }

 private:
  void Note(const char* entry) {
    if (log_) log_->push_back(entry);
  }
  std::shared_ptr<OutputLog> log_;
};

// Settings kept in memory, with refusals on demand.
class MemorySettings final : public core::SettingsBackend {
 public:
  core::SettingsLoad Load() override;
  bool Store(std::string_view name, std::string_view text) override;
  std::string Location() const override { return location; }

  // What Load answers: the status, and the values as stored by name.
  core::SettingsLoad::Status load_status = core::SettingsLoad::Status::Loaded;
  std::string load_failed_value;
  std::map<std::string, std::string, std::less<>> values;
  std::set<std::string, std::less<>> not_text;  // names Load reports as unusable (read as empty)
  std::set<std::string, std::less<>> refused;  // names whose Store fails
  std::vector<std::pair<std::string, std::string>> stores;  // every accepted Store, in order
  std::string location = "/memory/Pivrel.conf";
};

}  // namespace pivrel::platform::fake
