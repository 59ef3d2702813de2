// The two radio sounds through PlaySound, asynchronously: the file beside
// the executable when it is there, else the bare name for the system's own
// sound search.
#pragma once

#include <set>
#include <string>

#include "core/ports/Sound.h"
#include "platform/windows/Problems.h"

namespace pivrel::platform::windows {

class RadioSounds final : public core::Sound {
 public:
  // `program_dir`: the executable's folder, with a trailing backslash.
  RadioSounds(std::wstring program_dir, ProblemSink on_problem)
      : program_dir_(std::move(program_dir)), on_problem_(std::move(on_problem)) {}

  // Returns at once; a sound PlaySound refuses is told once per file.
  void Play(core::RadioSound sound) override;

 private:
  std::wstring program_dir_;
  ProblemSink on_problem_;
  std::set<core::RadioSound> told_;
};

// The folder of the running executable, with a trailing backslash.
std::wstring ProgramFolder();

}  // namespace pivrel::platform::windows
