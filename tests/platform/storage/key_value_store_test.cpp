/*
 * Exercises the key-value store and the data directory lookup against real files, processes and
 * resource limits. A typical test builds a store on a path in its own temporary directory, sets
 * values, saves, then builds another store on the same path and compares what it loads. Damaged
 * input is planted as raw bytes before the store is built, because loading, moving aside and
 * taking the lock happen in the constructor. Log lines are captured to check the reported reason.
 * Tests that need a second process, a lost permission or a sudden kill fork a child and judge it
 * by its exit status.
 */
#include "platform/storage/key_value_store.h"

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/log.h"

namespace cf {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using Values = std::map<std::string, std::variant<std::int32_t, std::string>>;

// A file that is missing and one that is empty both give an empty string, so a test that must tell
// them apart checks for existence as well.
std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Parent directories are not created, so callers make them first. The stream closes on return,
// which puts the bytes in the file before a store opens it.
void writeBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

/// Names in `dir` that start with `prefix`, sorted.
std::vector<std::string> namesStartingWith(const fs::path& dir, const std::string& prefix) {
  // Directory iteration has no defined order, so the names are sorted to let tests compare whole
  // lists. Subdirectories are listed by name but not entered.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    if (name.starts_with(prefix)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Picks out lines at exactly the Error level, so info and warning lines do not disturb the tests
// that expect one error or none.
std::vector<std::string> errorsIn(const LogCapture& capture) {
  std::vector<std::string> errors;
  for (const LogLine& line : capture.lines()) {
    if (line.level == LogLevel::Error) errors.push_back(line.text);
  }
  return errors;
}

/// Every test gets a directory of its own, so no test sees another's files.
class StoreTest : public ::testing::Test {
 protected:
  // mkdtemp overwrites the six X characters in place, so it needs a writable string rather than a
  // constant. dir_ is set after the assertion: if creation fails it stays empty, and the TearDown
  // that still runs has nothing to remove.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "cupfall-store-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
    dir_ = pattern;
  }
  // The error_code overload does not throw, so a failed cleanup cannot fail the test that has just
  // finished.
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path file() const { return dir_ / "prefs.json"; }

  fs::path dir_;
};

// A round trip through the file with the values most likely to be damaged: both ends of the int32
// range, an empty text, an empty key, multi-byte UTF-8, and characters that JSON must escape. None
// of the nested directories exists beforehand, so the store has to make them.
TEST_F(StoreTest, ValuesSurviveANewInstance) {
  const fs::path nested = dir_ / "not" / "yet" / "there" / "prefs.json";
  // The s suffix on the escapes entry matters: it takes the length from the literal, while a plain
  // C string would stop at the \0 and drop the control character after it.
  const Values expected = {
      {"zero", 0},
      {"minus one", -1},
      {"min", std::numeric_limits<std::int32_t>::min()},
      {"max", std::numeric_limits<std::int32_t>::max()},
      {"empty", std::string()},
      {"utf8 \xE2\x9C\x93",
       std::string("gr\xC3\xBC\xC3\x9F \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xAF")},
      {"escapes", "quote\" backslash\\ newline\n tab\t nul\0 ctl\x01"s},
      // Digits in a text stay a text: the kind is saved, not guessed from the content.
      {"digits", std::string("42")},
      {"", std::string("empty key")},
  };
  {
    // The block ends this store before the next one is built, so the comparison rests on what
    // reached the disk.
    KeyValueStore store(nested);
    for (const auto& [key, value] : expected) {
      if (const auto* number = std::get_if<std::int32_t>(&value)) {
        store.setInt(key, *number);
      } else {
        store.setString(key, std::get<std::string>(value));
      }
    }
    ASSERT_TRUE(store.save());
  }
  KeyValueStore loaded(nested);
  EXPECT_EQ(loaded.snapshot(), expected);
  // The fallbacks differ from the stored values, so a failed lookup cannot pass for a real one:
  // min must not read as 5, and the text "42" must read as -7 because it is not an int.
  EXPECT_EQ(loaded.getInt("min", 5), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(loaded.getInt("digits", -7), -7);
  EXPECT_FALSE(loaded.dirty());
}

TEST_F(StoreTest, KeyOfTheOtherKindOrAbsentReadsAsFallback) {
  KeyValueStore store(file());
  store.setInt("count", 5);
  store.setString("name", "cup");
  // A key holds one value of one kind. Writing a text over the int replaces it, so the int lookup
  // on the same key falls back to 9 afterwards.
  store.setInt("changed", 1);
  store.setString("changed", "now a text");

  EXPECT_EQ(store.getString("count", "fallback"), "fallback");
  EXPECT_EQ(store.getInt("name", 9), 9);
  EXPECT_EQ(store.getInt("changed", 9), 9);
  EXPECT_EQ(store.getString("changed"), "now a text");
  EXPECT_EQ(store.getInt("absent", 3), 3);
  EXPECT_EQ(store.getString("absent", "x"), "x");
  EXPECT_TRUE(store.hasKey("count"));
  EXPECT_TRUE(store.hasKey("name"));
  EXPECT_FALSE(store.hasKey("absent"));
  // Keys are case-sensitive: "Count" is a different key from "count".
  EXPECT_FALSE(store.hasKey("Count"));
}

TEST_F(StoreTest, DirtyMeansChangedSinceSaveOrLoad) {
  KeyValueStore store(file());
  EXPECT_FALSE(store.dirty());
  store.setInt("a", 1);
  EXPECT_TRUE(store.dirty());
  ASSERT_TRUE(store.save());
  EXPECT_FALSE(store.dirty());
  // Setting a to 1 again is no change, so the flag seen below comes from the new key b alone.
  store.setInt("a", 1);
  store.setString("b", "");
  EXPECT_TRUE(store.dirty()) << "a new key is a change even with an empty text";
  ASSERT_TRUE(store.save());
  store.setString("b", "");
  EXPECT_FALSE(store.dirty()) << "writing the same values again changes nothing";

  KeyValueStore loaded(file());
  EXPECT_FALSE(loaded.dirty());
  // The loaded store holds a and b, so clearing it differs from the file and has to count as a
  // change.
  loaded.deleteAll();
  EXPECT_TRUE(loaded.dirty());
}

TEST_F(StoreTest, DeleteAllThenSaveReloadsEmpty) {
  {
    KeyValueStore store(file());
    store.setInt("a", 1);
    store.setString("b", "x");
    ASSERT_TRUE(store.save());
  }
  {
    // Deletes from a store that was loaded rather than filled by hand, so the test also shows that
    // saving replaces the old file content instead of merging with it.
    KeyValueStore store(file());
    ASSERT_TRUE(store.hasKey("a"));
    store.deleteAll();
    EXPECT_FALSE(store.hasKey("a"));
    ASSERT_TRUE(store.save());
  }
  KeyValueStore loaded(file());
  EXPECT_TRUE(loaded.snapshot().empty());
}

TEST_F(StoreTest, MissingFileIsAFreshStoreWithoutError) {
  // The capture has to exist before the store, since loading runs in the constructor and would log
  // there.
  LogCapture capture;
  KeyValueStore store(file());
  EXPECT_TRUE(store.snapshot().empty());
  EXPECT_FALSE(store.dirty());
  EXPECT_TRUE(errorsIn(capture).empty());
  EXPECT_FALSE(fs::exists(file())) << "loading must not create the file";
}

// Two stores reach the same three values by different routes, one directly and one through other
// orders, overwritten values and a deleteAll. Their files must match byte for byte, so neither
// insertion order nor history may leak into the output.
TEST_F(StoreTest, FileBytesDependOnlyOnTheValues) {
  KeyValueStore first(dir_ / "first.json");
  first.setString("b", "text");
  first.setInt("a", -5);
  first.setInt("C", 7);
  ASSERT_TRUE(first.save());

  KeyValueStore second(dir_ / "second.json");
  second.setInt("C", 7);
  second.setInt("a", 0);
  second.setString("b", "text");
  second.setInt("a", -5);
  second.setString("gone", "x");
  second.deleteAll();
  second.setInt("a", -5);
  second.setInt("C", 7);
  second.setString("b", "text");
  ASSERT_TRUE(second.save());

  // Keys stand in byte order, so capital C (0x43) comes before a (0x61), whichever was set first.
  // A change to indentation, key order or the final newline fails here.
  const std::string expected =
      "{\n"
      "  \"format\": \"cupfall-store\",\n"
      "  \"values\": {\n"
      "    \"C\": {\n"
      "      \"int\": 7\n"
      "    },\n"
      "    \"a\": {\n"
      "      \"int\": -5\n"
      "    },\n"
      "    \"b\": {\n"
      "      \"text\": \"text\"\n"
      "    }\n"
      "  },\n"
      "  \"version\": 1\n"
      "}\n";
  EXPECT_EQ(readBytes(dir_ / "first.json"), expected);
  EXPECT_EQ(readBytes(dir_ / "second.json"), expected);
}

TEST_F(StoreTest, InMemoryStoreSavesNothing) {
  // Works from inside the empty test directory, so a file written to a relative path by mistake
  // would show up in the last check. The old working directory is restored before that check, as
  // it belongs to the whole test process.
  const fs::path before = fs::current_path();
  fs::current_path(dir_);
  KeyValueStore store;
  store.setInt("a", 1);
  // With no path, save succeeds and clears the dirty flag although nothing is written, so callers
  // can treat both sorts of store alike.
  EXPECT_TRUE(store.save());
  EXPECT_FALSE(store.dirty());
  EXPECT_EQ(store.getInt("a"), 1);
  fs::current_path(before);
  EXPECT_TRUE(fs::is_empty(dir_));
}

// One damaged file and the words its error must contain. bytes is a std::string so that it can
// hold NUL bytes.
struct CorruptCase {
  const char* name;
  std::string bytes;
  /// A piece of the logged reason, so the log tells what was wrong.
  const char* reason;
};

// Found by GoogleTest through the argument's namespace, so it must stay in the same one as
// CorruptCase. Without it a failing case would be shown as raw object bytes.
void PrintTo(const CorruptCase& c, std::ostream* out) {
  *out << c.name;
}

class CorruptFileTest : public StoreTest, public ::testing::WithParamInterface<CorruptCase> {};

// Runs the same promise over each damaged file: nothing is loaded, one error names the file, the
// reason and the new name, the original bytes survive under that new name, and the store can save
// afresh.
TEST_P(CorruptFileTest, StartsEmptyLogsAndKeepsTheFileAside) {
  const CorruptCase& c = GetParam();
  writeBytes(file(), c.bytes);

  LogCapture capture;
  KeyValueStore store(file());

  EXPECT_TRUE(store.snapshot().empty()) << "a partly valid file must not load partly";
  std::vector<std::string> errors = errorsIn(capture);
  // Fatal, because the checks below index errors[0]. Exactly one line is expected, so a problem
  // reported at two levels of the loader also fails.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find(file().string()), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("moved aside"), std::string::npos) << errors[0];

  EXPECT_FALSE(fs::exists(file()));
  std::vector<std::string> aside = namesStartingWith(dir_, "prefs.json.corrupt-");
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(readBytes(dir_ / aside[0]), c.bytes);
  EXPECT_NE(errors[0].find(aside[0]), std::string::npos) << errors[0];

  // Moving the bad file away leaves its name free, so this store goes on working and a new one
  // reads its value back.
  store.setInt("fresh", 1);
  ASSERT_TRUE(store.save());
  EXPECT_EQ(KeyValueStore(file()).getInt("fresh"), 1);
}

// Builds a compact file around the given parts. Each argument is pasted in as raw JSON, so the
// caller supplies its own quotes: version 1 gives a number and "\"1\"" gives a text.
std::string document(const std::string& values, const std::string& version = "1",
                     const std::string& format = "\"cupfall-store\"") {
  return "{\"format\":" + format + ",\"version\":" + version + ",\"values\":{" + values + "}}";
}

// The expected words pin down which check rejects the file. 2147483648 and -2147483649 lie one
// step outside int32. The truncated case keeps 40 characters, which end inside the "values" key,
// just after its v. int_above_int32 puts a valid entry first, so a loader that stored values as it
// went would be caught with a_good in the store. too_large is one byte over the limit.
INSTANTIATE_TEST_SUITE_P(
    Cases, CorruptFileTest,
    ::testing::Values(
        CorruptCase{"garbage", "\0\xff\xfe\x01 garbage bytes"s, "not valid JSON"},
        CorruptCase{"empty", "", "empty"},
        CorruptCase{"truncated", document("\"a\":{\"int\":1},\"b\":{\"te").substr(0, 40),
                    "not valid JSON at byte"},
        CorruptCase{"invalid_utf8", document("\"a\":{\"text\":\"\xC3\x28\"}"), "not valid JSON"},
        CorruptCase{"not_an_object", "[1,2,3]", "not a JSON object"},
        CorruptCase{"wrong_format", document("", "1", "\"other-store\""), "format"},
        CorruptCase{"missing_format", "{\"version\":1,\"values\":{}}", "format"},
        CorruptCase{"wrong_version", document("\"a\":{\"int\":1}", "2"), "version 2"},
        CorruptCase{"version_as_text", document("", "\"1\""), "version"},
        CorruptCase{"int_above_int32",
                    document("\"a_good\":{\"int\":1},\"z_bad\":{\"int\":2147483648}"), "32-bit"},
        CorruptCase{"int_below_int32", document("\"a\":{\"int\":-2147483649}"), "32-bit"},
        CorruptCase{"int_past_64_bits", document("\"a\":{\"int\":123456789012345678901234}"),
                    "not an integer"},
        CorruptCase{"fraction", document("\"a\":{\"int\":1.5}"), "not an integer"},
        CorruptCase{"text_not_a_string", document("\"a\":{\"text\":5}"), "not a text"},
        CorruptCase{"both_kinds", document("\"a\":{\"int\":1,\"text\":\"x\"}"), "\"a\""},
        CorruptCase{"unknown_kind", document("\"a\":{\"float\":1}"), "\"a\""},
        CorruptCase{"bare_value", document("\"a\":5"), "\"a\""},
        CorruptCase{"number_past_a_double", document("\"a\":{\"int\":1e400}"), "out of range"},
        CorruptCase{"too_large", std::string(KeyValueStore::kMaxFileBytes + 1, ' '), "too large"}),
    [](const ::testing::TestParamInfo<CorruptCase>& tested) {
      return std::string(tested.param.name);
    });

TEST_F(StoreTest, EarlierMovedAsideFileIsNeverOverwritten) {
  // Both land in the same second, so they compete for the same timestamped name.
  writeBytes(file(), "first bad");
  // The constructor moves the bad file away, which frees the name for the second one planted
  // below.
  KeyValueStore first(file());
  writeBytes(file(), "second bad");
  KeyValueStore second(file());

  std::vector<std::string> aside = namesStartingWith(dir_, "prefs.json.corrupt-");
  ASSERT_EQ(aside.size(), 2u);
  // The contents are sorted before comparing, because the order of the two names need not follow
  // the order in which the files were moved.
  std::vector<std::string> contents = {readBytes(dir_ / aside[0]), readBytes(dir_ / aside[1])};
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"first bad", "second bad"}));
}

