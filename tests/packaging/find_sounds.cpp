// Prints where the program's sound lookup finds each file named on the
// command line ("NAME PATH", or "NAME not found"), with this process's
// environment: the same search the program makes, run against an unpacked
// package. Exits 1 when a file is not found.
#include <cstdio>

#include "platform/native/SoundSearch.h"

int main(int argc, char** argv) {
  namespace native = pivrel::platform::native;
  const auto directories = native::DefaultSoundSearchDirectories();
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    const auto found = native::FindSoundFile(argv[i], directories);
    if (found) {
      std::printf("%s %s\n", argv[i], found->c_str());
    } else {
      std::printf("%s not found\n", argv[i]);
      status = 1;
    }
  }
  return status;
}
