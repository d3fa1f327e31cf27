// The course as data: a pattern added by one file shows up in the game, and a malformed
// pattern or stage table fails the load with the file, the pattern and the field named.
// (Every pattern's pours are the validate_course_* tests, which run tools' validator.)

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include "course/brick.h"
#include "platform/scene/data_value.h"
#include "stage/course_data.h"
#include "tests/game/game_fixture.h"
#include "ui/tutorial.h"

namespace cupfall::testing {
namespace {

namespace fs = std::filesystem;

// Two sections, "upper" and "lower", with two patterns each. The tests lean on the file names
// 01-wide and 02-split in upper, 01-split and 02-deflector in lower, and on those counts. Tests
// that change a file do so in a CourseCopy; the last test only reads and loads this folder in
// place.
const fs::path kSmallCourse = fs::path(CUPFALL_SOURCE_DIR) / "tests/game/data/small-course";
const std::string kScene = std::string(CUPFALL_SOURCE_DIR) + "/assets/scenes/game.json";

/// A copy of the small test course in a folder of its own, to add and break files in.
class CourseCopy {
 public:
  // The name and the process id make up the folder's name, so two copies with the same name must
  // not be alive at once in one process: the second would wipe the first. The loops below reuse a
  // name because each copy is gone before the next is made.
  explicit CourseCopy(const std::string& name)
      // The process id keeps the run on each solver, which may be in parallel, apart.
      : dir_(fs::temp_directory_path() /
             ("cupfall-course-" + name + "-" + std::to_string(::getpid()))) {
    // A run that was killed may have left a folder of this name, and a recursive copy without an
    // overwrite option fails on files that already exist.
    fs::remove_all(dir_);
    fs::copy(kSmallCourse, dir_, fs::copy_options::recursive);
  }
  // Removes links themselves and not what they point to, which matters for the test that puts a
  // link to /dev/zero in the folder.
  ~CourseCopy() { fs::remove_all(dir_); }
  fs::path stages() const { return dir_ / "stages.json"; }
  // Replaces the whole file or creates it; the folder it goes in must already exist, since a
  // stream creates none. The temporary stream closes at the end of the statement, so the text is
  // on disk before a load that follows.
  void write(const std::string& file, const std::string& text) const {
    std::ofstream(dir_ / file) << text;
  }

 private:
  fs::path dir_;
};

// Written as 03-new.json it becomes its section's third pattern. The first test checks its values:
// the first brick is hidden, the second multiplies by 4.
const char* const kNewPattern = R"({
  "bricks": [
    {"x": -3.25, "width": 6.5, "colour": 1, "value": "hidden"},
    {"x": 3.25, "width": 6.5, "colour": 0, "value": 4}
  ],
  "pegs": [{"x": 0, "y": 2}],
  "funnels": [{"outer": [6.5, -6.6], "bend": [4.9, -7.8], "inner": [2.9, -12]}],
  "chutes": [{"x": -3.2, "top": -12.5, "bottom": -17.5}, {"x": 3.2, "top": -12.5, "bottom": -17.5}]
})";

class Course : public GameFixture {
 protected:
  // Starts a session on the given stage table. The stage number goes into the store before the
  // scene loads, so the first layout is already for that stage. The trace is kept because the
  // tests read layouts back from it. Tests that start twice fetch parts() again after each start.
  void startOn(const fs::path& stages, int stageNumber) {
    SessionOptions o;
    o.persistent = false;
    o.keepTrace = true;
    o.scenePath = kScene;
    o.coursePath = stages;
    o.beforeLoad = [=](cf::KeyValueStore& s) {
      s.setInt("BallStageLevel", stageNumber);
      s.setInt("ClearZero", 111);
    };
    drive(o);
  }
};