TEST_F(StoreTest, UnreadablePathIsMovedAsideAndSavingWorksAgain) {
  // A directory in the file's place; permissions cannot make a file unreadable for root.
  fs::create_directory(file());
  // A file inside shows that the directory is moved as a whole and not emptied or deleted to make
  // room.
  writeBytes(file() / "inside", "kept");

  LogCapture capture;
  KeyValueStore store(file());
  EXPECT_TRUE(store.snapshot().empty());
  ASSERT_EQ(errorsIn(capture).size(), 1u);
  EXPECT_NE(errorsIn(capture)[0].find("cannot be read"), std::string::npos) << errorsIn(capture)[0];

  // The directory has to be gone from the path before save can put a regular file there.
  std::vector<std::string> aside = namesStartingWith(dir_, "prefs.json.corrupt-");
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(readBytes(dir_ / aside[0] / "inside"), "kept");
  store.setInt("a", 1);
  EXPECT_TRUE(store.save());
}

TEST_F(StoreTest, PipeInTheFilesPlaceIsMovedAsideWithoutWaiting) {
  ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
  LogCapture capture;
  KeyValueStore store(file());  // a blocking open would wait here for a writer for ever
  // Getting this far already shows that the constructor returned without a writer at the other end
  // of the pipe.
  ASSERT_EQ(errorsIn(capture).size(), 1u);
  EXPECT_NE(errorsIn(capture)[0].find("not a regular file"), std::string::npos);
  EXPECT_EQ(namesStartingWith(dir_, "prefs.json.corrupt-").size(), 1u);
  store.setInt("a", 1);
  EXPECT_TRUE(store.save());
}

