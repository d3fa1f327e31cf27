#pragma once
// The persistent key-value store: text keys mapped to a 32-bit integer or a text.
//
// Values live in memory; save() writes them all to one file atomically (temporary file,
// flush to disk, rename), so a process killed at any moment leaves either the previous or the
// new content. A file that is not a valid save is moved aside, logged as an error, and the
// store starts empty. A saved file that exists but cannot be read (no permission, a disk
// error) is left as it is: the store starts empty and refuses to save over it.
//
// While a store backed by a file lives, it holds an advisory lock on "<file>.lock", so a second
// process on the same saved state is refused instead of saving over the first one's progress
// (another store in the same process is not). A lock's name that holds a directory or another
// thing that is no file refuses the store: it never runs unlocked on a saved state it could
// share.
//
// A saved file that is a symbolic link stays one: the store reads, locks and replaces the
// link's target.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace cf {

/// Another live process holds the saved state a store was asked to open.
class StoreInUse : public std::runtime_error {
 public:
  StoreInUse(const std::string& what, long holder) : std::runtime_error(what), holder(holder) {}
  /// The process id written by the holder, or 0 when unknown.
  long holder;
};

/// The saved state cannot be used safely: its lock's name holds a directory or another
/// thing that is not a file.
class StoreUnusable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class KeyValueStore {
 public:
  /// The largest saved file read, in bytes; a larger one is not a saved state.
  static constexpr std::size_t kMaxFileBytes = 1u << 20;

  /// A store kept in memory only (save() does nothing); for tests and tools.
  KeyValueStore() = default;
  /// A store backed by `file`, locked and loaded at once (its directory is created for the
  /// lock). When `file` is a symbolic link the store reads, locks and saves its target. Throws
  /// StoreInUse when another process holds it, StoreUnusable when it cannot be locked.
  explicit KeyValueStore(std::filesystem::path file);
  ~KeyValueStore();
  KeyValueStore(const KeyValueStore&) = delete;
  KeyValueStore& operator=(const KeyValueStore&) = delete;

  /// The integer under `key`, or `fallback` when the key is absent or holds a text.
  std::int32_t getInt(const std::string& key, std::int32_t fallback = 0) const;
  void setInt(const std::string& key, std::int32_t value);
  /// The text under `key`, or `fallback` when the key is absent or holds an integer.
  std::string getString(const std::string& key, const std::string& fallback = "") const;
  void setString(const std::string& key, const std::string& value);
  bool hasKey(const std::string& key) const;
  /// Removes every key (saved at the next save).
  void deleteAll();
  /// Writes all values to the file. Returns false (and logs) when the write failed, or when
  /// the saved file could not be read at load and must not be replaced.
  bool save();
  /// False when the saved file could not be read at load, so every save is refused.
  bool canSave() const { return !keepUnreadFile_; }
  /// Saves that failed or were refused since the store was made.
  int failedSaves() const { return failedSaves_; }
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
  void lock();
  void load();
  bool write();
  void markChanged(const std::string& key);

  std::filesystem::path file_;
  std::filesystem::path target_;  // file_ with its links followed: what is read and replaced
  std::map<std::string, std::variant<std::int32_t, std::string>> values_;
  bool dirty_ = false;
  bool keepUnreadFile_ = false;
  int failedSaves_ = 0;
  int lockFd_ = -1;
  std::set<std::string> changed_;
};

/// The directory saved state lives in: `override` when not empty, else $CUPFALL_DATA_DIR,
/// else $XDG_DATA_HOME/cupfall, else ~/.local/share/cupfall.
std::filesystem::path dataDirectory(const std::string& override = "");

}  // namespace cf
