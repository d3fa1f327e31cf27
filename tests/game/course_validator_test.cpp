// The course validator on small fixture courses, through the real scene and physics: balls
// resting on a standing count wall are held, not stuck; a wall that cannot break and a relay
// cup the balls never reach are faults of the pattern; a relay cup is tipped through the pointer
// and its spray followed.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/course_tools/course_validator.h"

namespace cupfall::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(CUPFALL_SOURCE_DIR) / "tests/game/data";
const fs::path kScene = fs::path(CUPFALL_SOURCE_DIR) / "assets/scenes/game.json";

std::vector<PatternResult> validate(const fs::path& stages, const std::string& section) {
  ValidationOptions o;
  o.scenePath = kScene;
  o.coursePath = stages;
  o.onlySection = section;
  o.pours = 1;
  o.ballsPerPour = 12;
  return validateCourse(o);
}

const PatternResult& patternNamed(const std::vector<PatternResult>& results,
                                  const std::string& name) {
  auto it = std::find_if(results.begin(), results.end(),
                         [&](const PatternResult& r) { return r.pattern == name; });
  if (it == results.end()) throw std::runtime_error("no result for " + name);
  return *it;
}

bool mentions(const PatternResult& r, const std::string& text) {
  return std::any_of(r.problems.begin(), r.problems.end(),
                     [&](const std::string& p) { return p.find(text) != std::string::npos; });
}

TEST(CourseValidator, TwelveBallsOnAWallOfFifteenAreHeldAndTheWallBreaksUnderItsBreakPour) {
  auto results = validate(kData / "course-elements/stages.json", "walls");
  const PatternResult& r = patternNamed(results, "01-fixed");
  // The pour of 12 rests on the wall: held, none at rest or lost.
  EXPECT_EQ(r.held, 12);
  EXPECT_EQ(r.atRest, 0);
  EXPECT_EQ(r.lost, 0);
  // Then 19 balls break it and get through (the brick below doubles those of its colour).
  EXPECT_EQ(r.walls, 1);
  EXPECT_EQ(r.elementFaults, 0);
  EXPECT_GE(r.through, 19);
  EXPECT_TRUE(r.ok()) << (r.problems.empty() ? "" : r.problems.front());
}

TEST(CourseValidator, FaultyElementsFailTheirPattern) {
  auto results = validate(kData / "validator-faults/stages.json", "faults");
  struct Case {
    const char* pattern;
    const char* problem;
    int walls, cups;
  };
  for (const Case& c : {Case{"01-wall-too-heavy", "did not break under 64 balls", 1, 0},
                        Case{"02-cup-off-the-stream", "caught none of a pour over it", 0, 1}}) {
    SCOPED_TRACE(c.pattern);
    const PatternResult& r = patternNamed(results, c.pattern);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.elementFaults, 1);
    EXPECT_EQ(r.walls, c.walls);
    EXPECT_EQ(r.cups, c.cups);
    EXPECT_TRUE(mentions(r, c.problem)) << (r.problems.empty() ? "" : r.problems.back());
  }
}

TEST(CourseValidator, ARelayCupIsTippedAndItsSprayGetsThrough) {
  auto results = validate(kData / "course-elements/relay-stages.json", "relays");
  for (const char* name : {"01-centre", "02-right"}) {
    SCOPED_TRACE(name);
    const PatternResult& r = patternNamed(results, name);
    EXPECT_EQ(r.cups, 1);
    // Every ball of both pours lands in the cup, and the cup pours as many on.
    EXPECT_EQ(r.relayed, 24);
    EXPECT_GE(r.through, 24);
    EXPECT_TRUE(r.ok()) << (r.problems.empty() ? "" : r.problems.front());
  }
}

}  // namespace
}  // namespace cupfall::testing