TEST_F(Course, APatternAddedByOneFileIsLaidOutAtItsStageNumber) {
  CourseCopy course("new-pattern");
  course.write("upper/03-new.json", kNewPattern);
  // Stage numbers count from 0, so stages 0, 1 and 2 show the first, second and third pattern.
  // Without the added file, stage 2 would already draw its pattern.
  startOn(course.stages(), 2);
  frames(1);
  CourseSection& upper = *parts().layout->sections.at(0);
  EXPECT_EQ(upper.patternCount(), 3);
  // shownPattern is an index among the section object's children, not a pattern number, so pattern
  // 2 has to go through patternChild() before the two can be compared.
  EXPECT_EQ(upper.shownPattern, upper.patternChild(2));
  cf::SceneObject* row = upper.brickRow();
  ASSERT_NE(row, nullptr);
  ASSERT_TRUE(row->activeInHierarchy());
  // Two bricks and the camera trigger; the hidden one shows "???" until a ball reaches it.
  ASSERT_EQ(row->childCount(), 3);
  EXPECT_TRUE(row->child(0)->getComponent<Brick>()->isRandom);
  EXPECT_EQ(row->child(1)->getComponent<Brick>()->multiplier, 4);
  EXPECT_EQ(count("stage_layout"), 1);
}

TEST_F(Course, TheStageTableDecidesSectionsAndGoalHeight) {
  CourseCopy course("table");
  course.write("stages.json", R"({
    "sections": ["upper", "lower"], "sectionCounts": [2, 1], "drawnSectionCounts": [1, 2],
    "drawLeavesOut": 1, "goalHeights": {"fewestSections": 1, "heights": [-25, -65]},
    "sectionPitch": 40, "brickRowY": -4, "fixedParts": ["Left Rail", "Right Rail"]})");
  // sectionCounts is read by stage number: stage 0 has 2 sections. Heights start at
  // fewestSections, so the goal takes heights[2 - 1] = -65. Stage 1, started below, has 1 section
  // and takes heights[1 - 1] = -25.
  startOn(course.stages(), 0);
  frames(1);
  ASSERT_EQ(parts().layout->sections.size(), 2u);
  EXPECT_TRUE(parts().layout->sections[1]->object().activeSelf());
  EXPECT_FLOAT_EQ(parts().layout->goal->object().position().y, -65.0f);
  startOn(course.stages(), 1);
  frames(1);
  // The section a stage doesn't use stays in the layout's list and is only switched off.
  EXPECT_FALSE(parts().layout->sections[1]->object().activeSelf());
  EXPECT_FLOAT_EQ(parts().layout->goal->object().position().y, -25.0f);
}

TEST_F(Course, PastItsPatternsASectionDrawsAndNeverRepeatsOne) {
  CourseCopy course("drawn");
  course.write("upper/03-new.json", kNewPattern);
  startOn(course.stages(), 7);
  for (int attempt = 0; attempt < 6; ++attempt) {
    retry();
    seconds(2.5);  // a retry is taken once the last one has run its course
  }
  // The upper section's pattern at every layout, from the trace: three patterns, the last
  // left out of the draw, so the first two take turns.
  std::vector<int> shown;
  for (const std::string& line : events("stage_layout")) {
    // The search text is 12 characters long, so at + 12 is the first digit after the bracket. stoi
    // stops at the first character that is no digit, which leaves the first entry of the list: the
    // upper section's.
    std::size_t at = line.find("\"patterns\":[");
    ASSERT_NE(at, std::string::npos) << line;
    shown.push_back(std::stoi(line.substr(at + 12)));
  }
  // Guards the loop below against passing on an empty or very short list, where hardly any
  // neighbours would be compared.
  ASSERT_GE(shown.size(), 4u);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    EXPECT_LT(shown[i], parts().layout->sections.at(0)->patternChild(2)) << "layout " << i;
    if (i > 0) {
      EXPECT_NE(shown[i], shown[i - 1]) << "layout " << i;
    }
  }
}

