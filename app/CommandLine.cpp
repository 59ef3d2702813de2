#include "app/CommandLine.h"

#include <string_view>

#ifndef PIVREL_VERSION
#error "PIVREL_VERSION must be the program's version"
#endif

namespace pivrel::app {

namespace {

// Qt's standard options (QGuiApplication, QApplication, the X11 platform),
// each given with one or two dashes; those taking a value take it as the
// next argument or after "=".
constexpr std::string_view kQtOptionsWithValue[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon",
    "qwindowtitle", "session", "display", "geometry", "name", "style", "stylesheet", "qmljsdebugger"};
constexpr std::string_view kQtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

std::string Refusal(const std::string& what) {
  return "pivrel: " + what + "\nTry 'pivrel --help' for more information.\n";
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine command;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--help" || argument == "-h") return {CommandLine::Action::Help, {}, {}, {}};
    if (argument == "--version") return {CommandLine::Action::Version, {}, {}, {}};
    std::string_view name = argument;
    if (!name.starts_with('-') || name == "-" || name == "--") {
      return {CommandLine::Action::Refused, Refusal("unexpected argument '" + argument + "'"), {}, {}};
    }
    name.remove_prefix(name.starts_with("--") ? 2 : 1);
    std::optional<std::string> value;
    if (const std::size_t equals = name.find('='); equals != std::string_view::npos) {
      value = std::string(name.substr(equals + 1));
      name = name.substr(0, equals);
    }
    bool known = false;
    for (std::string_view option : kQtOptionsWithValue) {
      if (name != option) continue;
      known = true;
      if (!value) {
        if (i + 1 >= arguments.size()) {
          return {CommandLine::Action::Refused, Refusal("option '" + argument + "' needs a value"), {}, {}};
        }
        value = arguments[++i];
      }
      if (name == "platform") command.platform = value;
      if (name == "display") command.display = value;
    }
    for (std::string_view flag : kQtFlags) known = known || (name == flag && !value);
    if (!known) return {CommandLine::Action::Refused, Refusal("unknown option '" + argument + "'"), {}, {}};
  }
  return command;
}

std::string Usage() {
  return "Usage: pivrel [OPTION]... [QT OPTION]...\n"
         "Relays one game-controller button to one keyboard key or mouse button:\n"
         "push-to-talk for voice chat and games.\n"
         "\n"
         "  -h, --help     show this help and exit\n"
         "      --version  show the version and exit\n"
         "\n"
         "Qt's standard options (-platform NAME, -display NAME, -style NAME, ...) are\n"
         "accepted. The settings are kept in $XDG_CONFIG_HOME/Zeq Software/Pivrel.conf\n"
         "(~/.config when unset); one Pivrel runs per settings file.\n";
}

std::string VersionLine() { return std::string("Pivrel ") + PIVREL_VERSION + "\n"; }

}  // namespace pivrel::app
