/*
 * Turns JSON text into a DataValue tree and reads the files that hold such text. loadDataFile gets
 * the bytes from readTextFile and passes them to parseData, which runs one JsonReader over the
 * whole text. The reader descends recursively: value() picks a branch from the next character, and
 * object() and array() call value() again for what they hold, with one shared position, pos_,
 * moving forward. A mistake at any depth throws a DataError, so the caller gets a complete
 * document or none.
 */
#include "platform/scene/data_value.h"

#include "platform/core/float_chars.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "platform/core/checked_file.h"

namespace cf {

DataValue DataValue::boolean(bool b) {
  DataValue v;
  v.v_ = b;
  return v;
}
DataValue DataValue::number(double d) {
  DataValue v;
  v.v_ = d;
  return v;
}
DataValue DataValue::text(std::string s) {
  DataValue v;
  v.v_ = std::move(s);
  return v;
}
DataValue DataValue::array(Array a) {
  DataValue v;
  v.v_ = std::move(a);
  return v;
}
DataValue DataValue::object(Object o) {
  DataValue v;
  v.v_ = std::move(o);
  return v;
}

// Searches from the front, so with keepRepeatedKeys a repeated key yields its first value, while a
// default parse has already put the last value in that place. A value that is no object has no
// members and gives nullptr, so callers may ask without testing the kind.
const DataValue* DataValue::find(const std::string& key) const {
  if (!isObject()) return nullptr;
  for (const auto& [k, value] : asObject()) {
    if (k == key) return &value;
  }
  return nullptr;
}

std::string DataValue::kindName() const {
  if (isNull()) return "null";
  if (isBool()) return "true/false";
  if (isNumber()) return "a number";
  if (isText()) return "a text";
  if (isArray()) return "a list";
  return "an object";
}

namespace {

// A strict JSON reader (RFC 8259) that refuses nesting past kMaxDataDepth, so no document can
// exhaust the stack here or in the recursive readers that walk the result.
class JsonReader {
 public:
  // Keeps references to all three arguments, so they must outlive the reader.
  JsonReader(const std::string& text, const std::string& sourceName, const ParseOptions& options)
      : text_(text), source_(sourceName), options_(options) {}

  DataValue document() {
    // Some editors start a UTF-8 file with a byte order mark; it is no part of the document.
    if (text_.compare(0, 3, "\xEF\xBB\xBF") == 0) pos_ = 3;
    skipSpace();
    // The outermost list or object is level 1, because value() passes depth + 1. So 128 levels
    // pass and the 129th fails.
    DataValue v = value(0);
    skipSpace();
    // Without this, a text such as "{} x" would pass as an empty object.
    if (pos_ != text_.size()) fail("unexpected text after the document");
    return v;
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    // Lines count from 1: the newlines before pos_, plus one. pos_ must not lie beyond the end of
    // the text here.
    std::size_t line =
        1 + static_cast<std::size_t>(std::count(text_.begin(), text_.begin() + pos_, '\n'));
    throw DataError(source_ + ":" + std::to_string(line) + ": not valid JSON (" + what + ")");
  }

  bool atEnd() const { return pos_ >= text_.size(); }
  // The '\0' at the end matches no token, so most callers need no end test of their own. A zero
  // byte inside the text looks the same; atEnd() tells the two apart.
  char peek() const { return atEnd() ? '\0' : text_[pos_]; }

  void skipSpace() {
    while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
      ++pos_;
  }

  void expect(char c) {
    if (peek() != c) fail(std::string("expected '") + c + "'");
    ++pos_;
  }

  // Expects white space to be skipped already and chooses by the first character alone. The branch
  // taken checks the rest and leaves pos_ just behind the value.
  DataValue value(int depth) {
    switch (peek()) {
      case '{':
        return object(depth + 1);
      case '[':
        return array(depth + 1);
      case '"':
        return DataValue::text(string());
      case 't':
        word("true");
        return DataValue::boolean(true);
      case 'f':
        word("false");
        return DataValue::boolean(false);
      case 'n':
        word("null");
        return {};
      default:
        if (peek() == '-' || (peek() >= '0' && peek() <= '9')) return number();
        fail(atEnd() ? "the text ends too early" : "expected a value");
    }
  }

