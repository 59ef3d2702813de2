// The bytes of the settings file in the INI dialect it has always been
// written in (QSettings' native format on Linux): what each top-level value
// holds, whether the file can be parsed at all, and the same bytes with one
// value set. Lines are found exactly as that dialect splits them, so setting
// a value rewrites that value alone and keeps every other byte: comments,
// blank lines, other values and groups, their order and line endings.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace pivrel::platform::gnu_linux {

struct IniValue {
  enum class Kind {
    Text,     // `text` holds it (empty when missing); cut at its first NUL
    NotText,  // a list, "@ByteArray(...)" with bytes, "@Variant(...)", a geometry, or a group
  };
  Kind kind = Kind::Text;
  std::string text;
};

class IniText {
 public:
  explicit IniText(std::string bytes);

  // A section line without its "]", or a line that is neither a section, a
  // value nor a comment: the file is not what this dialect writes.
  bool Damaged() const { return damaged_; }

  // A top-level value (in a [General] section or before any section), by
  // its name as the program spells it ("Default device").
  IniValue Value(std::string_view name) const;

  // The bytes with the top-level value `name` set to `text`, written so that
  // the dialect reads `text` back unchanged. A value that is there gets its
  // new text in place (where a name occurs more than once, the occurrence
  // read, the last); a new one becomes the last value of the first [General]
  // part, or of a new [General] section at the end.
  std::string WithValue(std::string_view name, std::string_view text) const;

  const std::string& Bytes() const { return bytes_; }

 private:
  struct Entry {
    std::size_t value_start = 0;  // after the "=" and the blanks that follow it
    std::size_t value_end = 0;    // before the blanks that end the line
  };
  void Parse();

  std::string bytes_;
  bool damaged_ = false;
  // Every value by its full key ("Jbutton", "Other/x"); the last occurrence.
  std::map<std::string, Entry, std::less<>> entries_;
  // Where a new top-level value goes: after this byte (the end of the last
  // line of the first [General] part); npos when there is none.
  std::size_t general_end_ = std::string::npos;
};

// The stored form of `text` as a value ("@@x", "\" lead\"", "\"a,b\"").
std::string IniEscapedValue(std::string_view text);

}  // namespace pivrel::platform::gnu_linux
