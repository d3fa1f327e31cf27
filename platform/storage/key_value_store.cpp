#include "platform/storage/key_value_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/core/checked_file.h"
#include "platform/core/log.h"

namespace cf {

namespace {

using Json = nlohmann::json;
using Values = std::map<std::string, std::variant<std::int32_t, std::string>>;

constexpr const char* kFormat = "cupfall-store";
constexpr int kVersion = 1;
constexpr const char* kTempInfix = ".tmp-";

std::string errnoText(int err) {
  return std::strerror(err);
}

/// A key or value quoted for a log line; invalid UTF-8 must not make logging throw.
std::string quoted(const std::string& text) {
  return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

/// The directory holding `file`, usable with POSIX calls ("." for a bare file name).
std::filesystem::path directoryOf(const std::filesystem::path& file) {
  std::filesystem::path dir = file.parent_path();
  return dir.empty() ? std::filesystem::path(".") : dir;
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  /// Closes now so the caller sees the error; close() can report a failed delayed write.
  int close() { return ::close(std::exchange(fd_, -1)); }

 private:
  int fd_;
};

/// Checks the parsed document and fills `values`; returns what is wrong, empty when valid.
std::string parseDocument(const Json& doc, Values& values) {
  if (!doc.is_object()) return "not a JSON object";
  auto format = doc.find("format");
  if (format == doc.end() || !format->is_string() || format->get<std::string>() != kFormat) {
    return std::string("format is not \"") + kFormat + "\"";
  }
  auto version = doc.find("version");
  if (version == doc.end() || !version->is_number_integer() ||
      version->get<std::int64_t>() != kVersion) {
    std::string found = version == doc.end() ? "missing" : version->dump();
    return "unsupported version " + found;
  }
  auto entries = doc.find("values");
  if (entries == doc.end() || !entries->is_object()) return "\"values\" is not an object";

  for (const auto& [key, entry] : entries->items()) {
    std::string where = "value of " + quoted(key);
    if (!entry.is_object() || entry.size() != 1) {
      return where + " is not {\"int\": n} or {\"text\": s}";
    }
    if (auto number = entry.find("int"); number != entry.end()) {
      // A float or a number past 64 bits parses as a float, so is_number_integer rejects both.
      if (!number->is_number_integer()) return where + " is not an integer";
      bool inRange =
          number->is_number_unsigned()
              ? number->get<std::uint64_t>() <=
                    static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())
              : number->get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
                    number->get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max();
      if (!inRange) return where + " is outside the 32-bit integer range";
      values[key] = static_cast<std::int32_t>(number->get<std::int64_t>());
    } else if (auto text = entry.find("text"); text != entry.end()) {
      if (!text->is_string()) return where + " is not a text";
      values[key] = text->get<std::string>();
    } else {
      return where + " is not {\"int\": n} or {\"text\": s}";
    }
  }
  return {};
}

std::string utcStamp() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return text;
}

/// Renames `from` to `to` unless `to` exists. Returns 0, EEXIST, or the errno of the failure.
int renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
  // Some file systems lack the no-replace rename; only this process writes here, so checking
  // first is enough.
  struct stat info;
  if (::lstat(to.c_str(), &info) == 0) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

/// Moves a bad file out of the way, keeping it for a bug report; an earlier one is never
/// overwritten. Returns the new path, or empty with `err` set.
std::filesystem::path moveAside(const std::filesystem::path& file, int& err) {
  std::string base = file.string() + ".corrupt-" + utcStamp();
  for (int attempt = 1; attempt <= 1000; ++attempt) {
    std::filesystem::path target = attempt == 1 ? base : base + "-" + std::to_string(attempt);
    err = renameNoReplace(file, target);
    if (err == 0) return target;
    if (err != EEXIST) return {};
  }
  return {};
}

/// Removes temporary files left by a save whose process was killed. A temporary file of a
/// process that still runs is left alone: it may be saving right now.
void removeStaleTemps(const std::filesystem::path& file) {
  std::string prefix = file.filename().string() + kTempInfix;
  std::filesystem::path dir = directoryOf(file);
  DIR* listing = ::opendir(dir.c_str());
  if (listing == nullptr) return;
  while (const dirent* entry = ::readdir(listing)) {
    std::string_view name = entry->d_name;
    if (!name.starts_with(prefix)) continue;
    std::string_view digits = name.substr(prefix.size());
    pid_t pid = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (ec != std::errc() || end != digits.data() + digits.size() || pid <= 0) continue;
    if (pid == ::getpid()) continue;
    if (::kill(pid, 0) == 0 || errno != ESRCH) continue;
    std::filesystem::path stale = dir / std::string(name);
    if (::unlink(stale.c_str()) == 0)
      log::info("store: removed stale temporary file " + stale.string());
  }
  ::closedir(listing);
}

/// The file a chain of symbolic links at `file` ends in (`file` itself when it is no link). A
/// link loop gives `file` back, for the read to report it.
std::filesystem::path followLinks(const std::filesystem::path& file) {
  std::filesystem::path at = file;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat info {};
    if (::lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return at;
    std::error_code ec;
    std::filesystem::path to = std::filesystem::read_symlink(at, ec);
    if (ec) return file;
    at = to.is_absolute() ? to : directoryOf(at) / to;
  }
  return file;
}

std::string serialize(const Values& values, const std::filesystem::path& file) {
  Json entries = Json::object();
  for (const auto& [key, value] : values) {
    if (const auto* number = std::get_if<std::int32_t>(&value)) {
      entries[key] = {{"int", *number}};
    } else {
      entries[key] = {{"text", std::get<std::string>(value)}};
    }
  }
  Json doc = {{"format", kFormat}, {"version", kVersion}, {"values", std::move(entries)}};
  // Objects keep their members in std::map order, so the same values give the same bytes.
  try {
    return doc.dump(2) + "\n";
  } catch (const Json::type_error&) {
    log::warning("store " + file.string() +
                 ": a key or text is not valid UTF-8; saving it with replacement characters");
    return doc.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
  }
}

}  // namespace

