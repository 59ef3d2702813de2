#include "app/GraphicalSession.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <string_view>
#include <vector>

namespace pivrel::app {

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::vector<std::string> PlatformNames(const std::string& platforms) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= platforms.size()) {
    const std::size_t end = std::min(platforms.find(';', start), platforms.size());
    if (end > start) names.push_back(platforms.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

bool XDisplayAnswers(const std::string& display) {
  xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
  const bool answers = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return answers;
}

constexpr std::string_view kNeeds = "Pivrel needs a graphical session: ";

}  // namespace

std::optional<std::string> MissingGraphicalSession(const CommandLine& command) {
  const std::vector<std::string> platforms = PlatformNames(command.platform.value_or(Environment("QT_QPA_PLATFORM")));
  bool x11 = platforms.empty();
  bool wayland = platforms.empty();
  for (const std::string& name : platforms) {
    if (name == "xcb") {
      x11 = true;
    } else if (name.starts_with("wayland")) {
      wayland = true;
    } else {
      return std::nullopt;  // a platform of its own (offscreen, vnc, eglfs, ...)
    }
  }
  const std::string display = command.display.value_or(Environment("DISPLAY"));
  if (wayland && !Environment("WAYLAND_DISPLAY").empty()) return std::nullopt;
  if (x11 && !display.empty()) {
    if (XDisplayAnswers(display)) return std::nullopt;
    return std::string(kNeeds) + "the X display " + display + " refused the connection.";
  }
  if (x11 && wayland) return std::string(kNeeds) + "neither DISPLAY nor WAYLAND_DISPLAY is set.";
  return std::string(kNeeds) + (x11 ? "DISPLAY" : "WAYLAND_DISPLAY") + " is not set.";
}

}  // namespace pivrel::app
