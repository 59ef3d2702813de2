// Reading and writing 16-bit PCM WAV files: the generator writes the default
// sounds with it, and the sound tests read those and their recordings back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pivrel::tools {

struct Wav {
  int sample_rate = 0;
  int channels = 0;
  std::vector<std::int16_t> samples;  // interleaved frames

  std::size_t Frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
  double Seconds() const { return sample_rate > 0 ? static_cast<double>(Frames()) / sample_rate : 0.0; }
};

// Writes a mono 16-bit PCM WAV. The file appears whole or not at all (it is
// written beside and renamed). On failure returns false and says why in
// `error`.
bool WriteMonoWav(const std::filesystem::path& path, int sample_rate,
                  std::span<const std::int16_t> samples, std::string& error);

// Reads a 16-bit PCM WAV (plain or extensible format). A data chunk whose
// size was never filled in (a recorder that was killed) reads to the end of
// the file. On failure returns nothing and says why in `error`.
std::optional<Wav> ReadWav(const std::filesystem::path& path, std::string& error);

}  // namespace pivrel::tools