KeyValueStore::KeyValueStore(std::filesystem::path file)
    : file_(std::move(file)), target_(followLinks(file_)) {
  lock();
  try {
    load();
  } catch (const std::exception& e) {
    values_.clear();
    keepUnreadFile_ = true;
    log::error("store " + file_.string() + ": loading failed (" + e.what() +
               "); the file is left as it is and nothing will be saved");
  } catch (...) {
    values_.clear();
    keepUnreadFile_ = true;
    log::error("store " + file_.string() +
               ": loading failed; the file is left as it is and nothing will be saved");
  }
  dirty_ = false;
}

KeyValueStore::~KeyValueStore() {
  if (lockFd_ >= 0) ::close(lockFd_);
}

// The lock lives in a file of its own: saves replace the saved file by rename, which would
// leave a lock on the old one behind. The kernel drops it when the process ends, however.
void KeyValueStore::lock() {
  // Beside the saved file itself, so that two names linked to one saved state share a lock.
  std::filesystem::path dir = directoryOf(target_);
  std::filesystem::path lockFile = target_;
  lockFile += ".lock";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  auto unusable = [&](const std::string& why) {
    throw StoreUnusable("store " + file_.string() + ": the lock " + lockFile.string() + " " + why +
                        "; without the lock a second copy of the game could save over this "
                        "one's progress");
  };
  int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
  if (fd < 0) {
    int err = errno;
    // Something other than a file stands at the lock's name: it is not the game's to remove.
    if (err == EISDIR) unusable("is a directory");
    if (err == ELOOP || err == ENXIO) unusable("cannot be opened (" + errnoText(err) + ")");
    // Nothing can be saved there either; the first save reports why.
    log::info("store " + file_.string() + ": cannot create the lock " + lockFile.string() + " (" +
              errnoText(err) + ")");
    return;
  }
  struct stat info {};
  if (::fstat(fd, &info) == 0 && !S_ISREG(info.st_mode)) {
    ::close(fd);
    unusable("is not a regular file");
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    char text[32] = {};
    ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    ::close(fd);
    long holder = n > 0 ? std::strtol(text, nullptr, 10) : 0;
    // Another store of this process (a tool reading what the game wrote) is no second copy.
    if (err == EWOULDBLOCK && holder == ::getpid()) return;
    if (err == EWOULDBLOCK) {
      throw StoreInUse("store " + file_.string() + " is in use by another process" +
                           (holder > 0 ? " (" + std::to_string(holder) + ")" : ""),
                       holder);
    }
    log::info("store " + file_.string() + ": cannot lock " + lockFile.string() + " (" +
              errnoText(err) + ")");
    return;
  }
  std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) < 0) {
    log::info("store " + file_.string() + ": cannot write the lock's process id");
  }
  lockFd_ = fd;
}