// The player's progress behind a read error is kept: nothing saves over it.
TEST_F(StoreTest, FileThatCannotBeReadIsLeftAsItIsAndNeverSavedOver) {
  writeBytes(file(), document("\"BallStageLevel\":{\"int\":41}"));
  // Permissions do not stop root, so the test takes read permission away from a child that
  // drops to an unprivileged user when it runs as root.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The order matters. Ownership is handed over while still root, because the directory made by
    // mkdtemp is open to its owner alone. The group is dropped before the user, since after setuid
    // the process may no longer change its group.
    if (::getuid() == 0 &&
        (::chown(dir_.c_str(), 65534, 65534) != 0 || ::chown(file().c_str(), 65534, 65534) != 0 ||
         ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      ::_exit(10);
    }
    // Mode 0200 leaves the owner write permission without read permission. Writing over the file
    // would therefore be possible, and only the store's own rule prevents it.
    if (::chmod(file().c_str(), 0200) != 0) ::_exit(11);
    LogCapture capture;
    KeyValueStore store(file());
    // The child reports through its exit status, as a failed expectation in it would not reach the
    // parent. It leaves with _exit, which skips the fixture's TearDown and so keeps the directory
    // for the parent.
    bool said =
        errorsIn(capture).size() == 1 &&
        errorsIn(capture)[0].find("cannot be read (Permission denied)") != std::string::npos &&
        errorsIn(capture)[0].find("nothing will be saved") != std::string::npos;
    store.setInt("BallStageLevel", 0);
    // save comes first in the chain, so the one counted failure is that call.
    bool refused = !store.save() && !store.canSave() && store.failedSaves() == 1;
    ::_exit(said && refused ? 0 : 12);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // WEXITSTATUS has a meaning only after a normal exit, so this check must come before it.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10: cannot drop root, 11: chmod, 12: wrong outcome";
  ::chmod(file().c_str(), 0600);
  // With read permission restored, the level is still 41: the child's attempt to store 0 did not
  // reach the file.
  EXPECT_EQ(KeyValueStore(file()).getInt("BallStageLevel"), 41);
  EXPECT_TRUE(namesStartingWith(dir_, "prefs.json.corrupt-").empty());
}

TEST_F(StoreTest, SecondProcessOnTheSameFileIsRefused) {
  // Stays alive across the fork, so the parent holds the lock the whole time the child tries.
  KeyValueStore mine(file());
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Leaving the try block normally means that the second store was accepted, which ends in exit
    // code 1. When it is refused, the exception must name the file and give the parent's process
    // id as the holder.
    try {
      KeyValueStore second(file());
    } catch (const StoreInUse& e) {
      bool named = std::string(e.what()).find(file().string()) != std::string::npos;
      ::_exit(named && e.holder == static_cast<long>(::getppid()) ? 0 : 2);
    }
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not refused, 2: the message or holder is wrong";
  // The lock keeps out other processes, not other stores in this one. mine is still open here.
  EXPECT_NO_THROW(KeyValueStore{file()}) << "a store of the same process is no second copy";
}

// Puts something other than a regular file under the lock's name. The constructor must throw
// instead of running unlocked, and the message must give the lock's path and the problem.
TEST_F(StoreTest, LockNameHoldingNoFileRefusesTheStore) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    const char* problem;
  };
  // The link loop is a link whose target is its own file name, so following it runs until the
  // system gives up with ELOOP.
  const Case cases[] = {
      {"a directory", [](const fs::path& at) { fs::create_directory(at); }, "is a directory"},
      {"a pipe", [](const fs::path& at) { ::mkfifo(at.c_str(), 0600); }, "is not a regular file"},
      {"a link loop", [](const fs::path& at) { fs::create_symlink(at.filename(), at); },
       "cannot be opened (Too many levels of symbolic links)"},
  };
  for (const Case& c : cases) {
    fs::path lock = file();
    // Path += appends to the name without a separator and gives prefs.json.lock, where / would
    // make a child entry.
    lock += ".lock";
    c.make(lock);
    try {
      KeyValueStore store(file());
      ADD_FAILURE() << c.what << ": the store ran without its lock";
    } catch (const StoreUnusable& e) {
      EXPECT_NE(std::string(e.what()).find("the lock " + lock.string() + " " + c.problem),
                std::string::npos)
          << e.what();
    }
    // Frees the name for the next case. For the link, remove_all deletes the link itself and does
    // not follow it.
    fs::remove_all(lock);
  }
}

