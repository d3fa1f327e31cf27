// The executable refuses bad options, files and saved-state directories with a message that
// names what was wrong and a non-zero exit, and reports failed saves as failed.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/storage/key_value_store.h"

namespace cupfall {
namespace {

namespace fs = std::filesystem;

// exitCode keeps -1 when no pipe could be made. Otherwise it is the exit status, or 128 plus the
// signal number when a signal ended the game, so a crash cannot pass for one of the small codes
// the tests expect.
struct GameRun {
  int exitCode = -1;
  std::string output;  // standard output and error together
};

/// Runs the game with `args` (headless) in `cwd` and waits for it. A `fileSizeLimit` above 0
/// makes every write past that many bytes of a file fail, as on a full disk.
GameRun runGame(const std::vector<std::string>& args, const fs::path& cwd = fs::current_path(),
                rlim_t fileSizeLimit = 0) {
  // One pipe takes both output streams, so a test can search for a message without knowing which
  // stream it went to.
  int out[2];
  if (::pipe(out) != 0) return {};
  pid_t child = ::fork();
  // The child leaves by _exit on failure, so it runs none of the test process's exit handlers and
  // flushes none of its copied buffers. Codes 120, 121 and 122 tell a failed chdir, execv or
  // setrlimit apart from the codes 0 to 4 that the tests expect of the game.
  if (child == 0) {
    ::dup2(out[1], 1);
    ::dup2(out[1], 2);
    ::close(out[0]);
    ::close(out[1]);
    if (::chdir(cwd.c_str()) != 0) ::_exit(120);
    if (fileSizeLimit > 0) {
      ::signal(SIGXFSZ, SIG_IGN);  // the write fails instead of the process being killed
      // Soft and hard limit are the same. The limit and the ignored signal both survive execv, so
      // they hold for the game itself. They count for each file separately and do not touch the
      // output pipe.
      rlimit limit{fileSizeLimit, fileSizeLimit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(122);
    }
    // execv takes pointers to non-const char, hence the casts. The pointers lead into `args`,
    // which must stay unchanged until execv.
    std::vector<char*> argv{const_cast<char*>(CUPFALL_GAME_EXE), const_cast<char*>("--headless")};
    for (const auto& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    ::unsetenv("CUPFALL_ASSETS");
    ::execv(CUPFALL_GAME_EXE, argv.data());
    ::_exit(121);
  }
  ::close(out[1]);
  GameRun run;
  char buffer[4096];
  // Read to the end of the output before waiting for the child: a pipe holds a limited amount, and
  // a game blocked on a full pipe would never exit. The end comes once all write ends are closed,
  // which is why the parent closes its own copy first.
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
    run.output.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // For example, a game killed by signal 11 gives 139.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

// Gives each test an empty directory of its own and removes it afterwards. Saved state goes into
// its "data" subfolder, which SetUp does not create: a test that plants a save there must make the
// folder first.
class CupfallCli : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests apart that run at the same time, be it in one
    // build's processes or several.
    dir_ = fs::temp_directory_path() /
           ("cupfall-cli-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was killed before TearDown may have left a directory of the same name, once its
    // process id is used again.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Appends the data directory and the scene after the case's own arguments, so those must be
  // complete: a trailing option without its value would be followed by --data-dir.
  std::vector<std::string> withData(std::vector<std::string> args) const {
    args.insert(args.end(), {"--data-dir", (dir_ / "data").string(), "--scene", scene()});
    return args;
  }
  static std::string scene() {
    return std::string(CUPFALL_SOURCE_DIR) + "/assets/scenes/game.json";
  }
  // The stream is a temporary, so the file is closed and complete when the statement ends, before
  // any game is started on it. Binary mode writes the text byte for byte.
  void write(const fs::path& file, const std::string& text) const {
    std::ofstream(file, std::ios::binary) << text;
  }

  fs::path dir_;
};

// The arguments go to the game bare, not through withData, because {"--seed"} has to be the very
// last argument to lack its value.
TEST_F(CupfallCli, BadOptionValuesAreRefusedByName) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The large numbers sit at the edges of integer types: 18446744073709551616 is 2^64, one more
  // than 64 unsigned bits hold, and 2147483648 is 2^31, one more than a 32-bit int holds. A parser
  // that wraps around would accept them. Where a message is given in part, just that beginning is
  // checked.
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
      {{"--max-seconds", "1e300"},
       "--max-seconds \"1e300\": not a number of seconds above 0 and at most 10000000"},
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
    EXPECT_EQ(run.exitCode, 2) << c.message << "\n" << run.output;
    // Joining the prefix to the message also checks that nothing stands between them.
    EXPECT_NE(run.output.find("cupfall: " + c.message), std::string::npos) << run.output;
  }
  EXPECT_FALSE(fs::exists(dir_ / "--stages")) << "an option was taken as a directory";
}

TEST_F(CupfallCli, BadSettingsStopTheRunWithNameValueAndRange) {
  // 1e300 is a valid JSON number and fits a double, so the range check has to refuse it, not the
  // parser.
  write(dir_ / "timeout.json", R"({"reportTimeoutSeconds": 1e300})");
  write(dir_ / "twice.json", R"({"region": "FR", "region": "DE"})");
  struct Case {
    std::vector<std::string> args;
    std::string environment;  // NAME=VALUE set for the run, or empty
    std::string message;
  };
  const Case cases[] = {
      {{"--setting", "reportTimeoutSeconds=nan"},
       "",
       "--setting: reportTimeoutSeconds: must be between 0.1 and 600 seconds, got nan"},
      {{"--setting", "adLoadFailureRate=nan"},
       "",
       "--setting: adLoadFailureRate: must be between 0 and 1, got nan"},
      {{"--setting", "headlessAdCloseSeconds=inf"},
       "",
       "--setting: headlessAdCloseSeconds: must be between 0 and 3600 seconds, got inf"},
      {{"--setting", "developmentReportUrl=http://127.0.0.1:8080/client access"},
       "",
       "--setting: developmentReportUrl: must be an http:// or https:// address"},
      {{},
       "CUPFALL_REPORT_TIMEOUT_SECONDS=0.0004",
       "environment CUPFALL_REPORT_TIMEOUT_SECONDS: reportTimeoutSeconds: must be between 0.1 "
       "and 600 seconds, got 0.0004"},
      {{"--settings", (dir_ / "timeout.json").string()},
       "",
       "timeout.json: field 'reportTimeoutSeconds': must be between 0.1 and 600 seconds, got "
       "1e+300"},
      {{"--settings", (dir_ / "twice.json").string()},
       "",
       "twice.json: field 'region': given twice"},
  };
  for (const Case& c : cases) {
    // Splits NAME=VALUE at the first '='. An empty environment gives an empty name, which the two
    // conditions below keep from being used.
    std::string variable = c.environment.substr(0, c.environment.find('='));
    // Set in the test process, because the game inherits its environment through fork and execv.
    if (!c.environment.empty())
      ::setenv(variable.c_str(), c.environment.substr(variable.size() + 1).c_str(), 1);
    GameRun run = runGame(withData(c.args));
    // Taken back at once, or the following cases would run with it too and could fail on this
    // setting instead of their own.
    if (!c.environment.empty()) ::unsetenv(variable.c_str());
    EXPECT_EQ(run.exitCode, 2) << c.message << "\n" << run.output;
    EXPECT_NE(run.output.find("cupfall: "), std::string::npos) << run.output;
    // Searched apart from the prefix, since a settings file is reported with its folder, which
    // stands between "cupfall: " and the file name.
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("summary"), std::string::npos) << "it must not play";
  }
}

TEST_F(CupfallCli, BadScriptsAreRefusedWithFileAndLine) {
  fs::create_directories(dir_ / "a-folder");
  write(dir_ / "nan.script", "1 down 10 10\nnan up 10 10\n");
  write(dir_ / "inf.script", "inf down 10 10\n");
  ::mkfifo((dir_ / "pipe").c_str(), 0600);
  struct Case {
    fs::path script;
    std::string message;
  };
  const Case cases[] = {
      {dir_ / "a-folder", "a-folder: not a regular file"},
      {dir_ / "pipe", "pipe: not a regular file"},  // and no wait for a writer
      {dir_ / "nan.script", "nan.script:2: the time \"nan\" is not a finite number"},
      {dir_ / "inf.script", "inf.script:1: the time \"inf\" is not a finite number"},
      {dir_ / "missing.script", "missing.script: cannot be read"},
  };
  for (const Case& c : cases) {
    GameRun run = runGame(withData({"--script", c.script.string()}));
    // A bad script ends with 1, while a bad option value or setting ends with 2.
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("cupfall: --script: "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
  }
}

TEST_F(CupfallCli, TraceThatCannotBeWrittenFailsTheRun) {
  // The saved state is far smaller than this (under 1 kB); a stage's trace is larger (11 kB).
  std::string trace = (dir_ / "trace").string();
  // The limit of 4096 bytes lies between the two sizes: the saved state fits under it and the
  // trace runs into it, so the failure is the trace's alone.
  GameRun run = runGame(withData({"--stages", "1", "--trace", trace}), dir_, 4096);
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("cupfall: --trace \"" + trace + "\": writing the trace failed"),
            std::string::npos)
      << run.output;
}

TEST_F(CupfallCli, TraceThatIsNoFileIsRefusedBeforeAnythingRuns) {
  fs::create_directory(dir_ / "folder");
  ::mkfifo((dir_ / "pipe").c_str(), 0600);
  // The link's target is its own name, taken relative to its folder, so following it never ends
  // and the system reports too many links.
  fs::create_symlink("loop", dir_ / "loop");
  struct Case {
    fs::path trace;
    std::string problem;
  };
  // The name of 300 letters is longer than the 255 bytes common file systems allow for one part of
  // a path.
  const Case cases[] = {
      {dir_ / "folder", "not a regular file (a directory)"},
      {dir_ / "pipe", "not a regular file (a pipe)"},  // no reader: a blocking open waits
      {"/dev/full", "not a regular file (a character device)"},
      {dir_ / "loop", "cannot be written (Too many levels of symbolic links)"},
      {dir_ / std::string(300, 't'), "cannot be written (File name too long)"},
  };
  for (const Case& c : cases) {
    GameRun run = runGame(withData({"--stages", "1", "--trace", c.trace.string()}));
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_NE(run.output.find("cupfall: --trace \"" + c.trace.string() + "\": " + c.problem),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("summary"), std::string::npos) << "it must not play";
  }
}

TEST_F(CupfallCli, SummarySaysWhenEverySaveFailed) {
  // A regular file where the save directory must go: no save can succeed, even for root.
  write(dir_ / "blocker", "");
  // Written out instead of using withData, which would point --data-dir at the usable "data"
  // folder.
  GameRun run = runGame(
      {"--stages", "1", "--data-dir", (dir_ / "blocker" / "data").string(), "--scene", scene()});
  EXPECT_EQ(run.exitCode, 4) << run.output;
  // The game still plays to the end and prints its summary. Exit code 4 and the text about saving
  // are what tell this run from a good one.
  EXPECT_NE(run.output.find("summary: 1 stage ends"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("saving failed ("), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("the progress of this run is not kept"), std::string::npos);
  EXPECT_EQ(run.output.find("saved stage number"), std::string::npos) << run.output;
}

TEST_F(CupfallCli, SecondCopyOnTheSameSaveIsRefused) {
  // This object must live until the game has exited, since it is what makes the save count as in
  // use. The refusal names this test's process id for that reason.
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
  write(dir_ / "data" / "prefs.json",
        R"({"format": "cupfall-store", "version": 1, "values": {
            "BallStageLevel": {"int": -2147483648}, "ClearZero": {"int": 111},
            "CoinCount": {"int": 2147483647}, "BallTotalScore": {"int": -1},
            "BallBestScore": {"int": -2147483648}, "BallPlayerRank": {"int": 2147483647},
            "IsOnAudio": {"int": -3}, "IsOnHaptic": {"int": 2}}})");
  // A fixed seed makes the play repeatable, as the checks below need stage 1 to be cleared.
  GameRun run = runGame(withData({"--stages", "1", "--seed", "1"}));
  EXPECT_EQ(run.exitCode, 0) << run.output;
  // Most values move to the nearer end of their range: 2147483647 coins become 1000000000, a rank
  // of 2147483647 becomes 16433. IsOnAudio is the exception: -3 becomes 1, not the nearer 0.
  for (const char* warned : {
           "BallStageLevel -2147483648 is outside 0..999999; using 0",
           "CoinCount 2147483647 is outside 0..1000000000; using 1000000000",
           "BallTotalScore -1 is outside 0..2147483647; using 0",
           "BallBestScore -2147483648 is outside 0..2147483647; using 0",
           "BallPlayerRank 2147483647 is outside 1..16433; using 16433",
           "IsOnAudio -3 is outside 0..1; using 1",
           "IsOnHaptic 2 is outside 0..1; using 1",
       }) {
    EXPECT_NE(run.output.find(std::string("saved state: ") + warned), std::string::npos)
        << warned << "\n"
        << run.output;
  }
  EXPECT_NE(run.output.find("stage 1: clear"), std::string::npos) << run.output;
  // Opened after runGame has returned, so the game no longer holds the save.
  cf::KeyValueStore saved(dir_ / "data" / "prefs.json");
  EXPECT_EQ(saved.getInt("BallStageLevel"), 1);
  EXPECT_EQ(saved.getInt("CoinCount"), 1000000000)
      << "a payout past the largest total is not added";
  // The clear's score is the total: nothing of the saved -1 is carried over.
  EXPECT_EQ(saved.getInt("BallTotalScore"), saved.getInt("BallBestScore"));
  EXPECT_GT(saved.getInt("BallTotalScore"), 0);
  // The rank started at 16433 after the correction, so a lower number shows that the clear was
  // counted.
  EXPECT_LT(saved.getInt("BallPlayerRank"), 16433);
  EXPECT_EQ(saved.getInt("IsOnAudio"), 1) << "sound stays off";
}

// Seed 3 clears stage 14 at about 17 s of play and has paid its coins out by about 25 s; 20.5 s
// falls while its reward choice is open and 23 s while its coins fly. A stop in there keeps nothing
// of the clear (its scores and rank are saved with its coins and the next stage number, or not at
// all), says so, and exits 3 as every stop by --max-seconds does: the run did not do what it was
// asked.
TEST_F(CupfallCli, AStopDuringAPayoutKeepsNothingOfThatClearAndSaysSo) {
  struct Case {
    const char* maxSeconds;
    bool stopped;
  };
  const Case cases[] = {{"20.5", true}, {"23", true}, {"40", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxSeconds);
    // Each case starts from the same planted save, whatever the case before it left.
    fs::remove_all(dir_ / "data");
    fs::create_directories(dir_ / "data");
    write(dir_ / "data" / "prefs.json",
          R"({"format": "cupfall-store", "version": 1, "values": {
              "BallStageLevel": {"int": 13}, "ClearZero": {"int": 111}, "CoinCount": {"int": 50},
              "BallTotalScore": {"int": 1000}, "BallBestScore": {"int": 90},
              "BallPlayerRank": {"int": 9000}}})");
    // A stopped case runs twice on one save. The second round finds what the first left behind, so
    // it must play stage 14 again and leave the same values. A partly kept clear would show as
    // another stage or other totals.
    for (int round = 0; round < (c.stopped ? 2 : 1); ++round) {
      GameRun run =
          runGame(withData({"--stages", "1", "--seed", "3", "--max-seconds", c.maxSeconds}));
      std::smatch clear;
      // An assertion and not an expectation, because the score is read from the match below. The
      // match points into run.output, which therefore has to outlive it.
      ASSERT_TRUE(
          std::regex_search(run.output, clear, std::regex("stage 14: clear, ([0-9]+) balls")))
          << run.output;
      const int score = std::stoi(clear[1]);
      // Declared inside the loop so that it is gone before the next round starts a game on the
      // same save.
      cf::KeyValueStore saved(dir_ / "data" / "prefs.json");
      if (!c.stopped) {
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.output.find("stopped"), std::string::npos) << run.output;
        EXPECT_EQ(saved.getInt("BallStageLevel"), 14);
        EXPECT_GT(saved.getInt("CoinCount"), 50);
        EXPECT_EQ(saved.getInt("BallTotalScore"), 1000 + score);
        // With 120 balls the best score becomes 120 and the total 1120; with 40 balls the best
        // stays 90 and the total becomes 1040.
        EXPECT_EQ(saved.getInt("BallBestScore"), std::max(90, score));
        EXPECT_LT(saved.getInt("BallPlayerRank"), 9000);
        continue;
      }
      EXPECT_EQ(run.exitCode, 3) << run.output;
      EXPECT_NE(run.output.find("; stopped by --max-seconds before the last clear was paid out, "
                                "so it is not kept"),
                std::string::npos)
          << run.output;
      EXPECT_EQ(saved.getInt("BallStageLevel"), 13) << "round " << round;
      EXPECT_EQ(saved.getInt("CoinCount"), 50);
      EXPECT_EQ(saved.getInt("BallTotalScore"), 1000);
      EXPECT_EQ(saved.getInt("BallBestScore"), 90);
      EXPECT_EQ(saved.getInt("BallPlayerRank"), 9000);
    }
  }
}