void KeyValueStore::load() {
  removeStaleTemps(target_);

  using Status = FileRead::Status;
  FileRead read = readWholeFile(target_.string(), kMaxFileBytes);
  const std::string& text = read.bytes;
  std::string problem;
  if (read.status == Status::Missing) {
    log::info("store " + file_.string() + ": no saved file, starting empty");
    return;
  } else if (read.status == Status::Unreadable) {
    // Most likely the player's real progress behind a permission or a disk fault: never
    // replace it with a fresh one.
    keepUnreadFile_ = true;
    log::error("store " + file_.string() + ": " + read.problem +
               "; the file is left as it is and nothing will be saved");
    return;
  } else if (read.status == Status::NotRegular) {
    problem = "cannot be read: " + read.problem;
  } else if (read.status == Status::TooLarge) {
    problem = "too large for a saved state (more than " + std::to_string(kMaxFileBytes) + " bytes)";
  } else if (text.empty()) {
    problem = "empty file";
  } else {
    Values loaded;
    try {
      problem = parseDocument(Json::parse(text), loaded);
    } catch (const Json::parse_error& e) {
      problem = "not valid JSON at byte " + std::to_string(e.byte);
    } catch (const Json::out_of_range& e) {
      // A number past what a double holds: as corrupt as a syntax error.
      problem = std::string("a number out of range (") + e.what() + ")";
    } catch (const Json::exception& e) {
      problem = std::string("not a valid saved state (") + e.what() + ")";
    }
    if (problem.empty()) {
      values_ = std::move(loaded);
      return;
    }
  }

  int err = 0;
  std::filesystem::path aside = moveAside(target_, err);
  std::string outcome = aside.empty() ? "could not move it aside (" + errnoText(err) + ")"
                                      : "moved aside to " + aside.string();
  log::error("store " + file_.string() + ": " + problem + "; " + outcome + ", starting empty");
}

std::int32_t KeyValueStore::getInt(const std::string& key, std::int32_t fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  const auto* number = std::get_if<std::int32_t>(&it->second);
  return number ? *number : fallback;
}

void KeyValueStore::setInt(const std::string& key, std::int32_t value) {
  auto [it, inserted] = values_.try_emplace(key, value);
  if (inserted) {
    markChanged(key);
  } else if (const auto* number = std::get_if<std::int32_t>(&it->second);
             !number || *number != value) {
    it->second = value;
    markChanged(key);
  }
}

std::string KeyValueStore::getString(const std::string& key, const std::string& fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  const auto* text = std::get_if<std::string>(&it->second);
  return text ? *text : fallback;
}

void KeyValueStore::setString(const std::string& key, const std::string& value) {
  auto [it, inserted] = values_.try_emplace(key, value);
  if (inserted) {
    markChanged(key);
  } else if (const auto* text = std::get_if<std::string>(&it->second); !text || *text != value) {
    it->second = value;
    markChanged(key);
  }
}

bool KeyValueStore::hasKey(const std::string& key) const {
  return values_.contains(key);
}

