// A scene that names a picture whose source file is missing fails to load, headless too, with
// a message naming the file, the object, the field and the picture; it is never drawn plain.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace cf {
namespace {

namespace fs = std::filesystem;

TEST(MissingPicture, FailsTheSceneLoad) {
  const fs::path source = fs::path(CUPFALL_SOURCE_DIR) / "assets";
  const fs::path assets = fs::path(CUPFALL_TEST_OUTPUT_DIR) / "missing-picture" / "assets";
  fs::remove_all(assets.parent_path());
  fs::create_directories(assets);
  fs::copy(source, assets, fs::copy_options::recursive);
  ASSERT_TRUE(fs::remove(assets / "ui" / "coin.svg"));

  const std::string command = std::string("\"") + CUPFALL_GAME_EXE + "\" --headless --scene \"" +
                              (assets / "scenes" / "game.json").string() + "\" --data-dir \"" +
                              (assets.parent_path() / "data").string() +
                              "\" --stages 1 --max-seconds 1 2>&1";
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::array<char, 512> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe))
    output += buffer.data();
  const int status = pclose(pipe);
  EXPECT_NE(status, 0) << output;
  EXPECT_NE(output.find("game.json"), std::string::npos) << output;
  EXPECT_NE(output.find("field 'picture'"), std::string::npos) << output;
  EXPECT_NE(output.find("no picture \"ui/coin\""), std::string::npos) << output;
  fs::remove_all(assets.parent_path());
}

}  // namespace
}  // namespace cf
