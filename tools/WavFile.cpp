#include "tools/WavFile.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

namespace pivrel::tools {

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

void Put16(std::string& out, std::uint32_t value) {
  out.push_back(static_cast<char>(value & 0xFFu));
  out.push_back(static_cast<char>((value >> 8) & 0xFFu));
}
void Put32(std::string& out, std::uint32_t value) {
  Put16(out, value & 0xFFFFu);
  Put16(out, value >> 16);
}
std::uint32_t Get16(const std::string& in, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(in[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(in[at + 1])) << 8;
}
std::uint32_t Get32(const std::string& in, std::size_t at) { return Get16(in, at) | Get16(in, at + 2) << 16; }

}  // namespace

bool WriteMonoWav(const std::filesystem::path& path, int sample_rate,
                  std::span<const std::int16_t> samples, std::string& error) {
  const auto data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
  const auto rate = static_cast<std::uint32_t>(sample_rate);
  std::string bytes;
  bytes.reserve(44 + data_bytes);
  bytes += "RIFF";
  Put32(bytes, 36 + data_bytes);
  bytes += "WAVEfmt ";
  Put32(bytes, 16);
  Put16(bytes, kFormatPcm);
  Put16(bytes, 1);         // channels
  Put32(bytes, rate);
  Put32(bytes, rate * 2);  // bytes per second
  Put16(bytes, 2);         // bytes per frame
  Put16(bytes, 16);        // bits per sample
  bytes += "data";
  Put32(bytes, data_bytes);
  for (const std::int16_t s : samples) Put16(bytes, static_cast<std::uint16_t>(s));

  std::filesystem::path partial = path;
  partial += ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      error = "cannot write " + partial.string() + ": " + std::strerror(errno);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(partial, path, ec);
  if (ec) {
    error = "cannot rename " + partial.string() + " to " + path.string() + ": " + ec.message();
    std::filesystem::remove(partial, ec);
    return false;
  }
  return true;
}

std::optional<Wav> ReadWav(const std::filesystem::path& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path.string() + ": " + std::strerror(errno);
    return std::nullopt;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto fail = [&](const std::string& why) {
    error = path.string() + ": " + why;
    return std::nullopt;
  };
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
    return fail("not a RIFF WAVE file");
  }

  Wav wav;
  bool have_format = false;
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const std::string id = bytes.substr(at, 4);
    const std::size_t size = Get32(bytes, at + 4);
    const std::size_t body = at + 8;
    if (id == "fmt ") {
      if (size < 16 || body + 16 > bytes.size()) return fail("short format chunk");
      const auto format = Get16(bytes, body);
      wav.channels = static_cast<int>(Get16(bytes, body + 2));
      wav.sample_rate = static_cast<int>(Get32(bytes, body + 4));
      const auto bits = Get16(bytes, body + 14);
      if ((format != kFormatPcm && format != kFormatExtensible) || bits != 16 || wav.channels < 1 ||
          wav.sample_rate < 1) {
        return fail("not 16-bit PCM");
      }
      have_format = true;
    } else if (id == "data") {
      if (!have_format) return fail("data before format");
      std::size_t length = bytes.size() - body;
      if (size != 0 && size != 0xFFFFFFFFu && size < length) length = size;
      length -= length % (2 * static_cast<std::size_t>(wav.channels));
      wav.samples.resize(length / 2);
      for (std::size_t i = 0; i < wav.samples.size(); ++i) {
        wav.samples[i] = static_cast<std::int16_t>(Get16(bytes, body + 2 * i));
      }
      return wav;
    }
    at = body + size + (size & 1u);  // chunks are padded to even sizes
  }
  return fail("no data chunk");
}

}  // namespace pivrel::tools