  void word(std::string_view w) {
    // compare() cuts the range at the end of the text, so a short rest such as "tr" is simply
    // unequal. Letters behind the word, as in "truex", are left for the caller, which then finds
    // no comma, bracket or end.
    if (text_.compare(pos_, w.size(), w) != 0) fail("expected a value");
    pos_ += w.size();
  }

  void checkDepth(int depth) const {
    if (depth > kMaxDataDepth)
      fail("lists and objects nested deeper than " + std::to_string(kMaxDataDepth));
  }

  DataValue object(int depth) {
    checkDepth(depth);
    ++pos_;
    DataValue::Object members;
    skipSpace();
    if (peek() == '}') {
      ++pos_;
      return DataValue::object(std::move(members));
    }
    for (;;) {
      skipSpace();
      // Also reached after a comma, which is why a trailing comma as in {"a":1,} is refused.
      if (peek() != '"') fail("expected a key in quotes");
      std::string key = string();
      skipSpace();
      expect(':');
      skipSpace();
      DataValue v = value(depth);
      // A repeated key keeps its first place and takes the last value, unless the reader
      // wants to see every one.
      auto same = options_.keepRepeatedKeys
                      ? members.end()
                      : std::find_if(members.begin(), members.end(),
                                     [&](const auto& member) { return member.first == key; });
      // With the default options {"a":1,"b":2,"a":3} becomes a = 3, b = 2. With keepRepeatedKeys
      // `same` is always end(), so all three members are appended.
      if (same != members.end()) {
        same->second = std::move(v);
      } else {
        members.emplace_back(std::move(key), std::move(v));
      }
      skipSpace();
      if (peek() == ',') {
        ++pos_;
        continue;
      }
      expect('}');
      return DataValue::object(std::move(members));
    }
  }

  DataValue array(int depth) {
    checkDepth(depth);
    ++pos_;
    DataValue::Array items;
    skipSpace();
    if (peek() == ']') {
      ++pos_;
      return DataValue::array(std::move(items));
    }
    for (;;) {
      skipSpace();
      // After a comma a value must follow: in [1,] the ']' starts no value, so value() fails.
      items.push_back(value(depth));
      skipSpace();
      if (peek() == ',') {
        ++pos_;
        continue;
      }
      expect(']');
      return DataValue::array(std::move(items));
    }
  }

  static bool isDigit(char c) { return c >= '0' && c <= '9'; }

  void digits() {
    if (!isDigit(peek())) fail("expected a digit");
    while (isDigit(peek()))
      ++pos_;
  }

  // A number too large for a double becomes an infinite one: the readers refuse it and name
  // the field, which this reader cannot know.
  DataValue number() {
    std::size_t start = pos_;
    if (peek() == '-') ++pos_;
    // A leading zero stands alone. In "01" the number ends after the 0, and the caller then fails
    // on the leftover 1.
    if (peek() == '0') {
      ++pos_;
    } else {
      digits();
    }
    if (peek() == '.') {
      ++pos_;
      digits();
    }
    if (peek() == 'e' || peek() == 'E') {
      ++pos_;
      if (peek() == '+' || peek() == '-') ++pos_;
      digits();
    }
    // The scan above has settled which characters belong to the number. The conversion gets
    // exactly that range and must use all of it.
    const char* first = text_.data() + start;
    const char* last = text_.data() + pos_;
    double d = 0;
    auto [end, ec] = fromChars(first, last, d);
    // For example, 1e999 becomes infinite and 1e-999 becomes zero. The range is copied into a
    // string because strtod needs a terminated text.
    if (ec == std::errc::result_out_of_range) {
      // Out of range one way or the other: strtod tells which (infinity or zero).
      d = std::strtod(std::string(first, last).c_str(), nullptr);
    } else if (ec != std::errc() || end != last) {
      fail("bad number");
    }
    return DataValue::number(d);
  }

