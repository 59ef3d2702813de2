#include "platform/windows/RadioSounds.h"

#include <windows.h>
#include <mmsystem.h>

#include "platform/windows/WideText.h"

namespace pivrel::platform::windows {

void RadioSounds::Play(core::RadioSound sound) {
  const std::wstring name = Widen(core::SoundFileName(sound));
  std::wstring path = program_dir_ + name;
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) path = name;
  if (PlaySoundW(path.c_str(), nullptr, SND_FILENAME | SND_ASYNC)) return;
  if (told_.insert(sound).second && on_problem_) {
    on_problem_(SoundNotPlayed{std::string(core::SoundFileName(sound)), Narrow(path)});
  }
}

std::wstring ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

}  // namespace pivrel::platform::windows
