#include "platform/linux/IniText.h"

#include <QString>
#include <QStringList>


namespace pivrel::platform::gnu_linux {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }
bool IsSpecial(char c) { return c == '\n' || c == '\r' || c == '"' || c == ';' || c == '=' || c == '\\'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string_view Trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// One logical line as the dialect splits the file: leading blanks and
// comment lines (";" first) skipped; a quoted part may span line breaks, a
// backslash keeps the next character; an unquoted ";" ends the line.
struct Line {
  std::size_t start = 0;
  std::size_t length = 0;
  // The first unquoted "=", npos when there is none (a plain index: the
  // optimiser misreads an optional here as maybe uninitialised).
  std::size_t equals = std::string_view::npos;
};

bool NextLine(std::string_view data, std::size_t& pos, Line& line) {
  bool in_quotes = false;
  line.equals = std::string_view::npos;
  std::size_t start = pos;
  while (start < data.size() && IsSpace(data[start])) ++start;
  std::size_t i = start;
  while (i < data.size()) {
    const char c = data[i];
    if (!IsSpecial(c)) {
      ++i;
      continue;
    }
    ++i;
    if (c == '=') {
      if (!in_quotes && line.equals == std::string_view::npos) line.equals = i - 1;
    } else if (IsLineEnd(c)) {
      if (i == start + 1) {
        ++start;
      } else if (!in_quotes) {
        --i;
        break;
      }
    } else if (c == '\\') {
      if (i < data.size()) {
        const char escaped = data[i++];
        if (i < data.size()) {
          const char next = data[i];
          if ((escaped == '\n' && next == '\r') || (escaped == '\r' && next == '\n')) ++i;
        }
      }
    } else if (c == '"') {
      in_quotes = !in_quotes;
    } else {  // ';'
      if (i == start + 1) {
        while (i < data.size() && !IsLineEnd(data[i])) ++i;
        while (i < data.size() && IsSpace(data[i])) ++i;
        start = i;
      } else if (!in_quotes) {
        --i;
        break;
      }
    }
  }
  pos = i;
  line.start = start;
  line.length = i - start;
  return line.length > 0;
}

// A key as stored: "%20" and "%U00E9" stand for characters, "\" for "/".
QString UnescapedKey(std::string_view key) {
  const QString decoded = QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
  QString result;
  qsizetype i = 0;
  while (i < decoded.size()) {
    const QChar c = decoded.at(i);
    if (c == u'\\') {
      result += u'/';
      ++i;
      continue;
    }
    if (c != u'%' || i == decoded.size() - 1) {
      result += c;
      ++i;
      continue;
    }
    qsizetype digits_at = i + 1;
    int digits = 2;
    if (decoded.at(i + 1) == u'U') {
      ++digits_at;
      digits = 4;
    }
    bool ok = digits_at + digits <= decoded.size();
    const ushort code = ok ? decoded.mid(digits_at, digits).toUShort(&ok, 16) : 0;
    if (!ok) {
      result += u'%';
      ++i;
      continue;
    }
    result += QChar(code);
    i = digits_at + digits;
  }
  return result;
}

void ChopTrailingBlanks(QString& text, qsizetype limit) {
  while (text.size() > limit && (text.back() == u' ' || text.back() == u'\t')) text.chop(1);
}

// The text of a value as stored: quotes, escapes, and unquoted commas that
// make it a list. Nothing in `items` unless it is one.
struct Unescaped {
  QString text;
  QStringList items;
  bool is_list = false;
};

Unescaped UnescapedValue(std::string_view raw) {
  Unescaped out;
  bool in_quotes = false;
  bool quoted = false;
  std::size_t i = 0;
  const auto skip_blanks = [&] {
    while (i < raw.size() && (raw[i] == ' ' || raw[i] == '\t')) ++i;
  };
  skip_blanks();
  // Blanks before this length came from escapes or quotes and stay.
  qsizetype chop_limit = 0;
  bool chop_at_end = true;  // not after a backslash that ends the text
  while (i < raw.size()) {
    const char c = raw[i];
    if (c == '\\') {
      ++i;
      if (i >= raw.size()) {
        chop_at_end = false;
        break;
      }
      const char e = raw[i++];
      static constexpr std::pair<char, char> kCodes[] = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'},
                                                        {'r', '\r'}, {'t', '\t'}, {'v', '\v'}, {'"', '"'},
                                                        {'?', '?'}, {'\'', '\''}, {'\\', '\\'}};
      bool done = false;
      for (const auto& [code, value] : kCodes) {
        if (e == code) {
          out.text += QLatin1Char(value);
          done = true;
          break;
        }
      }
      if (!done && e == 'x' && i < raw.size() && HexValue(raw[i]) >= 0) {
        char16_t value = 0;
        while (i < raw.size() && HexValue(raw[i]) >= 0) value = static_cast<char16_t>((value << 4) + HexValue(raw[i++]));
        out.text += QChar(value);
      } else if (!done && e >= '0' && e <= '7') {
        char16_t value = static_cast<char16_t>(e - '0');
        while (i < raw.size() && raw[i] >= '0' && raw[i] <= '7') value = static_cast<char16_t>((value << 3) + (raw[i++] - '0'));
        out.text += QChar(value);
      } else if (!done && IsLineEnd(e)) {
        if (i < raw.size() && IsLineEnd(raw[i]) && raw[i] != e) ++i;  // a line continued
      }
      // Anything else after a backslash is dropped.
      chop_limit = out.text.size();
    } else if (c == '"') {
      ++i;
      quoted = true;
      in_quotes = !in_quotes;
      if (!in_quotes) {
        skip_blanks();
        chop_limit = out.text.size();
      }
    } else if (c == ',' && !in_quotes) {
      if (!quoted) ChopTrailingBlanks(out.text, chop_limit);
      out.is_list = true;
      out.items.append(out.text);
      out.text.clear();
      quoted = false;
      ++i;
      skip_blanks();
      chop_limit = 0;
    } else {
      std::size_t end = i + 1;
      while (end < raw.size() && raw[end] != '\\' && raw[end] != '"' && raw[end] != ',') ++end;
      out.text += QString::fromUtf8(raw.data() + i, static_cast<qsizetype>(end - i));
      i = end;
    }
  }
  if (!quoted && chop_at_end) ChopTrailingBlanks(out.text, chop_limit);
  if (out.is_list) out.items.append(out.text);
  return out;
}