// Saving must go through the link. Renaming a temporary file onto the link's own name would
// replace the link and leave the target at 7.
TEST_F(StoreTest, SavedFileThatIsALinkStaysOneAndItsTargetIsSaved) {
  fs::create_directory(dir_ / "elsewhere");
  writeBytes(dir_ / "elsewhere" / "progress.json", document("\"BallStageLevel\":{\"int\":7}"));
  // A relative target is resolved from the directory that holds the link, not from the working
  // directory of the process.
  fs::create_symlink("elsewhere/progress.json", file());
  {
    KeyValueStore store(file());
    EXPECT_EQ(store.getInt("BallStageLevel"), 7);
    store.setInt("BallStageLevel", 8);
    ASSERT_TRUE(store.save());
  }
  EXPECT_TRUE(fs::is_symlink(file()));
  EXPECT_EQ(KeyValueStore(dir_ / "elsewhere" / "progress.json").getInt("BallStageLevel"), 8);
  // Both directories are searched, since a leftover temporary could lie beside the link or beside
  // the target.
  EXPECT_TRUE(namesStartingWith(dir_, "prefs.json.tmp-").empty());
  EXPECT_TRUE(namesStartingWith(dir_ / "elsewhere", "progress.json.tmp-").empty());
}

TEST_F(StoreTest, LinkToAFileNotYetMadeIsSavedAtItsTarget) {
  fs::create_directory(dir_ / "elsewhere");
  // The target does not exist yet, so the link dangles. That has to load as a fresh store, and
  // save has to create the target.
  fs::create_symlink(dir_ / "elsewhere" / "progress.json", file());  // an absolute link
  {
    KeyValueStore store(file());
    EXPECT_TRUE(store.snapshot().empty());
    store.setInt("CoinCount", 5);
    ASSERT_TRUE(store.save());
  }
  EXPECT_TRUE(fs::is_symlink(file()));
  EXPECT_EQ(KeyValueStore(dir_ / "elsewhere" / "progress.json").getInt("CoinCount"), 5);
}

