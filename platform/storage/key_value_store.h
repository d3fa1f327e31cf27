#pragma once
// The persistent key-value store: text keys mapped to a 32-bit integer or a text.
//
// Values live in memory; save() writes them all to one file atomically (temporary file,
// flush to disk, rename), so a process killed at any moment leaves either the previous or the
// new content. A file that cannot be read is moved aside, logged as an error, and the store
// starts empty.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace cf {

class KeyValueStore {
 public:
  /// A store kept in memory only (save() does nothing); for tests and tools.
  KeyValueStore() = default;
  /// A store backed by `file`, loaded at once; the directory is created on the first save.
  explicit KeyValueStore(std::filesystem::path file);

  /// The integer under `key`, or `fallback` when the key is absent or holds a text.
  std::int32_t getInt(const std::string& key, std::int32_t fallback = 0) const;
  void setInt(const std::string& key, std::int32_t value);
  /// The text under `key`, or `fallback` when the key is absent or holds an integer.
  std::string getString(const std::string& key, const std::string& fallback = "") const;
  void setString(const std::string& key, const std::string& value);
  bool hasKey(const std::string& key) const;
  /// Removes every key (saved at the next save).
  void deleteAll();
  /// Writes all values to the file. Returns false (and logs) when the write failed.
  bool save();
  /// True when values changed since the last save or load.
  bool dirty() const { return dirty_; }
  /// Called after every save with the keys changed since the last successful save (sorted)
  /// and whether the save worked; for the run trace.
  std::function<void(const std::vector<std::string>& keys, bool ok)> onSave;

  const std::filesystem::path& file() const { return file_; }
  /// Keys in sorted order, for traces and tools.
  std::map<std::string, std::variant<std::int32_t, std::string>> snapshot() const {
    return values_;
  }

 private:
  void load();
  bool write();
  void markChanged(const std::string& key);

  std::filesystem::path file_;
  std::map<std::string, std::variant<std::int32_t, std::string>> values_;
  bool dirty_ = false;
  std::set<std::string> changed_;
};

/// The directory saved state lives in: `override` when not empty, else $CUPFALL_DATA_DIR,
/// else $XDG_DATA_HOME/cupfall, else ~/.local/share/cupfall.
std::filesystem::path dataDirectory(const std::string& override = "");

}  // namespace cf
