// The real platform services the program runs on, chosen once at start-up:
// the input device layer, the output sink, the sound player and the feed of
// keys that reach the program's own windows.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DeviceLayer.h"
#include "platform/EventSink.h"
#include "platform/SoundPlayer.h"
#include "platform/WindowInputFeed.h"
#include "relay/Notices.h"

namespace pivrel::app {

// Task monitor lines that the platform reports while the program runs (a
// sound that cannot play, output that stopped working), each at most once.
// They are kept until the task monitor exists, then passed on.
class PlatformProblemLog final : public relay::TaskMonitor {
 public:
  void AppendLogLine(std::string_view line) override;
  // From now on lines go to `monitor` (which must outlive this log), the
  // kept ones first. nullptr keeps them again.
  void AttachTo(relay::TaskMonitor* monitor);

 private:
  std::vector<std::string> kept_;
  relay::TaskMonitor* monitor_ = nullptr;
};

struct PlatformServices {
  platform::InputRootFactory create_input_root;
  std::unique_ptr<platform::EventSink> sink;
  std::unique_ptr<platform::SoundPlayer> sound;
  // Keys and mouse buttons the windows receive; never null.
  std::shared_ptr<platform::WindowInputFeed> window_feed;
  // Task monitor lines about the output method (what is used, or what the
  // user can do when nothing can send keys), to be logged at start-up.
  std::vector<std::string> startup_lines;
  // Later problems; attach the task monitor once it exists. Never null.
  std::shared_ptr<PlatformProblemLog> problems = std::make_shared<PlatformProblemLog>();
};

// Must be called once the application object exists (the X11 output method
// installs its error handlers after the toolkit's).
PlatformServices CreateNativePlatform();

}  // namespace pivrel::app
