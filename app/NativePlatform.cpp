// Interim platform: the native Linux layer is being built. Until it lands,
// the program runs with no controller and no output, and says so.
#include "app/NativePlatform.h"

#include "platform/fake/ScriptedInput.h"

namespace pivrel::app {

namespace {

class NoOutput final : public platform::EventSink {
 public:
  void KeyEvent(std::uint8_t, std::uint8_t, std::uint32_t) override {}
  void MouseEvent(std::uint32_t, std::uint32_t) override {}
};

class NoSound final : public platform::SoundPlayer {
 public:
  void PlayAsync(std::string_view) override {}
};

class IgnoredFeed final : public platform::WindowInputFeed {
 public:
  void KeyFromWindow(std::uint32_t, bool) override {}
  void MouseButtonFromWindow(int, bool) override {}
  void WindowFocusLost() override {}
};

}  // namespace

PlatformServices CreateNativePlatform() {
  static platform::fake::ScriptedInputSystem no_devices;
  PlatformServices services;
  services.create_input_root = no_devices.Factory();
  services.sink = std::make_unique<NoOutput>();
  services.sound = std::make_unique<NoSound>();
  services.window_feed = std::make_shared<IgnoredFeed>();
  services.startup_lines = {"- Error: device layer not built yet"};
  return services;
}

}  // namespace pivrel::app
