#include "core/StoredTexts.h"

#include <cstdio>

namespace pivrel::core {

namespace {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

ConvertError::ConvertError(std::string_view text)
    : std::runtime_error("'" + std::string(text) + "' is not a valid integer value") {}

std::int32_t ConvertCodeText(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  const std::string_view rest = text.substr(pos);

  std::size_t digits_at = 0;
  bool hex = false;
  if (!rest.empty() && (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X')) {
    hex = true;
    digits_at = 1;
  } else if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
    hex = true;
    digits_at = 2;
  }

  if (hex) {
    const std::string_view digits = rest.substr(digits_at);
    if (digits.empty()) throw ConvertError(text);
    std::uint32_t value = 0;
    int significant = 0;
    for (char c : digits) {
      const int d = HexDigitValue(c);
      if (d < 0) throw ConvertError(text);
      if (significant > 0 || d != 0) ++significant;
      if (significant > 8) throw ConvertError(text);
      value = (value << 4) | static_cast<std::uint32_t>(d);
    }
    return static_cast<std::int32_t>(value);
  }

  bool negative = false;
  std::size_t i = 0;
  if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
    negative = rest[0] == '-';
    i = 1;
  }
  if (i == rest.size()) throw ConvertError(text);
  // Accumulate the magnitude in 64 bits; the limit keeps it from overflowing.
  const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
  std::int64_t magnitude = 0;
  for (; i < rest.size(); ++i) {
    const char c = rest[i];
    if (c < '0' || c > '9') throw ConvertError(text);
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > limit) throw ConvertError(text);
  }
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

std::optional<int> ControllerButtonFromText(std::string_view text) {
  if (text.size() < 2) return std::nullopt;
  const char tens = text[0];
  const char ones = text[1];
  if (tens < '0' || tens > '9' || ones < '0' || ones > '9') return std::nullopt;
  return (tens - '0') * 10 + (ones - '0');
}

std::string ControllerButtonText(int button) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", button);
  return text;
}

std::string KeyCodeText(std::uint8_t code) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02x", code);
  return text;
}

std::string MouseButtonText(MouseButton button) { return std::to_string(static_cast<int>(button)); }

std::string ControllerIdentityText(const ControllerIdentity& identity) {
  char numbers[32];
  std::snprintf(numbers, sizeof numbers, "%04x:%04x:%04x:%04x", identity.bus, identity.vendor, identity.product,
                identity.version);
  std::string text = numbers;
  text += " \"";
  for (char c : identity.name) {
    if (c == '"' || c == '\\') text += '\\';
    text += c;
  }
  text += '"';
  if (!identity.unique_id.empty()) text += " " + identity.unique_id;
  return text;
}

std::optional<ControllerIdentity> ControllerIdentityFromText(std::string_view text) {
  ControllerIdentity identity;
  std::uint16_t* const numbers[] = {&identity.bus, &identity.vendor, &identity.product, &identity.version};
  std::size_t pos = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    if (text.size() < pos + 5) return std::nullopt;
    unsigned value = 0;
    for (std::size_t d = 0; d < 4; ++d) {
      const int digit = HexDigitValue(text[pos + d]);
      if (digit < 0) return std::nullopt;
      value = value * 16 + static_cast<unsigned>(digit);
    }
    *numbers[i] = static_cast<std::uint16_t>(value);
    if (text[pos + 4] != (i < 3 ? ':' : ' ')) return std::nullopt;
    pos += 5;
  }
  if (pos >= text.size() || text[pos] != '"') return std::nullopt;
  ++pos;
  for (;; ++pos) {
    if (pos >= text.size()) return std::nullopt;  // no closing quote
    const char c = text[pos];
    if (c == '"') break;
    if (c == '\\') {
      if (++pos >= text.size()) return std::nullopt;
    }
    identity.name += text[pos];
  }
  ++pos;
  if (pos < text.size()) {
    if (text[pos] != ' ' || pos + 1 == text.size()) return std::nullopt;
    identity.unique_id = std::string(text.substr(pos + 1));
  }
  return identity;
}

std::string ControllerButtonLabel(std::string_view stored_text) { return "Joy " + std::string(stored_text); }
std::string KeyLabel(std::string_view stored_text) { return "Key " + std::string(stored_text); }
std::string MouseButtonLabel(std::string_view stored_text) { return "Mouse 0" + std::string(stored_text); }

}  // namespace pivrel::core