TEST_F(CupfallCli, BadSceneIsALoadErrorNamingObjectAndField) {
  std::ifstream in(scene(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string bad = text.str();
  // Edits the scene as text, so it depends on this exact spacing. The assertion below stops the
  // test if the scene is ever written in another way.
  std::size_t size = bad.find("\"size\": [");
  ASSERT_NE(size, std::string::npos);
  // The searched text is 9 characters long, so this is the first character after the bracket. With
  // "[2, 1, 3]" the part up to the comma, "2", is replaced and "[1e39, 1, 3]" results. 1e39 is
  // beyond the largest float, about 3.4e38, yet valid as a double.
  std::size_t first = size + 9;
  bad.replace(first, bad.find(',', first) - first, "1e39");  // the box's first edge
  // Sounds and pictures are found beside the scene's folder.
  fs::create_directories(dir_ / "scenes");
  // Links everything but the scenes folder, which has to be a real one here to take the changed
  // scene.
  for (const auto& entry : fs::directory_iterator(fs::path(CUPFALL_SOURCE_DIR) / "assets")) {
    if (entry.path().filename() != "scenes")
      fs::create_directory_symlink(entry.path(), dir_ / entry.path().filename());
  }
  write(dir_ / "scenes" / "bad.json", bad);
  GameRun run = runGame({"--stages", "1", "--data-dir", (dir_ / "data").string(), "--scene",
                         (dir_ / "scenes" / "bad.json").string()});
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("bad.json: object '"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("component 'BoxCollider': field 'size': number out of range"),
            std::string::npos)
      << run.output;
}

/// What a case puts where a file of the assets should be.
struct Breakage {
  const char* name;
  // Called with a path at which nothing exists yet, in a folder that does.
  std::function<void(const fs::path& at)> make;
  std::string problem;  // what the game says of it
};

// The target is the bare file name, which resolves in the link's own folder and so leads back to
// the link.
const Breakage kLoop{"a link loop",
                     [](const fs::path& at) { fs::create_symlink(at.filename(), at); },
                     "cannot be read (Too many levels of symbolic links)"};
const Breakage kFolder{"a directory", [](const fs::path& at) { fs::create_directory(at); },
                       "not a regular file (a directory)"};
const Breakage kPipe{"a pipe", [](const fs::path& at) { ::mkfifo(at.c_str(), 0600); },
                     "not a regular file (a pipe)"};
// Reading this device never reaches an end, so the game has to look at the kind of file before it
// reads.
const Breakage kZero{"a link to /dev/zero",
                     [](const fs::path& at) { fs::create_symlink("/dev/zero", at); },
                     "not a regular file (a character device)"};

/// An assets folder of links to the real one's files but for `file` (a path inside it), where
/// `make` puts what the case needs.
fs::path assetsWith(const fs::path& root, const fs::path& file,
                    const std::function<void(const fs::path&)>& make) {
  // `root` must be new, since making a link throws where a name is taken, and `file` must not lie
  // in the scenes folder, which is rebuilt at the end.
  fs::path real = fs::path(CUPFALL_SOURCE_DIR) / "assets";
  fs::path mirror = root;
  fs::create_directories(mirror);
  // Goes down one path part at a time, linking all neighbours of that part. For
  // course/section-1/pattern-01.json it links all of assets but "course", then all of course but
  // "section-1", then all of that section but the pattern.
  for (auto part = file.begin(); part != file.end(); ++part) {
    for (const auto& entry : fs::directory_iterator(real)) {
      if (entry.path().filename() != *part)
        fs::create_symlink(entry.path(), mirror / entry.path().filename());
    }
    real /= *part;
    mirror /= *part;
    // Folders on the way become real ones, so that they can hold links. The last part is left out,
    // and its place is free for `make`.
    if (std::next(part) != file.end()) fs::create_directory(mirror);
  }
  make(mirror);
  // The scene names its course by "../course": the scenes folder must be one of the mirror's.
  fs::remove(root / "scenes");
  fs::create_directory(root / "scenes");
  for (const auto& entry : fs::directory_iterator(fs::path(CUPFALL_SOURCE_DIR) / "assets/scenes"))
    fs::create_symlink(entry.path(), root / "scenes" / entry.path().filename());
  return root;
}

TEST_F(CupfallCli, AssetFileThatIsNoFileIsALoadErrorNamingIt) {
  struct Case {
    fs::path file;
    std::vector<const Breakage*> breakages;
  };
  // A folder named like a pattern is no pattern: the section's other files are read.
  const Case cases[] = {
      {"settings/publisher.json", {&kLoop, &kFolder, &kPipe, &kZero}},
      {"video_list.json", {&kLoop, &kFolder, &kPipe, &kZero}},
      {"clips/color-road.json", {&kLoop, &kFolder, &kPipe, &kZero}},
      {"course/stages.json", {&kLoop, &kFolder, &kPipe, &kZero}},
      {"course/section-1/pattern-01.json", {&kLoop, &kPipe, &kZero}},
      {"audio/goal.wav", {&kLoop, &kFolder, &kPipe, &kZero}},
  };
  int n = 0;
  for (const Case& c : cases) {
    for (const Breakage* b : c.breakages) {
      // The running number gives each breakage a fresh folder, as assetsWith needs.
      fs::path assets = assetsWith(dir_ / ("assets-" + std::to_string(++n)), c.file, b->make);
      GameRun run = runGame(
          {"--stages", "1", "--data-dir", (dir_ / "data").string(), "--assets", assets.string()});
      std::string what = c.file.string() + " as " + b->name;
      EXPECT_EQ(run.exitCode, 1) << what << "\n" << run.output;
      EXPECT_NE(run.output.find(c.file.string() + ": " + b->problem), std::string::npos)
          << what << "\n"
          << run.output;
      EXPECT_EQ(run.output.find("summary"), std::string::npos) << what << ": it must not play";
    }
  }
}

TEST_F(CupfallCli, NamePartOver255BytesIsALoadErrorNamingIt) {
  const std::string longName(300, 'n');
  // The list itself is valid JSON. The long part arises when the game turns the clip's name into a
  // file path, so the message has to name both the list's field and that path.
  fs::path assets = assetsWith(dir_ / "assets", "video_list.json", [&](const fs::path& at) {
    std::ofstream(at) << R"({"list": [{"name": "Long", "videoClip": ")" << longName
                      << R"(", "androidUrl": "https://example.com/a"}]})";
  });
  struct Case {
    fs::path assets;
    std::string message;
  };
  // The second case has the long part in the assets folder's own path. That folder is never
  // created, as no file system call could get that far.
  const Case cases[] = {
      {assets,
       "video_list.json: list[0]: field 'videoClip': " + (assets / "clips" / longName).string() +
           ".json: cannot be read (File name too long)"},
      {dir_ / longName / "assets", "publisher.json: cannot be read (File name too long)"},
  };
  for (const Case& c : cases) {
    GameRun run = runGame(
        {"--stages", "1", "--data-dir", (dir_ / "data").string(), "--assets", c.assets.string()});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
  }
}

