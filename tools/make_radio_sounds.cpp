// Writes Pivrel's default radio sounds, mikestart.wav and mikestop.wav
// (48 kHz, 16-bit mono), into the directory given as the only argument.
//
// The output is the same bytes on every machine: the noise comes from a
// fixed-seed generator and all arithmetic is +, -, *, / on doubles (sine is
// computed here rather than taken from the C library, whose last bits may
// differ between versions). The copies under resources/sounds are checked
// against this output by a test.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/WavFile.h"

namespace {

constexpr int kRate = 48000;
constexpr double kPi = 3.14159265358979323846;
constexpr double kPeak = 0.5;  // of full scale: room for a mixer without clipping

int Samples(double milliseconds) { return static_cast<int>(milliseconds * kRate / 1000.0); }

// sin(x) from its Taylor series after reduction to [-pi/2, pi/2].
double Sine(double x) {
  const double turns = x / (2 * kPi);
  auto whole = static_cast<long long>(turns);
  if (turns < 0 && static_cast<double>(whole) != turns) --whole;
  x -= static_cast<double>(whole) * 2 * kPi;  // [0, 2pi)
  if (x > kPi) x -= 2 * kPi;                  // (-pi, pi]
  if (x > kPi / 2) x = kPi - x;
  if (x < -kPi / 2) x = -kPi - x;
  const double x2 = x * x;
  double term = x, sum = x;
  for (int n = 1; n <= 7; ++n) {
    term *= -x2 / ((2 * n) * (2 * n + 1));
    sum += term;
  }
  return sum;
}
double Cosine(double x) { return Sine(x + kPi / 2); }

// xorshift64*: white noise in [-1, 1).
class Noise {
 public:
  double Next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    const std::uint64_t bits = (state_ * 0x2545F4914F6CDD1DULL) >> 11;
    return static_cast<double>(bits) / 4503599627370496.0 - 1.0;  // bits / 2^52 - 1
  }

 private:
  std::uint64_t state_ = 0x50495652454C3031ULL;  // fixed seed
};

// Band-pass biquad (constant peak gain): keeps the noise in the narrow band
// of a voice radio.
class BandPass {
 public:
  BandPass(double center_hz, double q) {
    const double w0 = 2 * kPi * center_hz / kRate;
    const double alpha = Sine(w0) / (2 * q);
    const double a0 = 1 + alpha;
    b0_ = alpha / a0;
    b2_ = -alpha / a0;
    a1_ = -2 * Cosine(w0) / a0;
    a2_ = (1 - alpha) / a0;
  }
  double operator()(double x) {
    const double y = b0_ * x + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return y;
  }

 private:
  double b0_, b2_, a1_, a2_;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// 0 before `begin`, rising linearly over `fade` samples, 1, then falling to 0
// over `fade` samples ending at `end`.
double Gate(int n, int begin, int end, int fade) {
  if (n < begin || n >= end) return 0.0;
  const double in = static_cast<double>(n - begin) / fade;
  const double out = static_cast<double>(end - n) / fade;
  double g = 1.0;
  if (in < g) g = in;
  if (out < g) g = out;
  return g;
}

double Tone(int n, double hz) { return Sine(2 * kPi * hz * n / kRate); }

std::vector<std::int16_t> Normalised(const std::vector<double>& signal) {
  double peak = 0;
  for (const double s : signal) peak = s > peak ? s : (-s > peak ? -s : peak);
  std::vector<std::int16_t> out;
  out.reserve(signal.size());
  for (const double s : signal) {
    const double scaled = s / peak * kPeak * 32767.0;
    out.push_back(static_cast<std::int16_t>(scaled < 0 ? scaled - 0.5 : scaled + 0.5));
  }
  return out;
}

// Key-up: a sharp click, then a bright beep over a short hiss, 150 ms.
std::vector<std::int16_t> MakeStart(Noise& noise) {
  const int length = Samples(150);
  BandPass band(2000, 0.9);
  std::vector<double> s(static_cast<std::size_t>(length));
  double click = 2.5;
  for (int n = 0; n < length; ++n) {
    double v = 0;
    if (n < Samples(5)) {
      v += click * Tone(n, 2500);
      click *= 0.97;
    }
    v += 0.9 * Gate(n, Samples(8), Samples(145), Samples(5)) * Tone(n, 1200);
    v += 1.2 * Gate(n, 0, length, Samples(3)) * band(noise.Next());
    s[static_cast<std::size_t>(n)] = v;
  }
  return Normalised(s);
}

// Release: a lower beep, then the squelch tail, a burst of hiss that fades,
// 190 ms.
std::vector<std::int16_t> MakeStop(Noise& noise) {
  const int length = Samples(190);
  const int tail = Samples(60);
  BandPass band(2600, 0.7);
  std::vector<double> s(static_cast<std::size_t>(length));
  for (int n = 0; n < length; ++n) {
    double v = 0.9 * Gate(n, 0, tail, Samples(4)) * Tone(n, 850);
    const double hiss = n < tail ? 0.25 : 1.0 - 0.6 * (n - tail) / static_cast<double>(length - tail);
    v += 2.6 * hiss * Gate(n, 0, length, Samples(8)) * band(noise.Next());
    s[static_cast<std::size_t>(n)] = v;
  }
  return Normalised(s);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT-DIRECTORY\n", argv[0]);
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "make_radio_sounds: cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
    return 1;
  }
  Noise noise;
  const std::vector<std::int16_t> start = MakeStart(noise);
  const std::vector<std::int16_t> stop = MakeStop(noise);
  std::string error;
  if (!pivrel::tools::WriteMonoWav(dir / "mikestart.wav", kRate, start, error) ||
      !pivrel::tools::WriteMonoWav(dir / "mikestop.wav", kRate, stop, error)) {
    std::fprintf(stderr, "make_radio_sounds: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