TEST_F(StoreTest, CorruptTargetOfALinkIsMovedAsideBesideTheTarget) {
  fs::create_directory(dir_ / "elsewhere");
  writeBytes(dir_ / "elsewhere" / "progress.json", "{ not json");
  fs::create_symlink("elsewhere/progress.json", file());
  KeyValueStore store(file());
  EXPECT_TRUE(store.snapshot().empty());
  // Moving the link aside instead would leave the damaged bytes at the target, where the player's
  // link was meant to lead.
  EXPECT_EQ(namesStartingWith(dir_ / "elsewhere", "progress.json.corrupt-").size(), 1u);
  EXPECT_TRUE(fs::is_symlink(file())) << "the link is the player's; it stays";
  store.setInt("a", 1);
  EXPECT_TRUE(store.save());
  EXPECT_TRUE(fs::is_symlink(file()));
}

TEST_F(StoreTest, LockOfAKilledProcessIsFree) {
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // SIGKILL lets no destructor run, so the lock is not released by the store's own code and must
    // become free through the death of the process.
    KeyValueStore store(file());
    ::kill(::getpid(), SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  pid_t second = ::fork();
  ASSERT_GE(second, 0);
  if (second == 0) {
    try {
      KeyValueStore store(file());
      ::_exit(0);
    } catch (const StoreInUse&) {
      ::_exit(1);
    }
  }
  ASSERT_EQ(::waitpid(second, &status, 0), second);
  // Exit code 0 means that the constructor returned, so the dead process no longer counted as a
  // holder.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(StoreTest, SaveWhereNoDirectoryCanBeMadeFailsAndLogs) {
  // A regular file where a directory must go; this fails even for root.
  writeBytes(dir_ / "blocker", "");
  const fs::path target = dir_ / "blocker" / "sub" / "prefs.json";
  KeyValueStore store(target);
  store.setInt("a", 1);

  // Starts after the constructor, so the single error expected below is the one logged by save.
  LogCapture capture;
  EXPECT_FALSE(store.save());
  EXPECT_TRUE(store.dirty()) << "the values are still unsaved";
  std::vector<std::string> errors = errorsIn(capture);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find(target.string()), std::string::npos) << errors[0];
  // ENOTDIR is what the system reports when a path runs through a regular file. Its text in the
  // log tells the reader the cause.
  EXPECT_NE(errors[0].find(std::strerror(ENOTDIR)), std::string::npos) << errors[0];
}