TEST_F(CupfallCli, LockThatIsADirectoryRefusesTheRun) {
  // Stands where the store wants to put its lock file.
  fs::create_directories(dir_ / "data" / "prefs.json.lock");
  GameRun run = runGame(withData({"--stages", "1"}));
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(
      run.output.find("cupfall: store " + (dir_ / "data" / "prefs.json").string() + ": the lock " +
                      (dir_ / "data" / "prefs.json.lock").string() + " is a directory"),
      std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("summary"), std::string::npos) << "it must not play";
}

TEST_F(CupfallCli, SavedStateThatIsALinkIsSavedAtItsTarget) {
  fs::create_directories(dir_ / "data");
  fs::create_directories(dir_ / "synced");
  // The relative target counts from the data folder, so it means synced/progress.json. That file
  // does not exist yet: the first save has to create it through the link.
  fs::create_symlink("../synced/progress.json", dir_ / "data" / "prefs.json");
  GameRun run = runGame(withData({"--stages", "1", "--seed", "1"}));
  EXPECT_EQ(run.exitCode, 0) << run.output;
  // A save that moved a new file over prefs.json would have replaced the link and left the target
  // without the progress.
  EXPECT_TRUE(fs::is_symlink(dir_ / "data" / "prefs.json"));
  EXPECT_EQ(cf::KeyValueStore(dir_ / "synced" / "progress.json").getInt("BallStageLevel"), 1);
}

TEST_F(CupfallCli, FindsItsSceneFromAnyDirectory) {
  // Neither --scene nor --assets is given, and the working directory is the test's own, which
  // holds no assets.
  GameRun run = runGame({"--stages", "1", "--data-dir", (dir_ / "data").string()}, dir_);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("stage 1: "), std::string::npos) << run.output;
}

}  // namespace
}  // namespace cupfall
