// The reward screens' content files: a broken nickname list or a missing flag picture fails
// the scene load, naming the file and what is wrong.

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/world.h"
#include "platform/scene/scene_loader.h"
#include "registry/game_components.h"

namespace cupfall::testing {
namespace {

// Builds a small content folder in the temp directory, loads a one-object scene from it and checks
// the text of the error that comes back. Each test passes load() the board field it wants to
// break, and write() puts any content file in place beforehand. The folder mirrors the layout the
// loader expects, with scenes/ beside ranking/, and lives as long as one test. The process id in
// its name keeps parallel runs apart.
class RewardData : public ::testing::Test {
 protected:
  RewardData() {
    root = std::filesystem::temp_directory_path() /
           ("cupfall-reward-data-" + std::to_string(getpid()));
    std::filesystem::remove_all(root);
    // The folders must exist before write() is used, since an ofstream does not create them and
    // would fail without a word.
    std::filesystem::create_directories(root / "scenes");
    std::filesystem::create_directories(root / "ranking");
    registerGameComponents(registry);
  }
  ~RewardData() override { std::filesystem::remove_all(root); }

  void write(const std::string& path, const std::string& text) {
    std::ofstream(root / path) << text;
  }
  static std::string names(int n, const std::string& one = "Pim") {
    std::string out = "[";
    for (int i = 0; i < n; ++i)
      out += (i ? ", \"" : "\"") + one + std::to_string(i) + "\"";
    return out + "]";
  }
  /// The load's error message, or empty when the scene loaded.
  std::string load(const std::string& boardFields) {
    // boardFields is pasted into the component object as raw JSON, so callers pass a key and its
    // value without braces. Only a DataError becomes a return value; another exception would fail
    // the test.
    write("scenes/board.json",
          R"({"format": "cupfall-scene", "version": 1, "objects": [{"name": "Board",
              "components": [{"type": "RankingBoard", )" +
              boardFields + "}]}]}");
    cf::World world;
    try {
      cf::loadSceneFile(world, (root / "scenes/board.json").string(), registry);
    } catch (const cf::DataError& e) {
      return e.what();
    }
    return {};
  }

  std::filesystem::path root;
  cf::ComponentRegistry registry;
};

TEST_F(RewardData, ABrokenNicknameListFailsTheLoadNamingTheFile) {
  struct Case {
    const char* what;
    std::string file;  // empty: no file
    const char* message;
  };
  // 109 and 111 names sit on either side of the required 110. In the long-name case every entry is
  // too long, so the error names the first, entry 0.
  const Case cases[] = {
      {"no file", "", "names.json"},
      {"not a list", R"({"a": 1})", "expected a list of 110 nicknames"},
      {"too few", names(109), "expected a list of 110 nicknames"},
      {"too many", names(111), "expected a list of 110 nicknames"},
      {"a name too long", names(110, "Averyverylongname"), "entry 0: a nickname is a text"},
      {"not JSON", "[\"a\", ", "names.json"},
  };
  for (const Case& c : cases) {
    // Removes the previous case's list, so that the case without a file really finds none.
    std::filesystem::remove(root / "ranking/names.json");
    if (!c.file.empty()) write("ranking/names.json", c.file);
    std::string error = load(R"("nicknames": "ranking/names")");
    EXPECT_NE(error.find("field 'nicknames'"), std::string::npos) << c.what << ": " << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
  }
}

TEST_F(RewardData, AMissingFlagPictureFailsTheLoad) {
  std::string error = load(R"("flags": ["ui/no-such-flag"])");
  EXPECT_NE(error.find("field 'flags'"), std::string::npos) << error;
  EXPECT_NE(error.find("no-such-flag"), std::string::npos) << error;
}

TEST_F(RewardData, TheBoardNeedsItsTenRows) {
  std::string error = load(R"("rows": [])");
  EXPECT_NE(error.find("the board recycles ten rows, has 0"), std::string::npos) << error;
}

}  // namespace
}  // namespace cupfall::testing