// Once the sections run out of patterns they draw them, the colour lesson switches itself off
// (the first stage's pattern may come back) and plain bricks of two-brick rows draw their
// values: all from the stage number the course's pattern count gives, not a number in code.
TEST_F(Course, TheStageFromWhichPatternsAreDrawnFollowsThePatternCount) {
  struct Case {
    bool morePatterns;  // a third pattern in each section, so drawing starts one stage later
    int stage;
    bool drawn;
  };
  // Each pattern count is tried on both sides of its threshold: with 2 patterns stage 1 is fixed
  // and stage 2 draws, with 3 patterns stage 2 is fixed and stage 3 draws. Stage 2 gives both
  // answers, so a fixed number in code would fail one of the cases.
  const Case cases[] = {{false, 1, false}, {false, 2, true}, {true, 2, false}, {true, 3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("stage " + std::to_string(c.stage) + (c.morePatterns ? ", 3 patterns" : ""));
    CourseCopy course("drawn-from");
    std::ifstream wideFile(kSmallCourse / "upper/01-wide.json");
    std::string wide((std::istreambuf_iterator<char>(wideFile)), std::istreambuf_iterator<char>());
    // Goes in right after the opening brace; its trailing comma joins it to the fields already
    // there, so the file stays valid JSON.
    wide.insert(wide.find('{') + 1, R"("colourLesson": "first",)");
    course.write("upper/01-wide.json", wide);
    if (c.morePatterns) {
      // Both sections get the third pattern, so their counts stay equal and the expected stage
      // doesn't depend on which section is counted.
      course.write("upper/03-new.json", kNewPattern);
      course.write("lower/03-new.json", kNewPattern);
    }
    startOn(course.stages(), c.stage);
    frames(1);
    EXPECT_EQ(run().firstDrawnStage(), c.morePatterns ? 3 : 2);
    // Show the lesson's pattern, then the two-brick one, whatever the layout chose.
    CourseSection& section = *parts().layout->sections.at(0);
    cf::SceneObject& upper = section.object();
    // With the patterns switched off first, switching one on below is a real change even when the
    // layout had already chosen it.
    for (int i = 0; i < section.patternCount(); ++i)
      upper.child(section.patternChild(i))->setActive(false);
    cf::SceneObject& lessonPattern = *upper.child(section.patternChild(0));
    lessonPattern.setActive(true);
    frames(1);
    cf::SceneObject* lesson = nullptr;
    for (int i = 0; i < lessonPattern.childCount(); ++i) {
      // Found by its component among the pattern's direct children, so the test needs no object
      // name.
      if (lessonPattern.child(i)->getComponent<TutorialCaller>()) lesson = lessonPattern.child(i);
    }
    ASSERT_NE(lesson, nullptr);
    // activeSelf is the lesson's own switch; it tells whether the lesson turned itself off, apart
    // from the state of its parents.
    EXPECT_EQ(lesson->activeSelf(), !c.drawn);
    lessonPattern.setActive(false);
    cf::SceneObject& split = *upper.child(section.patternChild(1));
    Brick& brick = *CourseSection::firstBrick(*CourseSection::rowOf(split))->getComponent<Brick>();
    std::set<int> values;
    // The value is set back to 4 before each round, so another value can only come from switching
    // the pattern on. Without a draw the set stays {4}. Thirty rounds leave little chance that a
    // draw gives one value throughout. No frame runs in between: the draw has to happen inside
    // setActive(true).
    for (int round = 0; round < 30; ++round) {
      brick.multiplier = 4;
      split.setActive(true);
      values.insert(brick.multiplier);
      split.setActive(false);
    }
    EXPECT_EQ(values.size() > 1, c.drawn);
  }
}

// The text replaces the whole file. The path serves twice: as the place to write to and as text
// the error message must contain.
struct BadFile {
  const char* file;
  const char* text;
  const char* named;  // what the message must name: the pattern and the field
};

TEST(CourseData, AMalformedFileFailsTheLoadNamingFilePatternAndField) {
  // Each text has one fault and is otherwise meant to load, so the message can be pinned to a
  // field. The chute case has its bottom at -12, above its top at -15. The cut-off JSON names only
  // the pattern, as no field can be blamed. In the stage table, 3 sections are asked for where the
  // course has 2.
  const BadFile cases[] = {
      {"upper/01-wide.json", R"({"bricks": [{"x": 0, "width": 3, "colour": 2, "value": 3}]})",
       "pattern '01-wide': field 'bricks[0].colour'"},
      {"upper/01-wide.json", R"({"bricks": [{"x": 0, "colour": 0, "value": 3}]})",
       "pattern '01-wide': field 'bricks[0].width': missing"},
      {"upper/01-wide.json", R"({"bricks": [{"x": 0, "width": 3, "colour": 0, "value": 1}]})",
       "field 'bricks[0].value'"},
      {"upper/01-wide.json", R"({"bricks": [{"x": 0, "width": 3, "colour": 0, "value": "?"}]})",
       "field 'bricks[0].value'"},
      {"upper/02-split.json", R"({"bricks": [], "pegs": []})",
       "pattern '02-split': field 'bricks'"},
      {"upper/02-split.json",
       R"({"bricks": [{"x": 0, "width": 3, "colour": 0, "value": 2}], "peggs": []})",
       "field 'peggs': unknown field"},
      {"lower/01-split.json",
       R"({"bricks": [{"x": 0, "width": 3, "colour": 0, "value": 2}], "pegs": [{"x": 30, "y": 0}]})",
       "pattern '01-split': field 'pegs[0]'"},
      {"lower/01-split.json",
       R"({"bricks": [{"x": 0, "width": 3, "colour": 0, "value": 2}], "relayCups": [{}]})",
       "field 'relayCups[0].x': missing"},
      {"lower/02-deflector.json",
       R"({"bricks": [{"x": 0, "width": 3, "colour": 0, "value": 2}], "chutes": [{"x": 1, "top": -15, "bottom": -12}]})",
       "field 'chutes[0].bottom'"},
      {"lower/02-deflector.json", R"({"bricks": [)", "pattern '02-deflector'"},
      {"stages.json",
       R"({"sections": ["upper", "lower"], "sectionCounts": [1, 3], "drawnSectionCounts": [1, 2],
           "drawLeavesOut": 1, "goalHeights": {"fewestSections": 1, "heights": [-25, -65]},
           "sectionPitch": 40, "brickRowY": -4, "fixedParts": []})",
       "field 'sectionCounts[1]'"},
  };
  for (const BadFile& c : cases) {
    CourseCopy course("bad");
    course.write(c.file, c.text);
    try {
      loadCourse(course.stages());
      // Reached only when the load accepted the bad file. An exception of another type isn't
      // caught here and fails the test as well.
      ADD_FAILURE() << c.file << " loaded: " << c.text;
    } catch (const cf::DataError& e) {
      std::string message = e.what();
      EXPECT_NE(message.find(c.file), std::string::npos) << message;
      EXPECT_NE(message.find(c.named), std::string::npos) << message;
    }
  }
}

