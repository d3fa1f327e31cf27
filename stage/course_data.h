#pragma once
// The course as designers write it: a stage table (assets/course/stages.json) and one small file
// per pattern in each section's folder, in the course's own words (brick row, pegs, deflectors,
// funnels, chutes). At load the course is added to the game scene as objects that use the
// scene's element templates, so the scene file holds the look of each element once and no
// pattern at all.
//
// A section's patterns are its folder's *.json files in the order of their names; pattern p of
// every section is first met at stage number p.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/component_registry.h"
#include "platform/scene/data_value.h"
#include "platform/scene/scene_loader.h"

namespace cupfall {

/// A brick of a pattern's brick row.
struct CourseBrick {
  float x = 0;          ///< centre, sideways from the section's centre line
  float width = 1;      ///< world units
  int colour = 0;       ///< ball colour it lets through: 0 the first colour, 1 the other
  int value = 2;        ///< the multiplier; unused when hidden
  bool hidden = false;  ///< shows "???" and draws 5 to 8 until the first ball arrives
};

/// A straight ramp from one end to the other (deflectors, funnel sides; a funnel side with a
/// bend is two ramps).
struct CourseRamp {
  cf::Vec2 from{};  ///< one end, section coordinates
  cf::Vec2 to{};    ///< the other end
};

/// A vertical wall below a funnel that takes the sideways speed out of the stream.
struct CourseChute {
  float x = 0;
  float top = 0;
  float bottom = 0;
};

/// A count wall across the course.
struct CourseCountWall {
  float y = 0;     ///< the wall's height in the section
  int target = 0;  ///< balls it needs; 0: drawn when the wall is set up
};

/// A moving obstacle: a bar that swings, turns, slides or steps across the course.
struct CourseObstacle {
  std::string movement = "swing";  ///< swing, turn, slide or steps
  float x = 0;                     ///< centre at the start, section coordinates
  float y = 0;
  float width = 2;              ///< the bar's length, world units
  float tilt = 0;               ///< the bar's angle at the start, degrees counter-clockwise
  bool towardsRight = true;     ///< which way it moves (or turns: clockwise)
  float seconds = 1;            ///< one tween (not steps)
  std::string ease = "linear";  ///< the tween's easing (not steps)
};

/// A wind zone, pushing balls inside it towards the centre line.
struct CourseWindZone {
  float x = 0;  ///< centre, section coordinates
  float y = 0;
  float width = 4;
  float height = 4;
};

/// A relay cup, catching the balls until the player pours them on.
struct CourseRelayCup {
  float x = 0;  ///< centre, section coordinates
  float y = 0;
};

/// One arrangement of course elements in a section.
struct CoursePattern {
  std::string file;  ///< repository-relative or given path, for messages
  std::string name;  ///< the file's stem
  std::vector<CourseBrick> bricks;
  std::vector<cf::Vec2> pegs;
  std::vector<CourseRamp> deflectors;
  std::vector<CourseRamp> funnels;  ///< each side mirrored to both sides of the centre line
  std::vector<CourseChute> chutes;
  std::vector<CourseCountWall> countWalls;
  std::vector<CourseObstacle> obstacles;
  std::vector<CourseWindZone> windZones;
  std::vector<CourseRelayCup> relayCups;
  /// 0: none; 1 or 2: the first stage's colour lesson stops the balls here (first or second).
  int colourLesson = 0;
};

/// One course section: a folder of patterns.
struct SectionData {
  std::string folder;
  std::vector<CoursePattern> patterns;
};

/// Section counts, goal heights and where things sit, from the stage table.
struct StageTable {
  std::vector<int> sectionCounts;  ///< per stage number from 0; later ones are drawn
  int drawnFewest = 3;             ///< drawn section counts, inclusive range
  int drawnMost = 6;
  int drawLeavesOut = 1;           ///< a section past its patterns draws among all but its last N
  std::vector<float> goalHeights;  ///< goal holder height, for goalFewest sections and up
  int goalFewest = 3;              ///< the section count of goalHeights[0]
  float sectionPitch = 40;         ///< world units from one section to the next
  float brickRowY = -4;            ///< brick row height within a section
  std::vector<std::string> fixedParts;  ///< templates of the parts every section keeps
};

struct CourseData {
  std::string file;  ///< the stage table's path
  StageTable stages;
  std::vector<SectionData> sections;

  /// Patterns in the section with the fewest.
  int fewestPatterns() const;
};

/// Reads the stage table and every pattern it names; throws cf::DataError naming the file, the
/// pattern and the field that is wrong.
CourseData loadCourse(const std::filesystem::path& stagesFile);

/// Adds the course to a parsed scene document: the sections as children of the object the
/// scene's "course" entry names, the stage rules on its StageLayout and the goal heights on
/// the goal holder's GoalSet. Removes the "course" entry. Throws cf::DataError when the scene
/// lacks what the course needs (the object, a template).
void addCourseToScene(cf::DataValue& scene, const CourseData& course, const std::string& sceneFile);

/// The stage table a scene file names in its "course" entry, relative to the scene file.
std::filesystem::path courseNamedBy(const cf::DataValue& scene,
                                    const std::filesystem::path& sceneFile);

/// Reads the scene file, adds the course (`stagesFile`, or the one the scene names when empty)
/// and builds it into the world; throws cf::DataError on a bad file.
cf::LoadedScene loadGameScene(cf::World& world, const std::filesystem::path& sceneFile,
                              const std::filesystem::path& stagesFile,
                              const cf::ComponentRegistry& registry);

}  // namespace cupfall
