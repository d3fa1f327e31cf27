#pragma once
// A parsed data document (JSON text): null, bool, number, text, array or object.
// Data files are read through this type so that no JSON library reaches game code.

#include <cstddef>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace cf {

/// A data file is wrong: the message names the file, where in it, and what was wrong.
class DataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class DataValue {
 public:
  using Array = std::vector<DataValue>;
  /// Keys keep their order of appearance (the order of fields can matter to readers).
  using Object = std::vector<std::pair<std::string, DataValue>>;

  DataValue() = default;
  static DataValue boolean(bool b);
  static DataValue number(double d);
  static DataValue text(std::string s);
  static DataValue array(Array a);
  static DataValue object(Object o);

  bool isNull() const { return std::holds_alternative<std::monostate>(v_); }
  bool isBool() const { return std::holds_alternative<bool>(v_); }
  bool isNumber() const { return std::holds_alternative<double>(v_); }
  bool isText() const { return std::holds_alternative<std::string>(v_); }
  bool isArray() const { return std::holds_alternative<Array>(v_); }
  bool isObject() const { return std::holds_alternative<Object>(v_); }

  bool asBool() const { return std::get<bool>(v_); }
  double asNumber() const { return std::get<double>(v_); }
  const std::string& asText() const { return std::get<std::string>(v_); }
  const Array& asArray() const { return std::get<Array>(v_); }
  const Object& asObject() const { return std::get<Object>(v_); }
  Object& asObject() { return std::get<Object>(v_); }

  /// The member `key` of an object, or nullptr.
  const DataValue* find(const std::string& key) const;
  /// "number", "text", ... for messages.
  std::string kindName() const;

 private:
  std::variant<std::monostate, bool, double, std::string, Array, Object> v_;
};

/// Lists and objects may nest this deep in a data file; deeper ones fail to parse.
inline constexpr int kMaxDataDepth = 128;
/// A data file may be this large, in bytes, unless its reader states a cap of its own.
inline constexpr std::size_t kMaxDataFileBytes = 64u << 20;

struct ParseOptions {
  /// Every member of an object is kept, a repeated key too, in order; by default a repeated key
  /// keeps its first place and takes the last value.
  bool keepRepeatedKeys = false;
};

/// Parses JSON text; throws DataError naming `sourceName` and the line where parsing failed.
/// A number too large for a double reads as infinite, for the field's reader to refuse.
/// A leading UTF-8 byte order mark is skipped.
DataValue parseData(const std::string& text, const std::string& sourceName,
                    const ParseOptions& options = {});
/// The bytes of a regular file of at most `maxBytes`; throws DataError naming the path when it
/// is missing, not a regular file (a directory, a pipe), too large or unreadable.
std::string readTextFile(const std::string& path, std::size_t maxBytes);
/// Reads and parses a file of at most `maxBytes`; throws DataError naming the file when it
/// cannot be read or parsed.
DataValue loadDataFile(const std::string& path, std::size_t maxBytes = kMaxDataFileBytes,
                       const ParseOptions& options = {});

}  // namespace cf