TEST(CourseData, APatternEntryThatIsNoFileFailsTheLoadNamingIt) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    const char* problem;
  };
  // A link's relative target is resolved from the link's own folder, so a link to its own file
  // name loops. The pipe and /dev/zero need the loader to check the file type before it reads:
  // opening a pipe with no writer blocks, and /dev/zero never ends, so the test would hang instead
  // of failing.
  const Case cases[] = {
      {"a link loop", [](const fs::path& at) { fs::create_symlink(at.filename(), at); },
       "cannot be read (Too many levels of symbolic links)"},
      {"a dangling link", [](const fs::path& at) { fs::create_symlink("gone.json", at); },
       "cannot be read (No such file or directory)"},
      {"a pipe", [](const fs::path& at) { ::mkfifo(at.c_str(), 0600); },
       "not a regular file (a pipe)"},
      {"a link to /dev/zero", [](const fs::path& at) { fs::create_symlink("/dev/zero", at); },
       "not a regular file (a character device)"},
  };
  for (const Case& c : cases) {
    CourseCopy course("entry");
    // Placed in a section's folder with a .json name, so the loader takes it for a pattern and has
    // to report it, not pass over it.
    fs::path entry = course.stages().parent_path() / "upper" / "03-odd.json";
    c.make(entry);
    try {
      loadCourse(course.stages());
      ADD_FAILURE() << c.what << " loaded";
    } catch (const cf::DataError& e) {
      EXPECT_NE(std::string(e.what()).find(entry.string() + ": " + c.problem), std::string::npos)
          << c.what << ": " << e.what();
    }
  }
}