// "@Rect(1 2 3 4)": the number of blank-separated arguments.
qsizetype ArgumentCount(const QString& text, qsizetype open_paren) {
  return text.mid(open_paren + 1).count(u' ') + 1;
}

IniValue Classified(const QString& stored) {
  const auto not_text = IniValue{IniValue::Kind::NotText, {}};
  QString text = stored;
  if (text.startsWith(u'@')) {
    if (text.endsWith(u')')) {
      if (text.startsWith(QLatin1String("@ByteArray("))) {
        // An empty byte array carries no data and reads as empty text.
        return text.size() == 12 ? IniValue{} : not_text;
      }
      if (text.startsWith(QLatin1String("@String("))) {
        text = text.sliced(8).chopped(1);
      } else if (text.startsWith(QLatin1String("@Variant(")) || text.startsWith(QLatin1String("@DateTime("))) {
        return not_text;
      } else if ((text.startsWith(QLatin1String("@Rect(")) && ArgumentCount(text, 5) == 4) ||
                 (text.startsWith(QLatin1String("@Size(")) && ArgumentCount(text, 5) == 2) ||
                 (text.startsWith(QLatin1String("@Point(")) && ArgumentCount(text, 6) == 2)) {
        return not_text;
      } else if (text == QLatin1String("@Invalid()")) {
        return IniValue{};
      } else if (text.startsWith(QLatin1String("@@"))) {
        text.remove(0, 1);
      }
    } else if (text.startsWith(QLatin1String("@@"))) {
      text.remove(0, 1);
    }
  }
  if (const qsizetype zero = text.indexOf(QChar(u'\0')); zero >= 0) text.truncate(zero);
  return IniValue{IniValue::Kind::Text, text.toStdString()};
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string EscapedKey(std::string_view key) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : key) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '/') {
      out += '\\';
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
               c == '.') {
      out += c;
    } else {
      out += '%';
      out += kHex[u / 16];
      out += kHex[u % 16];
    }
  }
  return out;
}

std::string LineEnding(std::string_view bytes) { return bytes.find("\r\n") != std::string_view::npos ? "\r\n" : "\n"; }

}  // namespace

