// The executable refuses bad options, files and saved-state directories with a message that
// names what was wrong and a non-zero exit, and reports failed saves as failed.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/storage/key_value_store.h"

namespace cupfall {
namespace {

namespace fs = std::filesystem;

// The exit code stays -1 when the pipe cannot be made; neither an exit status nor a signal yields
// that value, so the test fails on it.
struct GameRun {
  int exitCode = -1;
  std::string output;  // standard output and error together
};

/// Runs the game with `args` (headless) in `cwd` and waits for it.
GameRun runGame(const std::vector<std::string>& args, const fs::path& cwd = fs::current_path()) {
  int out[2];
  if (::pipe(out) != 0) return {};
  pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], 1);
    ::dup2(out[1], 2);
    ::close(out[0]);
    ::close(out[1]);
    // Codes 120 and 121 tell a failed chdir or execv from the game's own exits. Leaving through
    // _exit skips the exit handlers and buffered output that fork copied from the test process.
    if (::chdir(cwd.c_str()) != 0) ::_exit(120);
    // The pointers borrow the strings in args, which stay alive until execv replaces this process.
    std::vector<char*> argv{const_cast<char*>(CUPFALL_GAME_EXE), const_cast<char*>("--headless")};
    for (const auto& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    // execv finds the end of the argument list by this null pointer.
    argv.push_back(nullptr);
    ::unsetenv("CUPFALL_ASSETS");
    ::execv(CUPFALL_GAME_EXE, argv.data());
    ::_exit(121);
  }
  ::close(out[1]);
  GameRun run;
  char buffer[4096];
  // Reads to end of file before waiting: a game blocked on a full pipe would never exit. The end
  // of file comes only because the parent closed its own write end above.
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
    run.output.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // A run killed by a signal reports 128 plus its number, as shells do: signal 11 gives 139.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

class CupfallCli : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests that run side by side out of each other's files.
    dir_ = fs::temp_directory_path() /
           ("cupfall-cli-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier process with the same id may have left behind.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Adds a save directory private to this test and the scene by its full path, so the run does not
  // depend on the working directory.
  std::vector<std::string> withData(std::vector<std::string> args) const {
    args.insert(args.end(), {"--data-dir", (dir_ / "data").string(), "--scene", scene()});
    return args;
  }
  static std::string scene() {
    return std::string(CUPFALL_SOURCE_DIR) + "/assets/scenes/game.json";
  }
  void write(const fs::path& file, const std::string& text) const {
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // game is started.
    std::ofstream(file, std::ios::binary) << text;
  }

  fs::path dir_;
};

TEST_F(CupfallCli, BadOptionValuesAreRefusedByName) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Shortened messages check just the option and its value. 18446744073709551616 is 2^64, one past
  // the largest unsigned 64-bit number, and 2147483648 is 2^31, one past the largest 32-bit int.
  const Case cases[] = {
      {{"--seed", "abc"}, "--seed \"abc\": not a whole number"},
      {{"--seed", "-1"}, "--seed \"-1\": not a whole number"},
      {{"--seed", "18446744073709551616"}, "--seed \"18446744073709551616\""},
      {{"--stages", "abc"}, "--stages \"abc\": not a whole number from 1 to 1000000"},
      {{"--stages", "-1"}, "--stages \"-1\""},
      {{"--stages", "0"}, "--stages \"0\""},
      {{"--stages", "2147483648"}, "--stages \"2147483648\""},
      {{"--stages", "99999999999"}, "--stages \"99999999999\""},
      {{"--max-seconds", "nan"}, "--max-seconds \"nan\": not a number of seconds above 0"},
      {{"--max-seconds", "inf"}, "--max-seconds \"inf\""},
      {{"--max-seconds", "abc"}, "--max-seconds \"abc\""},
      {{"--max-seconds", "-5"}, "--max-seconds \"-5\""},
      {{"--data-dir", ""}, "--data-dir \"\": an empty path"},
      {{"--data-dir", "--stages", "1"}, "--data-dir needs a value, got the option --stages"},
      {{"--seed"}, "--seed needs a value"},
      {{"--trace", "/nonexistent-dir/trace"},
       "--trace \"/nonexistent-dir/trace\": cannot be written"},
      {{"--physics", "bogus"}, "--physics \"bogus\": not a physics solver (ball or ode)"},
      {{"--colour", "red"}, "unknown option --colour"},
  };
  for (const Case& c : cases) {
    GameRun run = runGame(c.args, dir_);
    // Refused options exit with 2, while the script tests below expect 1.
    EXPECT_EQ(run.exitCode, 2) << c.message << "\n" << run.output;
    EXPECT_NE(run.output.find("cupfall: " + c.message), std::string::npos) << run.output;
  }
  // The runs above use dir_ as their working directory, so a save path wrongly read as "--stages"
  // would appear here.
  EXPECT_FALSE(fs::exists(dir_ / "--stages")) << "an option was taken as a directory";
}

TEST_F(CupfallCli, BadScriptsAreRefusedWithFileAndLine) {
  fs::create_directories(dir_ / "a-folder");
  // The bad time follows a valid line, so the expected ":2:" proves that lines are counted from 1.
  write(dir_ / "nan.script", "1 down 10 10\nnan up 10 10\n");
  write(dir_ / "inf.script", "inf down 10 10\n");
  ::mkfifo((dir_ / "pipe").c_str(), 0600);
  struct Case {
    fs::path script;
    std::string message;
  };
  // Opening a pipe for reading waits for a writer, and runGame has no timeout, so the game must
  // check the file type before it opens the script.
  const Case cases[] = {
      {dir_ / "a-folder", "a-folder: not a regular file"},
      {dir_ / "pipe", "pipe: not a regular file"},  // and no wait for a writer
      {dir_ / "nan.script", "nan.script:2: the time \"nan\" is not a finite number"},
      {dir_ / "inf.script", "inf.script:1: the time \"inf\" is not a finite number"},
      {dir_ / "missing.script", "missing.script: cannot be read"},
  };
  for (const Case& c : cases) {
    GameRun run = runGame(withData({"--script", c.script.string()}));
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("cupfall: --script: "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
  }
}

TEST_F(CupfallCli, TraceThatCannotBeWrittenFailsTheRun) {
  // /dev/full opens normally but fails each write for lack of space, so this reaches the failure
  // during writing, not the refusal to open that exits with 2.
  GameRun run = runGame(withData({"--stages", "1", "--trace", "/dev/full"}));
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("cupfall: --trace \"/dev/full\": writing the trace failed"),
            std::string::npos)
      << run.output;
}