TEST(CourseData, AFolderNamedLikeAPatternIsNoPattern) {
  CourseCopy course("folder");
  fs::create_directory(course.stages().parent_path() / "upper" / "03-folder.json");
  CourseData data = loadCourse(course.stages());
  // The two patterns the small course came with: the folder is neither counted nor an error.
  EXPECT_EQ(data.sections.at(0).patterns.size(), 2u);
}

// Every number of the stage table has its range; one outside it fails the load with the file,
// the field, the value and the range. A pitch of 0 or 1 stacked the sections into each other
// and the first stage never ended.
TEST(CourseData, AStageTableNumberOutsideItsRangeIsRefusedWithValueAndRange) {
  const std::string table = R"({"sections": ["upper", "lower"], "sectionCounts": [2, 1],
      "drawnSectionCounts": [1, 2], "drawLeavesOut": 1,
      "goalHeights": {"fewestSections": 1, "heights": [-25, -65]},
      "sectionPitch": 40, "brickRowY": -4, "fixedParts": ["Left Rail", "Right Rail"]})";
  struct Case {
    // Must occur in the table above exactly as written, spaces included; the first match is
    // replaced.
    const char* was;
    const char* becomes;
    const char* message;  // after "stages.json: field '"
  };
  // Some limits are fixed, others follow from the course. drawLeavesOut stops at 1 because a
  // section has 2 patterns and one must remain to draw. The goal's range moves with the section
  // count: -60 to -20 for one, -100 to -60 for two. In the last case a single height starting at 1
  // section covers only 1, so the count of 2 is what gets refused.
  const Case cases[] = {
      {R"("sectionPitch": 40)", R"("sectionPitch": 0)", "sectionPitch': 0 is outside 40 to 120"},
      {R"("sectionPitch": 40)", R"("sectionPitch": 1)", "sectionPitch': 1 is outside 40 to 120"},
      {R"("sectionPitch": 40)", R"("sectionPitch": 120.5)",
       "sectionPitch': 120.5 is outside 40 to 120"},
      {R"("brickRowY": -4)", R"("brickRowY": 20.5)", "brickRowY': 20.5 is outside -20 to 20"},
      {R"("drawLeavesOut": 1)", R"("drawLeavesOut": -1)", "drawLeavesOut': -1 is outside 0 to"},
      {R"("drawLeavesOut": 1)", R"("drawLeavesOut": 2)",
       "drawLeavesOut': 2 is outside 0 to 1: a section of the course has 2 patterns"},
      {R"("fewestSections": 1)", R"("fewestSections": 0)",
       "goalHeights.fewestSections': 0 is outside 1 to 2"},
      {R"("fewestSections": 1)", R"("fewestSections": 3)",
       "goalHeights.fewestSections': 3 is outside 1 to 2"},
      {"[-25, -65]", "[-15, -65]",
       "goalHeights.heights[0]': -15 is outside -60 to -20: the goal of 1 section"},
      {"[-25, -65]", "[-25, -101]",
       "goalHeights.heights[1]': -101 is outside -100 to -60: the goal of 2 sections"},
      {R"("sectionCounts": [2, 1])", R"("sectionCounts": [2, 3])",
       "sectionCounts[1]': 3 is outside 1 to 2: the course has 2 sections"},
      {R"("sectionCounts": [2, 1])", R"("sectionCounts": [0, 1])",
       "sectionCounts[0]': 0 is outside 1 to 2"},
      {R"("drawnSectionCounts": [1, 2])", R"("drawnSectionCounts": [1, 3])",
       "drawnSectionCounts[1]': 3 is outside 1 to 2"},
      {R"("heights": [-25, -65])", R"("heights": [-25])",
       "sectionCounts[0]': 2 is outside 1 to 1: the goal heights are for that many sections"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.becomes);
    std::string bad = table;
    std::size_t at = bad.find(c.was);
    // Stops the test if the table was edited and a case no longer matches; otherwise the unchanged
    // table would load and the failure would point at the loader.
    ASSERT_NE(at, std::string::npos);
    bad.replace(at, std::string(c.was).size(), c.becomes);
    CourseCopy course("range");
    course.write("stages.json", bad);
    try {
      loadCourse(course.stages());
      ADD_FAILURE() << "loaded";
    } catch (const cf::DataError& e) {
      std::string message = e.what();
      // The path, the field and the text after it must stand together in the message. A case's
      // text may end early, as "0 to" does, and leaves the rest of the message open.
      EXPECT_NE(message.find(course.stages().string() + ": field '" + c.message), std::string::npos)
          << message;
    }
  }
  CourseCopy course("range");
  // Shows that the refusals above come from the one replaced piece and not from another fault in
  // the shared table.
  course.write("stages.json", table);
  EXPECT_NO_THROW(loadCourse(course.stages())) << "the table itself is sound";
}