/// Caps the size of files this process writes, and stops the cap from killing it.
class FileSizeLimit {
 public:
  // A write past the limit raises SIGXFSZ, which kills the process by default. Once that is
  // ignored, the write fails with EFBIG and the store sees an ordinary error. Only the soft limit
  // is lowered, because an unprivileged process could not raise the hard limit again afterwards.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previousHandler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, previousHandler_);
  }
  // A copy would restore the limit and the handler a second time, perhaps in the middle of another
  // guard's life.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  sighandler_t previousHandler_;
};

TEST_F(StoreTest, FailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
  KeyValueStore store(file());
  store.setString("kept", "old");
  ASSERT_TRUE(store.save());
  const std::string oldBytes = readBytes(file());

  store.setString("kept", "new");
  store.setString("big", std::string(256 * 1024, 'x'));
  LogCapture capture;
  bool saved;
  {
    // The big text alone takes 256 KiB against a limit of 64 KiB, so the write fails partway
    // through. The block lifts the limit straight after the save, before the test writes anything
    // else.
    FileSizeLimit limit(64 * 1024);
    saved = store.save();
  }
  EXPECT_FALSE(saved);
  std::vector<std::string> errors = errorsIn(capture);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find(file().string()), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find(std::strerror(EFBIG)), std::string::npos) << errors[0];

  EXPECT_EQ(readBytes(file()), oldBytes);
  // The lock file is expected to remain. A third name here would be a temporary file left by the
  // failed save.
  EXPECT_EQ(namesStartingWith(dir_, "prefs.json"),
            (std::vector<std::string>{"prefs.json", "prefs.json.lock"}));
  EXPECT_EQ(KeyValueStore(file()).getString("kept"), "old");
}