TEST_F(CupfallCli, SummarySaysWhenEverySaveFailed) {
  // A regular file where the save directory must go: no save can succeed, even for root.
  write(dir_ / "blocker", "");
  // Passes its own --data-dir instead of using withData, since the path has to run through the
  // blocking file.
  GameRun run = runGame(
      {"--stages", "1", "--data-dir", (dir_ / "blocker" / "data").string(), "--scene", scene()});
  // The stage is still played and summed up; only the exit code and the closing message tell that
  // nothing was kept.
  EXPECT_EQ(run.exitCode, 4) << run.output;
  EXPECT_NE(run.output.find("summary: 1 stage ends"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("saving failed ("), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("the progress of this run is not kept"), std::string::npos);
  EXPECT_EQ(run.output.find("saved stage number"), std::string::npos) << run.output;
}

TEST_F(CupfallCli, SecondCopyOnTheSameSaveIsRefused) {
  // Held until the test ends, so the save is in use for the whole run. The path matches the one
  // withData gives the game.
  cf::KeyValueStore firstCopy(dir_ / "data" / "prefs.json");  // this process is the first copy
  GameRun run = runGame(withData({"--stages", "1"}));
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(
      run.output.find("cupfall: another copy of the game (process " + std::to_string(::getpid()) +
                      ") is using the saved state in " + (dir_ / "data").string()),
      std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("summary"), std::string::npos) << "it must not play";
}

TEST_F(CupfallCli, SavedValuesOutOfRangeFallBackAndTheStagePlays) {
  fs::create_directories(dir_ / "data");
  // The two bad values are the ends of the 32-bit int range. A nonzero ClearZero keeps the
  // first-launch report out of this run.
  write(dir_ / "data" / "prefs.json",
        R"({"format": "cupfall-store", "version": 1, "values": {
            "BallStageLevel": {"int": -2147483648}, "ClearZero": {"int": 111},
            "CoinCount": {"int": 2147483647}}})");
  // The checks below need a clear, since a failed stage does not advance the number, so the seed
  // is fixed.
  GameRun run = runGame(withData({"--stages", "1", "--seed", "1"}));
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("saved state: BallStageLevel -2147483648 is outside 0..999999; "
                            "using 0"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("saved state: CoinCount 2147483647 is outside 0..1000000000; "
                            "using 1000000000"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("stage 1: clear"), std::string::npos) << run.output;
  // Opened only after the game has exited, because a save in use by another process is refused.
  cf::KeyValueStore saved(dir_ / "data" / "prefs.json");
  // The level was clamped to 0 and the clear advanced it to 1.
  EXPECT_EQ(saved.getInt("BallStageLevel"), 1);
  EXPECT_EQ(saved.getInt("CoinCount"), 1000000000)
      << "a payout past the largest total is not added";
}

TEST_F(CupfallCli, BadSceneIsALoadErrorNamingObjectAndField) {
  std::ifstream in(scene(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string bad = text.str();
  std::size_t size = bad.find("\"size\": [");
  ASSERT_NE(size, std::string::npos);
  // The searched text is 9 characters long, so this is the first one after the bracket; the
  // replacement runs up to the comma, turning [2, 3, 4] into [1e39, 3, 4].
  std::size_t first = size + 9;
  // 1e39 is a valid JSON number and fits a double, but exceeds the largest float, about 3.4e38.
  bad.replace(first, bad.find(',', first) - first, "1e39");  // the box's first edge
  // Sounds and pictures are found beside the scene's folder.
  fs::create_directories(dir_ / "scenes");
  for (const auto& entry : fs::directory_iterator(fs::path(CUPFALL_SOURCE_DIR) / "assets")) {
    // The scenes folder is a real one here, since it receives bad.json; the other entries are
    // linked to the source assets.
    if (entry.path().filename() != "scenes")
      fs::create_directory_symlink(entry.path(), dir_ / entry.path().filename());
  }
  write(dir_ / "scenes" / "bad.json", bad);
  GameRun run = runGame({"--stages", "1", "--data-dir", (dir_ / "data").string(), "--scene",
                         (dir_ / "scenes" / "bad.json").string()});
  EXPECT_EQ(run.exitCode, 1) << run.output;
  // The object's name is left open, because the edit hits whichever box comes first in the scene.
  EXPECT_NE(run.output.find("bad.json: object '"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("component 'BoxCollider': field 'size': number out of range"),
            std::string::npos)
      << run.output;
}

TEST_F(CupfallCli, FindsItsSceneFromAnyDirectory) {
  // Without --scene and with CUPFALL_ASSETS unset by runGame, the game has to find the scene
  // itself from an unrelated directory.
  GameRun run = runGame({"--stages", "1", "--data-dir", (dir_ / "data").string()}, dir_);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  // No seed is given, so the check accepts a clear or a fail.
  EXPECT_NE(run.output.find("stage 1: "), std::string::npos) << run.output;
}

}  // namespace
}  // namespace cupfall