// A part name in the stage table that the scene has no template for is the table's fault.
TEST(CourseData, AnUnknownFixedPartIsBlamedOnTheStageTable) {
  CourseCopy course("fixed-part");
  std::ifstream in(course.stages());
  std::string table((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t at = table.find("\"Right Rail\"");
  ASSERT_NE(at, std::string::npos);
  // 12 is the length of the name with its two quotes; the misspelt name replaces just that and
  // leaves the JSON intact.
  table.replace(at, 12, "\"Right Rial\"");
  course.write("stages.json", table);
  cf::DataValue scene = cf::loadDataFile(kScene);
  // Stands outside the try: the load knows nothing of the scene's templates, so the wrong name has
  // to pass here and be caught only when course and scene are joined.
  CourseData data = loadCourse(course.stages());
  try {
    addCourseToScene(scene, data, "game.json");
    ADD_FAILURE() << "a part with no template was added";
  } catch (const cf::DataError& e) {
    // The whole message is compared. It opens with the stage table's path, though addCourseToScene
    // is given only the loaded data and the scene's name, so the data must carry that path along.
    EXPECT_EQ(std::string(e.what()), course.stages().string() +
                                         ": field 'fixedParts[1]': \"Right Rial\" is not a "
                                         "template of game.json");
  }
}

TEST(CourseData, TheSceneMustHoldTheTemplatesTheCourseUses) {
  cf::DataValue scene = cf::loadDataFile(kScene);
  for (auto& [key, value] : scene.asObject()) {
    // Empties the templates in the loaded value only; the scene file is untouched. The key stays,
    // so what is tested is a missing template and not a missing "templates" field.
    if (key == "templates") value = cf::DataValue::object({});
  }
  CourseData course = loadCourse(kSmallCourse / "stages.json");
  try {
    addCourseToScene(scene, course, "game.json");
    ADD_FAILURE() << "the course was added without its templates";
  } catch (const cf::DataError& e) {
    // Only the end of the message is checked, as which template is missed first depends on the
    // order in which the course asks for them.
    EXPECT_NE(std::string(e.what()).find("is not a template of game.json"), std::string::npos)
        << e.what();
  }
}

}  // namespace
}  // namespace cupfall::testing
