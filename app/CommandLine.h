// The program's command line: its own two options, which answer without a
// window system, and Qt's standard options, which pass through to Qt.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pivrel::app {

struct CommandLine {
  enum class Action {
    Run,
    Help,     // print Usage() on stdout, exit 0
    Version,  // print VersionLine() on stdout, exit 0
    Refused,  // print `refusal` on stderr, exit 2
  };
  Action action = Action::Run;
  std::string refusal;  // "pivrel: unknown option '--x'\nTry 'pivrel --help' for more information.\n"
  // Qt's "-platform NAME" and "-display NAME", when given: they decide which
  // window system the run needs.
  std::optional<std::string> platform;
  std::optional<std::string> display;
};

// Reads the arguments after the program name. The first of --help (-h) and
// --version decides; anything that is neither those nor a Qt option is refused.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

std::string Usage();
std::string VersionLine();  // "Pivrel 1.3.1\n"

}  // namespace pivrel::app