std::string IniEscapedValue(std::string_view text) {
  std::string value;
  if (text.find('\0') != std::string_view::npos) {
    value = "@String(" + std::string(text) + ")";
  } else {
    value = text.starts_with('@') ? "@" + std::string(text) : std::string(text);
  }
  std::string out;
  bool needs_quotes = false;
  bool escape_next_if_digit = false;
  for (const char c : value) {
    const auto u = static_cast<unsigned char>(c);
    if (c == ';' || c == ',' || c == '=') needs_quotes = true;
    if (escape_next_if_digit && HexValue(c) >= 0) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%x", u);
      out += hex;
      continue;
    }
    escape_next_if_digit = false;
    switch (c) {
      case '\0': out += "\\0"; escape_next_if_digit = true; break;
      case '\a': out += "\\a"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\v': out += "\\v"; break;
      case '"':
      case '\\':
        out += '\\';
        out += c;
        break;
      default:
        if (u <= 0x1F) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%x", u);
          out += hex;
          escape_next_if_digit = true;
        } else {
          out += c;  // UTF-8 as it is
        }
    }
  }
  if (needs_quotes || (!out.empty() && (out.front() == ' ' || out.back() == ' '))) out = "\"" + out + "\"";
  return out;
}

IniText::IniText(std::string bytes) : bytes_(std::move(bytes)) { Parse(); }

void IniText::Parse() {
  const std::string_view data = bytes_;
  const auto physical_end = [&](std::size_t from) {
    while (from < data.size() && !IsLineEnd(data[from])) ++from;
    return from;
  };
  std::string section;  // "" for the top level, else "Name/"
  // The first [General] part: the top of the file until a section starts,
  // or the first [General] section when the top holds no value.
  bool in_first_general = true;
  bool first_general_done = false;
  std::size_t pos = 0;
  Line line;
  while (NextLine(data, pos, line)) {
    const std::string_view text = data.substr(line.start, line.length);
    if (text.front() == '[') {
      if (in_first_general && general_end_ != std::string::npos) first_general_done = true;
      in_first_general = false;
      std::size_t close = text.find(']');
      if (close == std::string_view::npos) {
        damaged_ = true;
        close = text.size();
      }
      const std::string_view name = Trimmed(text.substr(1, close - 1));
      if (EqualsIgnoringCase(name, "general")) {
        section.clear();
        if (!first_general_done) {
          in_first_general = true;
          general_end_ = physical_end(pos);
        }
      } else if (EqualsIgnoringCase(name, "%general")) {
        section = std::string(name.substr(1)) + "/";
      } else {
        section = UnescapedKey(name).toStdString() + "/";
      }
      continue;
    }
    if (line.equals == std::string_view::npos) {
      if (text.front() != ';') damaged_ = true;
      continue;
    }
    const std::size_t equals = line.equals;
    const std::string key = section + UnescapedKey(Trimmed(data.substr(line.start, equals - line.start))).toStdString();
    Entry entry;
    entry.value_start = equals + 1;
    while (entry.value_start < line.start + line.length &&
           (data[entry.value_start] == ' ' || data[entry.value_start] == '\t')) {
      ++entry.value_start;
    }
    entry.value_end = line.start + line.length;
    while (entry.value_end > entry.value_start && (data[entry.value_end - 1] == ' ' || data[entry.value_end - 1] == '\t')) {
      --entry.value_end;
    }
    entries_[key] = entry;
    if (section.empty() && in_first_general) general_end_ = physical_end(pos);
  }
}

IniValue IniText::Value(std::string_view name) const {
  const auto found = entries_.find(name);
  if (found == entries_.end()) {
    // A group of that name: the name holds values, not a text.
    const std::string prefix = std::string(name) + "/";
    const auto after = entries_.lower_bound(prefix);
    if (after != entries_.end() && after->first.starts_with(prefix)) return {IniValue::Kind::NotText, {}};
    return {};
  }
  const Entry& entry = found->second;
  const Unescaped value = UnescapedValue(std::string_view(bytes_).substr(entry.value_start, entry.value_end - entry.value_start));
  if (value.is_list) return {IniValue::Kind::NotText, {}};
  return Classified(value.text);
}

std::string IniText::WithValue(std::string_view name, std::string_view text) const {
  const std::string value = IniEscapedValue(text);
  if (const auto found = entries_.find(name); found != entries_.end()) {
    const Entry& entry = found->second;
    return bytes_.substr(0, entry.value_start) + value + bytes_.substr(entry.value_end);
  }
  const std::string eol = LineEnding(bytes_);
  const std::string new_line = EscapedKey(name) + "=" + value;
  if (general_end_ != std::string::npos) {
    return bytes_.substr(0, general_end_) + eol + new_line + bytes_.substr(general_end_);
  }
  std::string out = bytes_;
  if (!out.empty() && !IsLineEnd(out.back())) out += eol;
  if (!Trimmed(out).empty()) out += eol;
  out += "[General]" + eol + new_line + eol;
  return out;
}

}  // namespace pivrel::platform::gnu_linux
