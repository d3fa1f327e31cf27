// Count walls, moving obstacles and wind zones in a pattern file: what the course says is read
// as written, and a malformed entry fails the load naming the file, the pattern and the field.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/world.h"
#include "platform/scene/data_value.h"
#include "platform/scene/scene_loader.h"
#include "registry/game_components.h"
#include "stage/course_data.h"

namespace cupfall::testing {
namespace {

namespace fs = std::filesystem;

// Feeds good and bad data to the course loader and the scene builder. The first test reads a
// fixture folder and compares values; the second copies that folder, puts one malformed pattern
// file into it per case and loads the copy; the third builds small scenes from JSON text. The two
// failure tests share a form: a table pairs each input with text the message must contain, the
// load has to throw cf::DataError, and a load that succeeds is recorded as a failure.
const fs::path kCourse = fs::path(CUPFALL_SOURCE_DIR) / "tests/game/data/course-elements";

TEST(CourseElementData, TheFixtureReadsAsWritten) {
  CourseData course = loadCourse(kCourse / "stages.json");
  // ASSERT, because the lines below index into the sections and need all three.
  ASSERT_EQ(course.sections.size(), 3u);
  const CoursePattern& walls = course.sections[0].patterns[0];
  ASSERT_EQ(walls.countWalls.size(), 1u);
  EXPECT_EQ(walls.countWalls[0].target, 15);
  EXPECT_FLOAT_EQ(walls.countWalls[0].y, -10);
  // A loaded 0 marks a target that is drawn. It is not a number a designer can write: the next
  // test expects a written 0 to be refused.
  EXPECT_EQ(course.sections[0].patterns[1].countWalls[0].target, 0);  // drawn

  const CourseObstacle& swing = course.sections[1].patterns[0].obstacles[0];
  EXPECT_EQ(swing.movement, "swing");
  EXPECT_TRUE(swing.towardsRight);
  EXPECT_FLOAT_EQ(swing.seconds, 1.5f);
  EXPECT_EQ(swing.ease, "inOutQuad");
  EXPECT_FLOAT_EQ(swing.tilt, 20);
  const CourseObstacle& turn = course.sections[1].patterns[0].obstacles[1];
  EXPECT_FALSE(turn.towardsRight);
  EXPECT_EQ(turn.ease, "linear");  // unless told

  const CourseWindZone& zone = course.sections[2].patterns[0].windZones[1];
  EXPECT_FLOAT_EQ(zone.x, 4);
  EXPECT_FLOAT_EQ(zone.height, 6);
}

struct BadEntry {
  const char* list;   // the pattern's list the entry goes in
  const char* entry;  // one element, as a designer might get it wrong
  const char* named;  // what the message must name
};

TEST(CourseElementData, AMalformedElementFailsTheLoadNamingPatternAndField) {
  // The index is [0] throughout because the entry is the only element of its list. Rows that end
  // at the field name leave the rest of the wording free; the others also pin down the reason,
  // such as missing or unknown field.
  const BadEntry cases[] = {
      {"countWalls", R"({"y": -10})", "field 'countWalls[0].target': missing"},
      {"countWalls", R"({"y": -10, "target": 0})",
       "field 'countWalls[0].target': expected a number"},
      {"countWalls", R"({"y": -10, "target": "lots"})", "field 'countWalls[0].target'"},
      {"countWalls", R"({"y": -30, "target": 10})", "field 'countWalls[0].y'"},
      {"countWalls", R"({"y": -10, "target": 10, "x": 2})",
       "field 'countWalls[0].x': unknown field"},
      {"obstacles", R"({"movement": "wobble", "x": 0, "y": -5, "width": 2, "towards": "right"})",
       "field 'obstacles[0].movement'"},
      {"obstacles", R"({"movement": "swing", "x": 0, "y": -5, "width": 2})",
       "field 'obstacles[0].towards': missing"},
      {"obstacles", R"({"movement": "swing", "x": 0, "y": -5, "width": 2, "towards": "up"})",
       "field 'obstacles[0].towards'"},
      {"obstacles", R"({"movement": "slide", "x": 6, "y": -5, "width": 2, "towards": "left"})",
       "field 'obstacles[0].x': the bar must start inside the rails"},
      {"obstacles", R"({"movement": "turn", "x": 5, "y": -5, "width": 4, "towards": "left"})",
       "field 'obstacles[0]': a turning bar must keep clear"},
      {"obstacles", R"({"movement": "steps", "x": 1, "y": -5, "width": 2, "towards": "right"})",
       "field 'obstacles[0].x': two steps from here would leave the course"},
      {"obstacles",
       R"({"movement": "steps", "x": -1, "y": -5, "width": 2, "towards": "right", "seconds": 2})",
       "field 'obstacles[0].seconds': unknown field"},
      {"obstacles",
       R"({"movement": "swing", "x": 0, "y": -5, "width": 2, "towards": "right", "ease": "wobbly"})",
       "field 'obstacles[0].ease'"},
      {"obstacles",
       R"({"movement": "swing", "x": 0, "y": -5, "width": 2, "towards": "right", "seconds": 0})",
       "field 'obstacles[0].seconds'"},
      {"windZones", R"({"x": 5, "y": -5, "width": 6, "height": 4})",
       "field 'windZones[0]': the wind zone reaches outside the section"},
      {"windZones", R"({"x": 0, "y": -5, "width": 6})", "field 'windZones[0].height': missing"},
      {"relayCups", R"({"x": 3.3, "y": -5})", "field 'relayCups[0].x'"},
      {"relayCups", R"({"x": 0, "y": 16.5})", "field 'relayCups[0].y'"},
      {"relayCups", R"({"x": 0, "y": -5, "tilt": 3})", "field 'relayCups[0].tilt': unknown field"},
  };
  const fs::path dir =
      fs::temp_directory_path() / ("cupfall-element-data-" + std::to_string(::getpid()));
  for (const BadEntry& c : cases) {
    SCOPED_TRACE(c.entry);
    // Copying onto existing files is an error without an overwrite option, so the copy from the
    // case before has to go first.
    fs::remove_all(dir);
    fs::copy(kCourse, dir, fs::copy_options::recursive);
    // One plain brick, then the bad entry alone in its list: for windZones the file ends in
    // "windZones": [entry]}. The stream is a temporary that closes at the end of the statement, so
    // the loader reads the complete text.
    std::ofstream(dir / "movers/01-swing-and-turn.json")
        << R"({"bricks": [{"x": 6, "width": 1, "colour": 0, "value": 2}], ")" << c.list << R"(": [)"
        << c.entry << "]}";
    try {
      loadCourse(dir / "stages.json");
      ADD_FAILURE() << "loaded";
    } catch (const cf::DataError& e) {
      std::string message = e.what();
      // The pattern is named after its file without the extension. The path is matched from movers
      // on, since the temporary folder before it varies.
      EXPECT_NE(message.find("movers/01-swing-and-turn.json: pattern '01-swing-and-turn'"),
                std::string::npos)
          << message;
      EXPECT_NE(message.find(c.named), std::string::npos) << message;
    }
  }
  // The checks in the loop record a failure and carry on, so the folder is removed even when some
  // cases fail.
  fs::remove_all(dir);
}

struct BadScene {
  const char* object;  // one object of a scene file
  const char* named;   // what the message must say
};

// A count wall's parts are found by what they carry, not by their place among the children:
// a part that is missing fails the load.
TEST(CourseElementData, AnElementMissingAPartFailsTheSceneLoad) {
  const char* piece =
      R"({"name": "Piece", "components": [{"type": "BoxCollider"}, {"type": "RigidBody"},
          {"type": "CountWallPiece"}], "children": [{"name": "Crash Effect"}]})";
  const char* label = R"({"name": "Label", "components": [{"type": "TextLabel"}]})";
  const std::string trigger = R"({"type": "BoxCollider", "isTrigger": true})";
  // Leaves the object and its component list open after a trailing comma, so a case must add at
  // least one more component.
  const std::string wall = R"({"name": "Wall", "components": [)" + trigger + ", ";
  // Closes the component list that wall opened and adds the children. In the first case wall, a
  // CountWall and these parts make a wall that lacks just its Animator.
  const std::string withParts = std::string(R"(], "children": [)") + piece + ", " + label + "]}";
  const std::string animator = R"({"type": "Animator"}, )";
  // Each row holds a scene object and the text its error must contain. The row with motions has
  // all its parts, but its track names Piece 9 while the only piece is called Piece.
  const std::string cases[][2] = {
      {wall + R"({"type": "CountWall"})" + withParts, "needs an Animator"},
      {R"({"name": "Wall", "components": [)" + animator + R"({"type": "CountWall"})" + withParts,
       "needs a trigger BoxCollider"},
      {wall + animator + R"({"type": "CountWall"}], "children": [)" + label + "]}", "needs pieces"},
      {wall + animator + R"({"type": "CountWall"}], "children": [{"name": "Piece",
          "components": [{"type": "BoxCollider"}, {"type": "CountWallPiece"}]}, )" +
           label + "]}",
       "'Wall/Piece' needs a solid BoxCollider, a RigidBody and a child \"Crash Effect\""},
      {wall + animator + R"({"type": "CountWall", "targetWeight": 0})" + withParts,
       "field 'targetWeight': a count wall needs at least 1 ball"},
      {wall + R"({"type": "Animator", "motions": [{"parameter": "Weight", "tracks": [
          {"child": "Piece 9"}]}]}, {"type": "CountWall"})" +
           withParts,
       "no child at 'Piece 9' below the animator"},
      {R"({"name": "Bar", "components": [{"type": "BoxCollider"}, {"type": "MovingObstacle"}]})",
       "a moving obstacle needs a trigger BoxCollider"},
      {R"({"name": "Wind", "components": [{"type": "WindZone"}]})",
       "a wind zone needs a trigger BoxCollider"},
  };
  cf::ComponentRegistry registry;
  registerGameComponents(registry);
  for (const auto& [object, named] : cases) {
    SCOPED_TRACE(object);
    // A new world for each case, so that whatever a failed build has already created cannot reach
    // the next one.
    cf::World world;
    std::string text = R"({"format": "cupfall-scene", "version": 1, "objects": [)" + object + "]}";
    try {
      cf::buildScene(world, cf::parseData(text, "test.json"), registry, "test.json");
      ADD_FAILURE() << "loaded";
    } catch (const cf::DataError& e) {
      EXPECT_NE(std::string(e.what()).find(named), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace cupfall::testing