TEST_F(StoreTest, TemporaryFileOfAKilledSaveIsIgnored) {
  {
    KeyValueStore store(file());
    store.setInt("a", 1);
    ASSERT_TRUE(store.save());
  }
  // No process has this id (ids stay far below it), as after a save killed midway.
  writeBytes(dir_ / "prefs.json.tmp-2147483647", "{\"format\":\"cupfall-st");

  LogCapture capture;
  KeyValueStore store(file());
  EXPECT_EQ(store.snapshot(), (Values{{"a", 1}}));
  EXPECT_TRUE(errorsIn(capture).empty());
  // The leftover is not just skipped while loading: by now it is gone from the directory, and the
  // store's file and its lock remain.
  EXPECT_EQ(namesStartingWith(dir_, "prefs.json"),
            (std::vector<std::string>{"prefs.json", "prefs.json.lock"}));
}

/// Sets environment variables for one test and puts the previous values back.
class EnvGuard {
 public:
  explicit EnvGuard(std::vector<std::string> names) {
    for (std::string& name : names) {
      // The text is copied at once, because later setenv calls may invalidate the pointer. A
      // variable that was unset is kept as nullopt, apart from one that was set but empty, so both
      // can be restored exactly.
      const char* value = std::getenv(name.c_str());
      saved_.emplace_back(std::move(name),
                          value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  ~EnvGuard() {
    for (const auto& [name, value] : saved_)
      set(name, value);
  }
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;

  static void set(const std::string& name, const std::optional<std::string>& value) {
    // No value removes the variable, while an empty text sets it to empty. The cases below need
    // both.
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Walks the order of sources: the override, CUPFALL_DATA_DIR, XDG_DATA_HOME, then HOME. The first
// two are used as they stand, XDG gets /cupfall added and HOME gets /.local/share/cupfall. Empty
// values and a relative XDG path fall through to the next source.
TEST(DataDirectoryTest, FirstUsableSourceWins) {
  struct Case {
    const char* name;
    std::string override;
    std::optional<std::string> dataDir, xdg, home;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"override beats everything", "/o", "/c", "/x", "/h", "/o"},
      {"own variable beats xdg", "", "/c", "/x", "/h", "/c"},
      {"empty own variable counts as unset", "", "", "/x", "/h", "/x/cupfall"},
      {"xdg beats home", "", std::nullopt, "/x", "/h", "/x/cupfall"},
      {"relative xdg is ignored", "", std::nullopt, "rel/data", "/h", "/h/.local/share/cupfall"},
      {"empty xdg counts as unset", "", std::nullopt, "", "/h", "/h/.local/share/cupfall"},
      {"home last", "", std::nullopt, std::nullopt, "/h", "/h/.local/share/cupfall"},
  };
  // Must be built before the loop changes the variables, since it saves what it finds at
  // construction.
  EnvGuard guard({"CUPFALL_DATA_DIR", "XDG_DATA_HOME", "HOME"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EnvGuard::set("CUPFALL_DATA_DIR", c.dataDir);
    EnvGuard::set("XDG_DATA_HOME", c.xdg);
    EnvGuard::set("HOME", c.home);
    EXPECT_EQ(dataDirectory(c.override), fs::path(c.expected));
  }
}

/// Quiets info lines on standard error for a test that would print many.
struct QuietInfo {
  // The destructor sets the level to Info instead of a remembered one, so this suits tests that
  // start at Info.
  QuietInfo() { log::setStderrLevel(LogLevel::Warning); }
  ~QuietInfo() { log::setStderrLevel(LogLevel::Info); }
};

// Clears first, so the store ends with exactly count keys, key-0 to key-(count-1), all with the
// same value. That makes any mix of two fills easy to detect.
void fill(KeyValueStore& store, int count, std::int32_t value) {
  store.deleteAll();
  for (int i = 0; i < count; ++i)
    store.setInt("key-" + std::to_string(i), value);
}

// Builds the expected content in a store without a file, so nothing touches the disk.
Values filled(int count, std::int32_t value) {
  KeyValueStore store;
  fill(store, count, value);
  return store.snapshot();
}

// A child process saves two large contents in turn, as fast as it can, and is killed at moments
// spread over several saves. Whatever the moment, the file must hold one whole content: a save
// that wrote in place, or renamed before its data reached the file, shows up here as a partial
// or corrupt file.
TEST_F(StoreTest, SaveKilledAtAnyMomentLeavesOneWholeContent) {
  QuietInfo quiet;
  // The three contents differ in both size and value, so a file with parts of two of them equals
  // none.
  const Values initial = filled(10, 0);
  const Values contentA = filled(2000, 1);
  const Values contentB = filled(2600, 2);
  {
    KeyValueStore store(file());
    fill(store, 10, 0);
    ASSERT_TRUE(store.save());
  }

  // Kill moments spread over a few saves however slow this machine (or a sanitizer build) is,
  // so that kills land before, during and between saves.
  auto longestSave = std::chrono::steady_clock::duration::zero();
  {
    KeyValueStore probe(dir_ / "probe.json");
    for (int i = 0; i < 2; ++i) {
      // The value changes from 2 to 3, so the second probe save has new content to write too.
      // Filling stays outside the timed part.
      fill(probe, 2600, 2 + i);
      auto start = std::chrono::steady_clock::now();
      ASSERT_TRUE(probe.save());
      longestSave = std::max(longestSave, std::chrono::steady_clock::now() - start);
    }
  }
  // Three times the slowest probe, held between 20 and 150 ms. A 2 ms save gives 6 and is raised
  // to 20, a 10 ms save gives 30, and a 100 ms save gives 300 and is cut to 150.
  const auto kLongestDelay = std::clamp<std::chrono::steady_clock::duration>(
      3 * longestSave, std::chrono::milliseconds(20), std::chrono::milliseconds(150));
  constexpr int kRounds = 30;
  int seenInitial = 0, seenA = 0, seenB = 0;
  // One round: a child saves the two contents in turn until it is killed after `delay`.
  auto killDuringSaves = [&](std::chrono::steady_clock::duration delay) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0) << std::strerror(errno);
    if (child == 0) {
      ::close(ready[0]);
      // Two stores on one file are allowed within a process. Each keeps its own content, so the
      // loop can switch between them without refilling.
      KeyValueStore a(file());
      KeyValueStore b(file());
      fill(a, 2000, 1);
      fill(b, 2600, 2);
      // Only now, so that the delays below measure saving, not building the values.
      if (::write(ready[1], "r", 1) != 1) ::_exit(2);
      for (;;) {
        if (!a.save() || !b.save()) ::_exit(1);
      }
    }
    ::close(ready[1]);
    // Waits up to 10 seconds for the child's byte. The parent has closed its own write end, so a
    // child that dies early ends the wait as a hang-up instead of using up the full time.
    pollfd waitReady{ready[0], POLLIN, 0};
    ::poll(&waitReady, 1, 10000);
    ::close(ready[0]);
    std::this_thread::sleep_for(delay);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Any other ending means that the child left through one of its own _exit calls, so the round
    // did not test a kill.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the saving child stopped by itself (a save failed), status " << status;

    LogCapture capture;
    // Lives until the lambda returns. If the parent still held a store on this file, the next
    // round's child would be refused.
    KeyValueStore loaded(file());
    ASSERT_TRUE(errorsIn(capture).empty()) << errorsIn(capture)[0];
    const Values found = loaded.snapshot();
    // The file carries over from round to round, so a kill before the first save of a round finds
    // what an earlier round left. The initial content can appear only until some save has gone
    // through.
    if (found == initial) {
      ++seenInitial;
    } else if (found == contentA) {
      ++seenA;
    } else if (found == contentB) {
      ++seenB;
    } else {
      FAIL() << "the file holds a mix: " << found.size() << " keys";
    }
  };
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // The delays rise evenly from 0 in the first round to the longest in the last. At 150 ms each
    // step is about 5 ms, so round 10 waits about 52 ms.
    killDuringSaves(kLongestDelay * round / (kRounds - 1));
    if (HasFatalFailure()) return;
  }
  // A machine busy with other work may be slower than the probe saves said: wait longer until
  // a save has finished, so that the rounds above are known to have reached past one.
  for (auto delay = 2 * kLongestDelay; seenA + seenB == 0 && delay < std::chrono::seconds(10);
       delay *= 2) {
    // Starts at twice the longest delay and doubles while neither content has been seen. From 150
    // ms that gives 300, 600, 1200, 2400, 4800 and 9600 ms; the next would pass the 10 second
    // bound and ends the loop.
    SCOPED_TRACE("a longer round");
    killDuringSaves(delay);
    if (HasFatalFailure()) return;
  }
  RecordProperty("initial", seenInitial);
  RecordProperty("a", seenA);
  RecordProperty("b", seenB);
  EXPECT_GT(seenA + seenB, 0) << "no save finished in any round, so nothing was tested";
}

}  // namespace
}  // namespace cf