  // Reads four hex digits, the highest first: "00e9" gives 0xE9. pos_ moves past good digits only,
  // so a failure is reported at the bad character.
  unsigned hex4() {
    unsigned code = 0;
    for (int i = 0; i < 4; ++i, ++pos_) {
      char c = peek();
      code <<= 4;
      if (c >= '0' && c <= '9') {
        code |= static_cast<unsigned>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        code |= static_cast<unsigned>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        code |= static_cast<unsigned>(c - 'A' + 10);
      } else {
        fail("bad \\u escape");
      }
    }
    return code;
  }

  // Writes one to four bytes: the lead byte carries the top bits and later bytes carry six bits
  // apiece. 0x20AC takes three bytes: E2 82 AC.
  static void appendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  unsigned escapedCodePoint() {
    unsigned code = hex4();
    if (code >= 0xDC00 && code <= 0xDFFF) fail("a lone low surrogate in a \\u escape");
    if (code >= 0xD800 && code <= 0xDBFF) {
      if (text_.compare(pos_, 2, "\\u") != 0) fail("a high surrogate without its pair");
      pos_ += 2;
      unsigned low = hex4();
      if (low < 0xDC00 || low > 0xDFFF) fail("a high surrogate without its pair");
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    return code;
  }

  // One UTF-8 sequence copied as it is; overlong forms, surrogates and stray bytes fail.
  void utf8Sequence(std::string& out) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text_[pos_ + i]); };
    unsigned char lead = byte(0);
    // Bytes 0x80 to 0xC1 get length 0: they are continuation bytes, or leads that could only begin
    // an overlong two-byte form. This is why the overlong test below needs no case for length 2.
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || pos_ + length > text_.size()) fail("bad UTF-8");
    // The mask keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    unsigned code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
      if ((byte(i) & 0xC0) != 0x80) fail("bad UTF-8");
      code = (code << 6) | (byte(i) & 0x3F);
    }
    bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) fail("bad UTF-8");
    out.append(text_, pos_, length);
    pos_ += length;
  }

  // Used for keys and for values. pos_ must be on the opening quote and ends up behind the closing
  // one.
  std::string string() {
    ++pos_;
    std::string out;
    for (;;) {
      // Must come before peek(), whose '\0' at the end would be reported as a control character.
      if (atEnd()) fail("a text without its closing quote");
      char c = peek();
      if (c == '"') {
        ++pos_;
        return out;
      }
      if (static_cast<unsigned char>(c) < 0x20) fail("a control character inside a text");
      if (static_cast<unsigned char>(c) >= 0x80) {
        utf8Sequence(out);
        continue;
      }
      ++pos_;
      if (c != '\\') {
        out += c;
        continue;
      }
      char e = peek();
      ++pos_;
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out += e;
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u':
          appendUtf8(out, escapedCodePoint());
          break;
        default:
          // Steps back onto the bad character. If the text ends right after the backslash, pos_ is
          // one past the end here, and fail() counts newlines up to pos_.
          --pos_;
          fail("bad escape in a text");
      }
    }
  }

  const std::string& text_;
  const std::string& source_;
  const ParseOptions& options_;
  std::size_t pos_ = 0;
};

}  // namespace

DataValue parseData(const std::string& text, const std::string& sourceName,
                    const ParseOptions& options) {
  return JsonReader(text, sourceName, options).document();
}

std::string readTextFile(const std::string& path, std::size_t maxBytes) {
  FileRead read = readWholeFile(path, maxBytes);
  if (!read.ok()) throw DataError(read.message(path));
  // `bytes` is a member, so return would copy it without the explicit move.
  return std::move(read.bytes);
}

DataValue loadDataFile(const std::string& path, std::size_t maxBytes, const ParseOptions& options) {
  // The path doubles as the source name, so syntax errors name the file and the line.
  return parseData(readTextFile(path, maxBytes), path, options);
}

}  // namespace cf
