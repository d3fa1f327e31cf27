// Where pictures come from, and what the scene load reports when one is not there.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/ui/picture_source.h"

namespace cf {
namespace {

TEST(PictureSource, NamesAFileUnderTheAssetsFolder) {
  // The expected path is built with std::filesystem as well, so its separator matches the
  // platform's.
  EXPECT_EQ(pictureSourcePath("assets", "ui/coin"),
            (std::filesystem::path("assets") / "ui/coin.svg").string());
}

TEST(PictureSource, ChecksTheFileAndKeepsNamesInsideTheAssets) {
  const std::filesystem::path root = std::filesystem::path(::testing::TempDir()) / "pictures";
  std::filesystem::create_directories(root / "ui");
  // The stream is a temporary, destroyed at the end of this statement, so the file is written and
  // closed before the checks look for it.
  std::ofstream(root / "ui" / "coin.svg") << "<svg xmlns='http://www.w3.org/2000/svg'/>";
  struct Case {
    const char* name;
    const char* problem;  // empty: fine
  };
  const Case cases[] = {
      {"ui/coin", ""},
      {"ui/none", "ui/none.svg is missing"},
      {"", "empty picture name"},
      {"/etc/passwd", "is absolute"},
      {"../secret", "leaves the assets folder"},
      {"ui/../../x", "leaves the assets folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string problem = checkPictureSource(root.string(), c.name);
    // A case without a problem needs an exact comparison, since a search for an empty string
    // succeeds in any text and would hide an unexpected message.
    if (*c.problem == '\0') {
      EXPECT_EQ(problem, "");
    } else {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
  }
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace cf