void KeyValueStore::deleteAll() {
  if (values_.empty()) return;
  for (const auto& [key, value] : values_)
    changed_.insert(key);
  values_.clear();
  dirty_ = true;
}

void KeyValueStore::markChanged(const std::string& key) {
  dirty_ = true;
  changed_.insert(key);
}

bool KeyValueStore::save() {
  bool ok = false;
  if (keepUnreadFile_) {
    log::error("store " + file_.string() +
               ": not saved; the saved file could not be read and is kept as it is");
  } else {
    ok = write();
  }
  if (!ok) ++failedSaves_;
  std::vector<std::string> keys(changed_.begin(), changed_.end());
  if (ok) changed_.clear();
  if (onSave) onSave(keys, ok);
  return ok;
}

// A save is atomic: the content goes to a temporary file in the same directory, reaches the
// disk (fsync), and only then replaces the old file by rename, which the file system does in
// one step. A process killed at any moment leaves the old file or the new one, never a mix.
bool KeyValueStore::write() {
  if (file_.empty()) {
    dirty_ = false;
    return true;
  }
  const std::string name = file_.string();
  std::filesystem::path temp;
  auto fail = [&](const std::string& what, int err = 0) {
    log::error("store " + name + ": save failed, " + what + (err ? ": " + errnoText(err) : ""));
    if (!temp.empty()) ::unlink(temp.c_str());
    return false;
  };

  try {
    std::string content = serialize(values_, file_);

    std::filesystem::path dir = directoryOf(target_);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return fail("cannot create directory " + dir.string(), ec.value());

    std::filesystem::path tempPath = target_;
    tempPath += kTempInfix + std::to_string(::getpid());
    OutputFile out = OutputFile::open(tempPath.string(), OutputFile::Mode::Truncate);
    if (!out.isOpen()) return fail(tempPath.string() + " " + out.problem());
    temp = tempPath;
    if (!out.write(content)) return fail(temp.string() + " " + out.problem());
    if (::fsync(out.fd()) != 0) return fail("cannot flush " + temp.string(), errno);
    if (!out.close()) return fail(temp.string() + " " + out.problem());
    // Over the link's target, not the link: a saved state kept elsewhere through a link stays
    // where it is.
    if (::rename(temp.c_str(), target_.c_str()) != 0) {
      return fail("cannot rename " + temp.string(), errno);
    }
    temp.clear();

    // Without this the rename itself may not survive a power cut.
    Fd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() < 0) return fail("cannot open directory " + dir.string(), errno);
    if (::fsync(dirFd.get()) != 0 && errno != EINVAL) {
      return fail("cannot flush directory " + dir.string(), errno);
    }
  } catch (const std::exception& e) {
    log::error("store " + name + ": save failed, " + e.what());
    if (!temp.empty()) ::unlink(temp.c_str());
    return false;
  } catch (...) {
    log::error("store " + name + ": save failed");
    if (!temp.empty()) ::unlink(temp.c_str());
    return false;
  }
  dirty_ = false;
  return true;
}

std::filesystem::path dataDirectory(const std::string& override) {
  if (!override.empty()) return override;
  auto env = [](const char* name) -> std::string {
    const char* value = std::getenv(name);
    return value ? value : "";
  };
  if (std::string dir = env("CUPFALL_DATA_DIR"); !dir.empty()) return dir;
  // A relative XDG_DATA_HOME is meaningless (relative to what?), so it counts as unset.
  if (std::filesystem::path xdg = env("XDG_DATA_HOME"); !xdg.empty() && xdg.is_absolute()) {
    return xdg / "cupfall";
  }
  std::filesystem::path home = env("HOME");
  if (home.empty()) {
    // Services and some launchers start the game without HOME; the account still has one.
    if (const passwd* account = ::getpwuid(::getuid()); account && account->pw_dir) {
      home = account->pw_dir;
    } else {
      log::warning("store: no home directory; keeping saved state in the current directory");
      home = ".";
    }
  }
  return home / ".local" / "share" / "cupfall";
}

}  // namespace cf
