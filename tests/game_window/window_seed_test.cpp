// A window game draws its seed from the clock and prints it, so that every launch plays new
// draws and any one can be replayed; --seed still decides.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

namespace cf {
namespace {

/// The seed a short window run printed, or -1.
long long printedSeed(const std::string& extra) {
  const std::string dir = std::string(CUPFALL_TEST_OUTPUT_DIR) + "/seed-data";
  std::filesystem::remove_all(dir);
  const std::string command = std::string("\"") + CUPFALL_GAME_EXE + "\" --data-dir \"" + dir +
                              "\" --quit-after 0.2 --require-x11 " + extra + " 2>/dev/null";
  std::FILE* out = ::popen(command.c_str(), "r");
  if (!out) return -1;
  std::string text;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, out))
    text += buffer;
  if (::pclose(out) != 0) return -1;
  std::smatch m;
  if (!std::regex_search(text, m,
                         std::regex(R"(cupfall: seed (\d+) \(replay this run with --seed \1\))")))
    return -1;
  return std::stoll(m[1]);
}

TEST(WindowSeed, EachLaunchDrawsAndPrintsItsOwnSeed) {
  long long first = printedSeed("");
  long long second = printedSeed("");
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  EXPECT_NE(first, second);
  EXPECT_EQ(printedSeed("--seed 42"), 42);
}

}  // namespace
}  // namespace cf
