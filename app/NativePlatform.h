// The real platform services the program runs on, chosen once at start-up:
// the input device layer, the output sink, the sound player and the feed of
// keys that reach the program's own windows.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/DeviceLayer.h"
#include "platform/EventSink.h"
#include "platform/SoundPlayer.h"
#include "platform/WindowInputFeed.h"

namespace pivrel::app {

struct PlatformServices {
  platform::InputRootFactory create_input_root;
  std::unique_ptr<platform::EventSink> sink;
  std::unique_ptr<platform::SoundPlayer> sound;
  // Keys and mouse buttons the windows receive; never null.
  std::shared_ptr<platform::WindowInputFeed> window_feed;
  // Task monitor lines about the output method (what is used, or what the
  // user can do when nothing can send keys), to be logged at start-up.
  std::vector<std::string> startup_lines;
};

PlatformServices CreateNativePlatform();

}  // namespace pivrel::app
