#include "stage/course_data.h"
#include "model/game_layers.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <sstream>

#include "course/moving_obstacle.h"

namespace cupfall {

namespace {

using cf::DataError;
using cf::DataValue;

// ---------------------------------------------------------------- reading

// The most bytes read of a stage table and of one pattern file: a few kilobytes each today.
constexpr std::size_t kMostStageTableBytes = 1u << 20;
constexpr std::size_t kMostPatternBytes = 1u << 20;

/// Where a value is read from, for messages: "file: pattern 'p': field 'f': what".
struct Where {
  // An empty pattern or field is left out of the message, as for the stage table, which belongs to
  // no pattern.
  std::string file;
  std::string pattern;
  std::string field;

  // Throws in every case, which lets the readers go on after a check as if it had held.
  [[noreturn]] void fail(const std::string& what) const {
    std::string at = file;
    if (!pattern.empty()) at += ": pattern '" + pattern + "'";
    if (!field.empty()) at += ": field '" + field + "'";
    throw DataError(at + ": " + what);
  }
  // Returns a copy one step deeper and leaves this place as it is. The text is joined without a
  // separator, so the caller brings the dot: at(".x") on "bricks[2]" gives "bricks[2].x".
  Where at(const std::string& f) const {
    Where w = *this;
    w.field = field.empty() ? f : field + f;
    return w;
  }
  // The index counts from 0 as in the data, while the built objects count from 1: a message about
  // "bricks[0]" is about the object "Brick 1".
  Where item(const std::string& list, std::size_t i) const {
    return at((field.empty() ? "" : ".") + list + "[" + std::to_string(i) + "]");
  }
};

// The dot is added just when there is something before it: "bricks" at the top of a file, ".width"
// inside "bricks[2]".
std::string field(const Where& w, const std::string& key) {
  return w.field.empty() ? key : "." + key;
}

// For required keys; optional ones are looked up with find() by the readers themselves. The
// reference points into `object`, so it is good for as long as that value is.
const DataValue& member(const DataValue& object, const std::string& key, const Where& w) {
  const DataValue* v = object.find(key);
  if (!v) w.at(field(w, key)).fail("missing");
  return *v;
}

float number(const DataValue& v, const Where& w) {
  // NaN has to be stopped here: numberIn would let it pass, because both of its comparisons are
  // false for NaN.
  if (!v.isNumber() || !std::isfinite(v.asNumber()))
    w.fail("expected a number, got " + v.kindName());
  return static_cast<float>(v.asNumber());
}

int whole(const DataValue& v, const Where& w) {
  float f = number(v, w);
  // Takes 3 and 3.0 but not 2.5. The limit of one million keeps the value where a float still
  // holds whole numbers exactly, and far from overflowing the int.
  if (f != std::floor(f) || std::fabs(f) > 1e6f) w.fail("expected a whole number");
  return static_cast<int>(f);
}

// Both ends are allowed values.
float numberIn(const DataValue& v, float low, float high, const Where& w) {
  float f = number(v, w);
  if (f < low || f > high) {
    w.fail("expected a number from " + std::to_string(low) + " to " + std::to_string(high));
  }
  return f;
}

cf::Vec2 point(const DataValue& v, const Where& w) {
  if (!v.isArray() || v.asArray().size() != 2) w.fail("expected [x, y]");
  return {number(v.asArray()[0], w), number(v.asArray()[1], w)};
}

// Returns a reference into `v`, not a copy, so `v` must outlive the loop that uses it.
const DataValue::Array& list(const DataValue& v, const Where& w) {
  if (!v.isArray()) w.fail("expected a list, got " + v.kindName());
  return v.asArray();
}

/// Rejects keys a reader does not know, so a misspelt field is not silently ignored.
void onlyKeys(const DataValue& v, const std::set<std::string>& known, const Where& w) {
  // Most readers call this before they look anything up, so the check for an object also guards
  // their later member() calls.
  if (!v.isObject()) w.fail("expected an object {...}, got " + v.kindName());
  for (const auto& [key, value] : v.asObject()) {
    // A "comment" key is let through on each object checked here, so the data can carry notes.
    if (key != "comment" && !known.count(key)) w.at(field(w, key)).fail("unknown field");
  }
}

// Sideways, the course runs between its rails; nothing of a pattern sits beyond this.
constexpr float kCourseHalfWidth = 7.0f;
// Within a section the elements sit between the section's top and bottom.
constexpr float kSectionHalfHeight = 20.0f;

// Reads one brick of a row. The colour picks the material and whether the cones stand at the
// start, and the value is either a number for the label or "hidden".
CourseBrick readBrick(const DataValue& v, const Where& w) {
  onlyKeys(v, {"x", "width", "colour", "value"}, w);
  CourseBrick b;
  b.x = numberIn(member(v, "x", w), -kCourseHalfWidth, kCourseHalfWidth, w.at(".x"));
  b.width = numberIn(member(v, "width", w), 0.5f, 2 * kCourseHalfWidth, w.at(".width"));
  b.colour = whole(member(v, "colour", w), w.at(".colour"));
  // The builder has two brick materials, one for each of these colours.
  if (b.colour != 0 && b.colour != 1) w.at(".colour").fail("expected 0 or 1");
  const DataValue& value = member(v, "value", w);
  if (value.isText()) {
    if (value.asText() != "hidden") w.at(".value").fail("expected 2 to 9 or \"hidden\"");
    b.hidden = true;
    b.value = 0;
  } else {
    b.value = whole(value, w.at(".value"));
    // A brick spawns its new balls at eight offsets, so nine is the largest value.
    if (b.value < 2 || b.value > 9) w.at(".value").fail("expected 2 to 9 or \"hidden\"");
  }
  return b;
}

// Reads an [x, y] pair in the section's own coordinates, with the middle at 0, 0. A point exactly
// on the edge, such as [7, 20], is accepted.
cf::Vec2 readPoint(const DataValue& v, const Where& w) {
  cf::Vec2 p = point(v, w);
  if (std::fabs(p.x) > kCourseHalfWidth || std::fabs(p.y) > kSectionHalfHeight) {
    w.fail("lies outside the section");
  }
  return p;
}

// The two key names come from the caller, so the same reader can serve ramps whose ends are called
// differently, and messages use the names found in the data.
CourseRamp readRamp(const DataValue& v, const char* a, const char* b, const Where& w) {
  onlyKeys(v, {a, b}, w);
  CourseRamp r{readPoint(member(v, a, w), w.at(std::string(".") + a)),
               readPoint(member(v, b, w), w.at(std::string(".") + b))};
  // Two equal ends would give a ramp without length or direction, and the builder takes its angle
  // from the difference of the two.
  if (r.from.x == r.to.x && r.from.y == r.to.y) w.fail("both ends are the same point");
  return r;
}

CourseChute readChute(const DataValue& v, const Where& w) {
  onlyKeys(v, {"x", "top", "bottom"}, w);
  CourseChute c;
  c.x = numberIn(member(v, "x", w), -kCourseHalfWidth, kCourseHalfWidth, w.at(".x"));
  c.top = numberIn(member(v, "top", w), -kSectionHalfHeight, kSectionHalfHeight, w.at(".top"));
  c.bottom =
      numberIn(member(v, "bottom", w), -kSectionHalfHeight, kSectionHalfHeight, w.at(".bottom"));
  // Equality is refused too, because the builder uses top minus bottom as the chute's vertical
  // scale, which must stay above zero.
  if (c.bottom >= c.top) w.at(".bottom").fail("must lie below the top");
  return c;
}

// The rails' inner faces: what moves across the course stays inside them.
constexpr float kRailInnerFace = 6.5f;
// A count wall needs at least one ball and at most every ball of the pool.
constexpr int kMostWallBalls = 4000;

CourseCountWall readCountWall(const DataValue& v, const Where& w) {
  onlyKeys(v, {"y", "target"}, w);
  CourseCountWall c;
  c.y = numberIn(member(v, "y", w), -kSectionHalfHeight, kSectionHalfHeight, w.at(".y"));
  const DataValue& target = member(v, "target", w);
  // Returns with the target untouched; the builder treats a target above zero as a fixed one.
  if (target.isText() && target.asText() == "drawn") return c;
  // Anything else that is not a number becomes 0 and so fails the range check below, which gives
  // one message naming both accepted forms.
  c.target = target.isNumber() ? whole(target, w.at(".target")) : 0;
  if (c.target < 1 || c.target > kMostWallBalls) {
    w.at(".target").fail("expected a number of balls from 1 to " + std::to_string(kMostWallBalls) +
                         " or \"drawn\"");
  }
  return c;
}

CourseObstacle readObstacle(const DataValue& v, const Where& w) {
  CourseObstacle o;
  // The movement is read ahead of the check for unknown keys because it decides which keys are
  // allowed.
  const DataValue& movement = member(v, "movement", w);
  // A value that is not text turns into an empty string and falls into the same error as an
  // unknown movement.
  o.movement = movement.isText() ? movement.asText() : "";
  if (o.movement != "swing" && o.movement != "turn" && o.movement != "slide" &&
      o.movement != "steps") {
    w.at(".movement").fail("expected \"swing\", \"turn\", \"slide\" or \"steps\"");
  }
  bool steps = o.movement == "steps";
  std::set<std::string> keys = {"movement", "x", "y", "width", "towards", "tilt"};
  // Steps keep their own pace: a move of 0.5 s every 2 s.
  if (!steps) keys.insert({"seconds", "ease"});
  // For steps, a "seconds" or "ease" is therefore refused as an unknown field instead of being
  // read and having no effect.
  onlyKeys(v, keys, w);
  // The widest bar is 13, the full space between the rails. Its half is 6.5, so the reach that the
  // builder computes from it does not go below zero.
  o.width = numberIn(member(v, "width", w), 0.5f, 2 * kRailInnerFace, w.at(".width"));
  o.x = numberIn(member(v, "x", w), -kCourseHalfWidth, kCourseHalfWidth, w.at(".x"));
  o.y = numberIn(member(v, "y", w), -kSectionHalfHeight, kSectionHalfHeight, w.at(".y"));
  const DataValue& towards = member(v, "towards", w);
  std::string side = towards.isText() ? towards.asText() : "";
  if (side != "right" && side != "left") w.at(".towards").fail("expected \"right\" or \"left\"");
  o.towardsRight = side == "right";
  // A tilted bar sheds the balls that stop it.
  if (const DataValue* tilt = v.find("tilt")) o.tilt = numberIn(*tilt, -80, 80, w.at(".tilt"));
  if (const DataValue* seconds = v.find("seconds"))
    o.seconds = numberIn(*seconds, 0.05f, 60, w.at(".seconds"));
  // The ease is optional; without it the obstacle keeps the default of its type.
  if (const DataValue* ease = v.find("ease")) {
    o.ease = ease->isText() ? ease->asText() : "";
    // The curve is looked up just to prove that the name exists. What is kept is the name, which
    // goes into the scene data as text.
    cf::Ease curve;
    if (!cf::easeFromName(o.ease, curve)) w.at(".ease").fail("expected " + cf::easeNameList());
  }
  float half = o.width / 2;
  // A turning bar sweeps a circle whose radius is half its width, so it needs that room in all
  // directions. With a width of 4 at x = 4 it reaches 6 and passes; at x = 5 it reaches 7 and is
  // refused.
  if (o.movement == "turn") {
    if (std::fabs(o.x) + half > kRailInnerFace || std::fabs(o.y) + half > kSectionHalfHeight)
      w.fail("a turning bar must keep clear of the rails and the section's ends");
  } else if (std::fabs(o.x) > kRailInnerFace - half) {
    // A bar of width 4 may have its centre at most 4.5 from the centre line, as 4.5 + 2 is the
    // rail face at 6.5.
    w.at(".x").fail("the bar must start inside the rails");
  } else if (steps && (o.towardsRight ? o.x > 0 : o.x < 0)) {
    // Two steps carry the bar across half the course.
    w.at(".x").fail("two steps from here would leave the course; start on the other half");
  }
  return o;
}

// The position is the zone's middle. The separate ranges for position and size are not enough, so
// the outer edges are checked as well.
CourseWindZone readWindZone(const DataValue& v, const Where& w) {
  onlyKeys(v, {"x", "y", "width", "height"}, w);
  CourseWindZone z;
  z.x = numberIn(member(v, "x", w), -kCourseHalfWidth, kCourseHalfWidth, w.at(".x"));
  z.y = numberIn(member(v, "y", w), -kSectionHalfHeight, kSectionHalfHeight, w.at(".y"));
  z.width = numberIn(member(v, "width", w), 0.5f, 2 * kCourseHalfWidth, w.at(".width"));
  z.height = numberIn(member(v, "height", w), 0.5f, 2 * kSectionHalfHeight, w.at(".height"));
  // For example, x = 5 with a width of 4 reaches exactly 7 and is accepted; a width of 5 reaches
  // 7.5 and is not.
  if (std::fabs(z.x) + z.width / 2 > kCourseHalfWidth ||
      std::fabs(z.y) + z.height / 2 > kSectionHalfHeight) {
    w.fail("the wind zone reaches outside the section");
  }
  return z;
}

// A relay cup is dragged at most this far from the centre line, and its walls stay inside the
// rails there; its bucket reaches this far below and above its origin.
constexpr float kRelayCupReach = 3.2f;
// These two are unequal because the cup's origin is not at the middle of its height, so the
// allowed range for y is not symmetric either.
constexpr float kRelayCupBelow = 1.5f;
constexpr float kRelayCupAbove = 4.0f;

CourseRelayCup readRelayCup(const DataValue& v, const Where& w) {
  onlyKeys(v, {"x", "y"}, w);
  CourseRelayCup c;
  c.x = numberIn(member(v, "x", w), -kRelayCupReach, kRelayCupReach, w.at(".x"));
  // The origin may lie from -18.5 to 16, which keeps the bucket within the section's -20 to 20.
  c.y = numberIn(member(v, "y", w), -kSectionHalfHeight + kRelayCupBelow,
                 kSectionHalfHeight - kRelayCupAbove, w.at(".y"));
  return c;
}

CoursePattern readPattern(const std::filesystem::path& path, const std::string& shownPath) {
  Where w{shownPath, path.stem().string(), ""};
  DataValue doc;
  try {
    doc = cf::loadDataFile(path.string(), kMostPatternBytes);
  } catch (const DataError& e) {
    w.fail(e.what());
  }
  std::set<std::string> known = {"bricks",    "pegs",        "deflectors", "funnels",
                                 "chutes",    "countWalls",  "obstacles",  "windZones",
                                 "relayCups", "colourLesson"};
  onlyKeys(doc, known, w);
  CoursePattern p;
  p.file = shownPath;
  p.name = w.pattern;
  const auto& bricks = list(member(doc, "bricks", w), w.at("bricks"));
  if (bricks.empty()) w.at("bricks").fail("a brick row needs at least one brick");
  for (std::size_t i = 0; i < bricks.size(); ++i)
    p.bricks.push_back(readBrick(bricks[i], w.item("bricks", i)));
  auto each = [&](const char* key, auto read) {
    const DataValue* v = doc.find(key);
    if (!v) return;
    const auto& items = list(*v, w.at(key));
    for (std::size_t i = 0; i < items.size(); ++i)
      read(items[i], w.item(key, i));
  };
  each("pegs", [&](const DataValue& v, const Where& at) {
    onlyKeys(v, {"x", "y"}, at);
    p.pegs.push_back(readPoint(DataValue::array({member(v, "x", at), member(v, "y", at)}), at));
  });
  each("deflectors", [&](const DataValue& v, const Where& at) {
    p.deflectors.push_back(readRamp(v, "from", "to", at));
  });
  // A funnel side runs from the rail (outer) to the opening (inner), through an optional bend:
  // a gentler slope by the rail leaves no narrow corner there for a ball to wedge in.
  each("funnels", [&](const DataValue& v, const Where& at) {
    onlyKeys(v, {"outer", "bend", "inner"}, at);
    cf::Vec2 outer = readPoint(member(v, "outer", at), at.at(".outer"));
    cf::Vec2 inner = readPoint(member(v, "inner", at), at.at(".inner"));
    if (const DataValue* bend = v.find("bend")) {
      cf::Vec2 b = readPoint(*bend, at.at(".bend"));
      p.funnels.push_back({outer, b});
      p.funnels.push_back({b, inner});
    } else {
      p.funnels.push_back({outer, inner});
    }
    if (outer.x == inner.x && outer.y == inner.y) at.fail("both ends are the same point");
  });
  each("chutes",
       [&](const DataValue& v, const Where& at) { p.chutes.push_back(readChute(v, at)); });
  each("countWalls",
       [&](const DataValue& v, const Where& at) { p.countWalls.push_back(readCountWall(v, at)); });
  each("obstacles",
       [&](const DataValue& v, const Where& at) { p.obstacles.push_back(readObstacle(v, at)); });
  each("windZones",
       [&](const DataValue& v, const Where& at) { p.windZones.push_back(readWindZone(v, at)); });
  each("relayCups",
       [&](const DataValue& v, const Where& at) { p.relayCups.push_back(readRelayCup(v, at)); });
  if (const DataValue* lesson = doc.find("colourLesson")) {
    std::string s = lesson->isText() ? lesson->asText() : "";
    if (s != "first" && s != "second")
      w.at("colourLesson").fail("expected \"first\" or \"second\"");
    p.colourLesson = s == "first" ? 1 : 2;
  }
  return p;
}

// Each item is checked at a place of its own, so a bad third entry is reported as
// "sectionCounts[2]".
std::vector<int> wholeList(const DataValue& v, const Where& w) {
  std::vector<int> out;
  const auto& items = list(v, w);
  for (std::size_t i = 0; i < items.size(); ++i)
    out.push_back(whole(items[i], w.at("[" + std::to_string(i) + "]")));
  return out;
}

// The stage table's numbers, each within its range: a section pitch below a section's height
// stacks the sections into each other (at 0 the balls never leave the first one), a brick row
// outside its section stands in the next, a goal above the last section's bottom or more than
// a pitch below it is out of the course.
constexpr float kLeastPitch = 2 * kSectionHalfHeight;
constexpr float kMostPitch = 3 * kLeastPitch;

std::string shown(double v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

void within(double v, double low, double high, const Where& w, const std::string& why = "") {
  if (v >= low && v <= high) return;
  w.fail(shown(v) + " is outside " + shown(low) + " to " + shown(high) + why);
}

// Every section count the stages ask for needs a section and a goal height.
void checkSectionCount(int n, const StageTable& t, int sections, const Where& w) {
  within(n, 1, sections, w, ": the course has " + std::to_string(sections) + " sections");
  int goalMost = t.goalFewest + static_cast<int>(t.goalHeights.size()) - 1;
  within(n, t.goalFewest, goalMost, w, ": the goal heights are for that many sections");
}

StageTable readStageTable(const DataValue& doc, std::vector<std::string>& folders, const Where& w) {
  onlyKeys(doc,
           {"sections", "sectionCounts", "drawnSectionCounts", "drawLeavesOut", "goalHeights",
            "sectionPitch", "brickRowY", "fixedParts"},
           w);
  StageTable t;
  for (const DataValue& f : list(member(doc, "sections", w), w.at("sections"))) {
    if (!f.isText() || f.asText().empty() || f.asText().find("..") != std::string::npos) {
      w.at("sections").fail("expected folder names beside the stage table");
    }
    folders.push_back(f.asText());
  }
  if (folders.empty()) w.at("sections").fail("a course needs at least one section");
  const int sections = static_cast<int>(folders.size());
  t.sectionCounts = wholeList(member(doc, "sectionCounts", w), w.at("sectionCounts"));
  std::vector<int> drawn =
      wholeList(member(doc, "drawnSectionCounts", w), w.at("drawnSectionCounts"));
  if (drawn.size() != 2 || drawn[0] > drawn[1]) {
    w.at("drawnSectionCounts").fail("expected [fewest, most]");
  }
  t.drawnFewest = drawn[0];
  t.drawnMost = drawn[1];
  // Its range depends on the patterns; it is checked once they are read.
  t.drawLeavesOut = whole(member(doc, "drawLeavesOut", w), w.at("drawLeavesOut"));
  t.sectionPitch = number(member(doc, "sectionPitch", w), w.at("sectionPitch"));
  within(t.sectionPitch, kLeastPitch, kMostPitch, w.at("sectionPitch"));
  t.brickRowY = number(member(doc, "brickRowY", w), w.at("brickRowY"));
  within(t.brickRowY, -kSectionHalfHeight, kSectionHalfHeight, w.at("brickRowY"));
  const DataValue& goals = member(doc, "goalHeights", w);
  onlyKeys(goals, {"fewestSections", "heights"}, w.at("goalHeights"));
  t.goalFewest = whole(member(goals, "fewestSections", w), w.at("goalHeights.fewestSections"));
  within(t.goalFewest, 1, sections, w.at("goalHeights.fewestSections"));
  const auto& heights = list(member(goals, "heights", w), w.at("goalHeights.heights"));
  for (std::size_t i = 0; i < heights.size(); ++i) {
    Where at = w.at("goalHeights.heights[" + std::to_string(i) + "]");
    float h = number(heights[i], at);
    // The goal for n sections sits below the bottom of the n-th, within one pitch.
    float n = static_cast<float>(t.goalFewest + static_cast<int>(i));
    float bottom = -t.sectionPitch * (n - 1) - kSectionHalfHeight;
    within(h, bottom - t.sectionPitch, bottom, at,
           ": the goal of " + shown(n) + (n == 1 ? " section" : " sections") +
               " sits within a pitch below its bottom");
    t.goalHeights.push_back(h);
  }
  const auto& parts = list(member(doc, "fixedParts", w), w.at("fixedParts"));
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (!parts[i].isText() || parts[i].asText().empty())
      w.at("fixedParts[" + std::to_string(i) + "]").fail("expected a template name");
    t.fixedParts.push_back(parts[i].asText());
  }
  for (std::size_t i = 0; i < t.sectionCounts.size(); ++i)
    checkSectionCount(t.sectionCounts[i], t, sections,
                      w.at("sectionCounts[" + std::to_string(i) + "]"));
  checkSectionCount(t.drawnFewest, t, sections, w.at("drawnSectionCounts[0]"));
  checkSectionCount(t.drawnMost, t, sections, w.at("drawnSectionCounts[1]"));
  return t;
}

/// The pattern files of a section folder, sorted. Every ".json" entry but a folder counts, so
/// that a link that leads nowhere or a pipe is refused by its read instead of skipped.
std::vector<std::filesystem::path> patternFiles(const std::filesystem::path& dir, const Where& w) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  std::filesystem::directory_iterator entries(dir, ec);
  for (; !ec && entries != std::filesystem::directory_iterator(); entries.increment(ec)) {
    const std::filesystem::path& file = entries->path();
    std::error_code notADirectory;
    if (file.extension() == ".json" && !entries->is_directory(notADirectory)) files.push_back(file);
  }
  if (ec)
    w.at("sections").fail("cannot read the folder " + dir.string() + " (" + ec.message() + ")");
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

// Gives the smallest number of patterns in a section: 5, 3 and 4 give 3. Without sections the
// result is 0.
int CourseData::fewestPatterns() const {
  int fewest = 0;
  for (const SectionData& s : sections) {
    int n = static_cast<int>(s.patterns.size());
    // Here 0 stands for "nothing seen yet", which works because loadCourse refuses a folder
    // without patterns.
    if (fewest == 0 || n < fewest) fewest = n;
  }
  return fewest;
}

CourseData loadCourse(const std::filesystem::path& stagesFile) {
  CourseData course;
  course.file = stagesFile.string();
  Where w{course.file, "", ""};
  std::vector<std::string> folders;
  course.stages = readStageTable(cf::loadDataFile(course.file, kMostStageTableBytes), folders, w);
  for (const std::string& folder : folders) {
    std::filesystem::path dir = stagesFile.parent_path() / folder;
    std::vector<std::filesystem::path> files = patternFiles(dir, w);
    if (files.empty()) w.at("sections").fail("the folder " + dir.string() + " holds no pattern");
    SectionData section{folder, {}};
    for (const auto& f : files)
      section.patterns.push_back(readPattern(f, f.string()));
    course.sections.push_back(std::move(section));
  }
  // A section draws among all but its last drawLeavesOut patterns: at least one must be left.
  within(course.stages.drawLeavesOut, 0, course.fewestPatterns() - 1, w.at("drawLeavesOut"),
         ": a section of the course has " + std::to_string(course.fewestPatterns()) + " patterns");
  return course;
}

// ---------------------------------------------------------------- building the scene objects

namespace {

// Rounds to three decimals, so 1.23456 is written as 1.235. Each number the builder writes passes
// through here, so a difference below 0.0005 can be lost.
DataValue num(double d) {
  return DataValue::number(std::round(d * 1000.0) / 1000.0);
}
DataValue triple(double x, double y, double z) {
  return DataValue::array({num(x), num(y), num(z)});
}
DataValue text(const std::string& s) {
  return DataValue::text(s);
}

/// An object that uses template `use`, with more keys after it.
DataValue uses(const std::string& use, DataValue::Object more) {
  // The "use" key goes first and the others follow in the order given. Keys are not checked for
  // duplicates.
  DataValue::Object o{{"use", text(use)}};
  for (auto& kv : more)
    o.push_back(std::move(kv));
  return DataValue::object(std::move(o));
}

DataValue component(const std::string& type, DataValue::Object fields) {
  DataValue::Object o{{"type", text(type)}};
  for (auto& kv : fields)
    o.push_back(std::move(kv));
  return DataValue::object(std::move(o));
}

/// The scene's templates, read for the parts of an element the course does not change.
class Templates {
 public:
  // A scene without templates is no error yet; the first need() reports it by the name that was
  // asked for.
  Templates(const DataValue& scene, const std::string& file) : file_(file) {
    if (const DataValue* t = scene.find("templates"); t && t->isObject()) templates_ = t;
  }

  bool has(const std::string& name) const {
    const DataValue* t = templates_ ? templates_->find(name) : nullptr;
    return t && t->isObject();
  }
  /// Fails the load unless the scene has template `name`.
  const DataValue& need(const std::string& name) const {
    const DataValue* t = templates_ ? templates_->find(name) : nullptr;
    if (!t || !t->isObject()) {
      throw DataError(file_ + ": the course needs the template \"" + name + "\" in \"templates\"");
    }
    return *t;
  }
  /// Template `name`'s local scale (1, 1, 1 when it sets none).
  cf::Vec3 scale(const std::string& name) const { return vec(need(name), "scale", {1, 1, 1}); }
  cf::Vec3 position(const std::string& name) const { return vec(need(name), "position", {}); }
  /// The size of template `name`'s box collider (1, 1, 1 when it sets none).
  cf::Vec3 boxSize(const std::string& name) const {
    if (const DataValue* comps = need(name).find("components"); comps && comps->isArray()) {
      for (const DataValue& c : comps->asArray()) {
        const DataValue* type = c.isObject() ? c.find("type") : nullptr;
        if (type && type->isText() && type->asText() == "BoxCollider")
          return vec(c, "size", {1, 1, 1});
      }
    }
    return {1, 1, 1};
  }

 private:
  static cf::Vec3 vec(const DataValue& t, const char* key, cf::Vec3 fallback) {
    const DataValue* v = t.find(key);
    // A list of the wrong length counts as not set, and the fallback is used as a whole.
    if (!v || !v->isArray() || v->asArray().size() != 3) return fallback;
    const auto& a = v->asArray();
    auto at = [&](int i) {
      // Within a list of three, an item that is not a number reads as 0: [2, "a", 3] becomes 2, 0,
      // 3.
      return a[static_cast<std::size_t>(i)].isNumber()
                 ? static_cast<float>(a[static_cast<std::size_t>(i)].asNumber())
                 : 0.0f;
    };
    return {at(0), at(1), at(2)};
  }

  std::string file_;
  // Borrowed from the scene document, and null when the scene has no "templates" object.
  const DataValue* templates_ = nullptr;
};

// Sizes that follow a brick's width: the body sits a little inside its span, the cones
// further in.
constexpr float kBodyInset = 0.1f;
// Unlike the body's inset, which is taken off the width once, this one is taken off at both ends
// when the cones are spaced.
constexpr float kConeInset = 0.2f;
constexpr float kConePitch = 1.4f;
// A ramp reaches a little past its ends, so neighbouring ramps and walls leave no crack.
constexpr float kRampOverhang = 0.4f;

// Turns the course into scene data without touching the scene: each method returns a new value,
// and addCourseToScene decides where it goes. Objects are named by their position in their list,
// counted from 1, and the path passed down with the names lets components point at objects that
// are being made in the same step.
class CourseBuilder {
 public:
  CourseBuilder(const CourseData& course, const Templates& templates, std::string coursePath)
      : course_(course), t_(templates), coursePath_(std::move(coursePath)) {}

  // Builds one section with all its patterns below it. `index` counts from 0 and must be within
  // the course's sections, as it is used without a check.
  DataValue section(int index) const {
    const SectionData& s = course_.sections[static_cast<std::size_t>(index)];
    // addCourseToScene makes the same "Section N" names for its list of paths, so the two must be
    // changed together.
    std::string name = "Section " + std::to_string(index + 1);
    std::string path = coursePath_ + "/" + name;
    DataValue::Array children;
    for (const std::string& part : course_.stages.fixedParts) {
      // uses() writes a template's name without looking it up. Asking for it here makes an absent
      // template fail with a message that names it.
      t_.need(part);
      children.push_back(uses(part, {}));
    }
    for (std::size_t p = 0; p < s.patterns.size(); ++p)
      children.push_back(pattern(s.patterns[p], static_cast<int>(p), path));
    cf::Vec3 at = t_.position("Course Section");
    // Sections go downwards from 0: with a pitch of 40, index 2 stands at y = -80. The template's
    // own y is replaced, while its x and z are kept.
    at.y = -course_.stages.sectionPitch * static_cast<float>(index);
    return uses("Course Section",
                {{"name", text(name)},
                 {"position", triple(at.x, at.y, at.z)},
                 {"components",
                  DataValue::array({component(
                      "CourseSection", {{"drawLeavesOut", num(course_.stages.drawLeavesOut)}})})},
                 {"children", DataValue::array(std::move(children))}});
  }

 private:
  DataValue pattern(const CoursePattern& p, int index, const std::string& sectionPath) const {
    std::string name = "Pattern " + std::to_string(index + 1);
    // The row below is given no name of its own, so this path holds as long as the "Brick Row"
    // template names its object "Bricks".
    std::string rowPath = sectionPath + "/" + name + "/Bricks";
    DataValue::Array row;
    for (std::size_t i = 0; i < p.bricks.size(); ++i)
      row.push_back(brick(p.bricks[i], "Brick " + std::to_string(i + 1), rowPath));
    t_.need("Cam Trigger");
    row.push_back(uses("Cam Trigger", {}));  // the camera trigger, beside the bricks
    // The row is moved into the list of children, so all that belongs to it must have been added
    // before this line.
    DataValue::Array children{uses("Brick Row", {{"children", DataValue::array(std::move(row))}})};
    for (std::size_t i = 0; i < p.pegs.size(); ++i) {
      t_.need("Peg");
      children.push_back(uses("Peg", {{"name", text("Peg " + std::to_string(i + 1))},
                                      {"position", triple(p.pegs[i].x, p.pegs[i].y, 0)}}));
    }
    for (std::size_t i = 0; i < p.deflectors.size(); ++i) {
      children.push_back(ramp("Deflector " + std::to_string(i + 1), p.deflectors[i]));
    }
    // The course file gives the right side, and the left one is the same ramp with both x values
    // negated: 6 to 2 becomes -6 to -2.
    for (std::size_t i = 0; i < p.funnels.size(); ++i) {
      const CourseRamp& f = p.funnels[i];
      // The number counts ramps, not funnels, and is left out when there is a single one. One
      // funnel with a bend gives "Funnel Left 1" and "Funnel Left 2".
      std::string n = p.funnels.size() > 1 ? " " + std::to_string(i + 1) : "";
      children.push_back(ramp("Funnel Left" + n, {{-f.from.x, f.from.y}, {-f.to.x, f.to.y}}));
      children.push_back(ramp("Funnel Right" + n, f));
    }
    for (std::size_t i = 0; i < p.chutes.size(); ++i)
      children.push_back(chute("Chute " + std::to_string(i + 1), p.chutes[i]));
    // Wind zones and relay cups have components that name their own children by path, so they are
    // given their full path.
    std::string patternPath = sectionPath + "/" + name;
    for (std::size_t i = 0; i < p.countWalls.size(); ++i)
      children.push_back(countWall(p.countWalls[i], "Count Wall " + std::to_string(i + 1)));
    for (std::size_t i = 0; i < p.obstacles.size(); ++i)
      children.push_back(obstacle(p.obstacles[i], "Obstacle " + std::to_string(i + 1)));
    for (std::size_t i = 0; i < p.windZones.size(); ++i) {
      std::string zone = "Wind Zone " + std::to_string(i + 1);
      children.push_back(windZone(p.windZones[i], zone, patternPath + "/" + zone));
    }
    for (std::size_t i = 0; i < p.relayCups.size(); ++i) {
      std::string cup = "Relay Cup " + std::to_string(i + 1);
      children.push_back(relayCup(p.relayCups[i], cup, patternPath + "/" + cup));
    }
    // At most one hint is added to a pattern, and its name ends in the lesson's number, 1 or 2.
    if (p.colourLesson != 0) {
      t_.need("Colour Lesson");
      children.push_back(uses(
          "Colour Lesson",
          {{"name", text("Colour Hint " + std::to_string(p.colourLesson))},
           {"components",
            DataValue::array({component(
                "TutorialCaller", {{"isSecond", DataValue::boolean(p.colourLesson == 2)}})})}}));
    }
    t_.need("Pattern");
    return uses("Pattern",
                {{"name", text(name)}, {"children", DataValue::array(std::move(children))}});
  }

  // Builds a brick with its body and its cones. The width comes from the course, while height and
  // depth come from the templates, so a restyled template needs no change here.
  DataValue brick(const CourseBrick& b, const std::string& name, const std::string& rowPath) const {
    cf::Vec3 box = t_.boxSize("Brick");
    cf::Vec3 body = t_.scale("Brick Body");
    cf::Vec3 cone = t_.position("Cone");
    // The balls start a stage in colour 0, so this also decides that the cones are hidden at
    // first.
    bool first = b.colour == 0;
    std::string label = b.hidden ? "???" : "X" + std::to_string(b.value);
    DataValue::Array comps{
        component("BoxCollider", {{"size", triple(b.width, box.y, box.z)}}),
        component("TextLabel", {{"text", text(label)}}),
        component("Brick", {{"calcValue", num(b.value)},
                            {"isDefault", DataValue::boolean(first)},
                            {"isRandom", DataValue::boolean(b.hidden)},
                            {"coneSet", text(rowPath + "/" + name + "/Cones")}})};
    // The cones stand while the brick destroys balls: at the start of a stage, when the balls
    // have the first colour, on the bricks of the other colour.
    // Cones stand along the brick's top, about one every kConePitch units, two to five.
    int count = std::clamp(static_cast<int>((b.width - kConeInset) / kConePitch), 2, 5);
    // With a width of 5 there are (5 - 0.2) / 1.4 = 3.4, so 3 cones, and the pitch is 4.6 / 3 =
    // 1.533. The narrowest brick, 0.5 wide, would get none by that division and is raised to two.
    double pitch = (b.width - 2 * kConeInset) / count;
    DataValue::Array coneRow;
    for (int k = 0; k < count; ++k) {
      // Centres the row on the brick: three cones at a pitch of 1.533 stand at -1.533, 0 and
      // 1.533.
      double x = -pitch * (count - 1) / 2 + k * pitch;
      coneRow.push_back(uses("Cone", {{"name", text("Cone " + std::to_string(k + 1))},
                                      {"position", triple(x, cone.y, cone.z)}}));
    }
    // The path in "coneSet" ends in "Cones", so the "Brick Cones" template has to give its object
    // that name. On bricks of the first colour the cones start inactive and flattened to a tenth
    // of their height.
    DataValue::Array kids{
        uses("Brick Body",
             {{"scale", triple(b.width - kBodyInset, body.y, body.z)},
              {"components",
               DataValue::array({component(
                   "MeshRenderer", {{"material", text(first ? "Brick 0" : "Brick 1")}})})}}),
        uses("Brick Cones", {{"active", DataValue::boolean(!first)},
                             {"scale", triple(1, first ? 0.1 : 1, 1)},
                             {"children", DataValue::array(std::move(coneRow))}})};
    // All bricks share one height, so a pattern file sets their x but no y.
    return uses("Brick", {{"name", text(name)},
                          {"position", triple(b.x, course_.stages.brickRowY, 0)},
                          {"components", DataValue::array(std::move(comps))},
                          {"children", DataValue::array(std::move(kids))}});
  }

  // Lays a bar between two points: it stands at their midpoint and is turned about z. From (-6, 5)
  // to (-2, 2) the length is 5, the middle (-4, 3.5) and the angle about -36.87 degrees.
  DataValue ramp(const std::string& name, const CourseRamp& r) const {
    cf::Vec3 size = t_.scale("Ramp");
    double dx = r.to.x - r.from.x, dy = r.to.y - r.from.y;
    double length = std::hypot(dx, dy);
    double angle = std::atan2(dy, dx) * 180.0 / std::numbers::pi;
    // The overhang is added to the whole length and the bar is centred, so each end reaches 0.2
    // further. The ramp of length 5 above is scaled to 5.4.
    return uses("Ramp", {{"name", text(name)},
                         {"position", triple((r.from.x + r.to.x) / 2, (r.from.y + r.to.y) / 2, 0)},
                         {"rotation", triple(0, 0, angle)},
                         {"scale", triple(length + kRampOverhang, size.y, size.z)}});
  }

  // A wall with a target keeps it (until the late stages draw every wall's); without one it
  // draws one each time it is set up.
  DataValue countWall(const CourseCountWall& w, const std::string& name) const {
    // The wall's x and z come from the template; the course sets the height alone.
    cf::Vec3 at = t_.position("Count Wall");
    DataValue::Object fields{{"isFixed", DataValue::boolean(w.target > 0)}};
    // Without a target the field is not written at all, which leaves the component's or the
    // template's own value in place.
    if (w.target > 0) fields.emplace_back("targetWeight", num(w.target));
    return uses("Count Wall",
                {{"name", text(name)},
                 {"position", triple(at.x, w.y, at.z)},
                 {"components", DataValue::array({component("CountWall", std::move(fields))})}});
  }

  // The obstacle's movements are given as on a course 40 units wide around x = 5 (targets at
  // x = 25 and -15, steps of 10), in a plane in front of this one. A track object on the ball
  // plane carries each obstacle: a slide's track stands on the centre line at the obstacle's
  // height, and the reach maps that span onto the course, its middle to the centre line and
  // its ends to the farthest the bar's centre may go inside the rails. A turning bar's track
  // stands at the bar and is turned a quarter about y, so that the turn's x angle turns the
  // bar in the ball plane (a positive angle clockwise as seen by the camera); the bar's length
  // is then along its own z, and its tilt turns the track about the view axis:
  // R_z(tilt) R_y(90) = R_y(90) R_x(-tilt).
  DataValue obstacle(const CourseObstacle& o, const std::string& name) const {
    t_.need("Obstacle Track");
    cf::Vec3 size = t_.scale("Moving Obstacle");
    bool turn = o.movement == "turn";
    constexpr float kGivenMiddle = (MovingObstacle::kRightTarget + MovingObstacle::kLeftTarget) / 2;
    constexpr float kGivenHalf = (MovingObstacle::kRightTarget - MovingObstacle::kLeftTarget) / 2;
    // A bar of width 3 has a reach of 6.5 - 1.5 = 5, which over the given half span of 20 is a
    // scale of 0.25. The target 25 then lands at (25 - 5) * 0.25 = 5, and -15 at -5.
    float reach = kRailInnerFace - o.width / 2;
    // readObstacle lets through four movements, so what is left at the end can be nothing but
    // steps.
    std::string movement = o.movement == "swing"   ? "Swing"
                           : o.movement == "turn"  ? "Turn"
                           : o.movement == "slide" ? "Slide"
                                                   : "Steps";
    // Duration and ease are written for steps as well, with the defaults of the course type, since
    // the reader refuses those keys there.
    DataValue::Object fields{
        {"movement", text(movement)},       {"towardsRight", DataValue::boolean(o.towardsRight)},
        {"duration", num(o.seconds)},       {"ease", text(o.ease)},
        {"reachCentre", num(kGivenMiddle)}, {"reachScale", num(reach / kGivenHalf)}};
    // For a turn the bar sits at its track's origin without a tilt, and its x and z sizes are
    // swapped because its length runs along z. The other movements keep x and tilt on the bar
    // itself.
    DataValue bar =
        uses("Moving Obstacle",
             {{"position", triple(turn ? 0 : o.x, 0, 0)},
              {"rotation", triple(0, 0, turn ? 0 : o.tilt)},
              {"scale", turn ? triple(size.z, size.y, o.width) : triple(o.width, size.y, size.z)},
              {"components", DataValue::array({component("MovingObstacle", std::move(fields))})}});
    // Position and tilt must be on either the track or the bar, not both, or they would count
    // twice. A turn puts them on the track, the others on the bar.
    return uses("Obstacle Track", {{"name", text(name)},
                                   {"position", triple(turn ? o.x : 0, o.y, 0)},
                                   {"rotation", turn ? triple(-o.tilt, 90, 0) : triple(0, 0, 0)},
                                   {"children", DataValue::array({std::move(bar)})}});
  }

  // The blades stand just inside the zone's outer side, clear of the rail, blowing towards
  // the centre line.
  DataValue windZone(const CourseWindZone& z, const std::string& name,
                     const std::string& path) const {
    // The depth of the collider and of the visible body comes from the two templates; width and
    // height are the zone's.
    cf::Vec3 box = t_.boxSize("Wind Zone");
    cf::Vec3 body = t_.scale("Wind Body");
    t_.need("Wind Blades");
    constexpr float kBladesInside = 0.6f;
    // Measured from the zone's own middle: a zone at x = 4 with a width of 5 has its blades at
    // 1.9, which is 5.9 on the course. At x = -4 they are at -1.9, and a zone at x = 0 counts as a
    // left one.
    float outer = (z.width / 2 - kBladesInside) * (z.x > 0 ? 1.0f : -1.0f);
    DataValue::Array kids{
        uses("Wind Body", {{"scale", triple(z.width, z.height, body.z)}}),
        uses("Wind Blades", {{"position", triple(outer, 0, 0)}}),
    };
    // The blades are found by the path "<zone>/Blades", so the "Wind Blades" template must name
    // its object "Blades".
    return uses(
        "Wind Zone",
        {{"name", text(name)},
         {"position", triple(z.x, z.y, 0)},
         {"components",
          DataValue::array({component("BoxCollider", {{"size", triple(z.width, z.height, box.z)}}),
                            component("WindZone", {{"blades", text(path + "/Blades")}})})},
         {"children", DataValue::array(std::move(kids))}});
  }

  // The cup stands at its holder's origin, where a reset puts it back; its full-cup indicator
  // stands beside it in the holder, so that it neither sinks nor turns with the cup.
  DataValue relayCup(const CourseRelayCup& c, const std::string& name,
                     const std::string& path) const {
    t_.need("Relay Cup Holder");
    t_.need("Relay Cup");
    t_.need("Relay Cup Indicator");
    // The child is given no name here, so the "Relay Cup" template has to call its object "Cup"
    // for these paths to hold.
    std::string cup = path + "/Cup";
    // Four of the looks are below the cup, but the indicator's path starts at the holder, one
    // level higher, matching where it is placed below.
    DataValue::Object looks{{"collectingLook", text(cup + "/Collecting")},
                            {"mergeLook", text(cup + "/Merge Look")},
                            {"pourLook", text(cup + "/Pour Look")},
                            {"fullEffect", text(cup + "/Full Effect")},
                            {"fullIndicator", text(path + "/Full Indicator")}};
    DataValue::Array kids{
        uses("Relay Cup",
             {{"components", DataValue::array({component("RelayCup", std::move(looks))})}}),
        uses("Relay Cup Indicator", {})};
    return uses("Relay Cup Holder", {{"name", text(name)},
                                     {"position", triple(c.x, c.y, 0)},
                                     {"children", DataValue::array(std::move(kids))}});
  }

  // A chute from top 5 to bottom -3 is centred at y = 1 and scaled to a height of 8, which fits a
  // template one unit high.
  DataValue chute(const std::string& name, const CourseChute& c) const {
    cf::Vec3 size = t_.scale("Chute");
    return uses("Chute", {{"name", text(name)},
                          {"position", triple(c.x, (c.top + c.bottom) / 2, 0)},
                          {"scale", triple(size.x, c.top - c.bottom, size.z)}});
  }

  // The course and the templates are borrowed, so both must outlive the builder; the path is a
  // copy of its own.
  const CourseData& course_;
  const Templates& t_;
  std::string coursePath_;
};

// Walks a path such as "A/B" down from the scene's top objects, one name at a time. Returns null
// when a name is not found or an object on the way has no list of children.
DataValue::Object* objectNamed(DataValue& scene, const std::string& path) {
  DataValue::Object* top = &scene.asObject();
  auto objects =
      std::find_if(top->begin(), top->end(), [](auto& kv) { return kv.first == "objects"; });
  if (objects == top->end() || !objects->second.isArray()) return nullptr;
  // Removing the const is allowed because the caller holds the scene itself as non-const.
  DataValue::Array* siblings = const_cast<DataValue::Array*>(&objects->second.asArray());
  DataValue::Object* found = nullptr;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    std::string part =
        path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    found = nullptr;
    for (DataValue& o : *siblings) {
      const DataValue* n = o.isObject() ? o.find("name") : nullptr;
      // The loop does not stop at a match, so of several siblings with the same name the last one
      // is taken.
      if (n && n->isText() && n->asText() == part) found = &o.asObject();
    }
    // Ends either at a name that was not found, with null, or at the last part of the path, with
    // its object.
    if (!found || slash == std::string::npos) return found;
    auto kids =
        std::find_if(found->begin(), found->end(), [](auto& kv) { return kv.first == "children"; });
    if (kids == found->end() || !kids->second.isArray()) return nullptr;
    siblings = const_cast<DataValue::Array*>(&kids->second.asArray());
    start = slash + 1;
  }
  return found;
}

// Finds a key or adds it with `fallback`, and returns the value for writing. Adding a further key
// to the same object may move its entries, so the reference should not be kept across such a call.
DataValue& entry(DataValue::Object& o, const std::string& key, DataValue fallback) {
  auto it = std::find_if(o.begin(), o.end(), [&](auto& kv) { return kv.first == key; });
  if (it != o.end()) return it->second;
  o.emplace_back(key, std::move(fallback));
  return o.back().second;
}

/// The component of `type` on an object written in the scene, or nullptr.
DataValue::Object* componentOf(DataValue::Object& o, const std::string& type) {
  // Looking also writes: an object without a "components" key gets an empty list. Components that
  // come from a template alone are not seen, because just the object's own keys are searched.
  DataValue& comps = entry(o, "components", DataValue::array({}));
  if (!comps.isArray()) return nullptr;
  for (DataValue& c : const_cast<DataValue::Array&>(comps.asArray())) {
    const DataValue* t = c.isObject() ? c.find("type") : nullptr;
    if (t && t->isText() && t->asText() == type) return &c.asObject();
  }
  return nullptr;
}

/// The first component of `type` on `o` or below it, depth first.
DataValue::Object* componentBelow(DataValue::Object& o, const std::string& type) {
  // The object itself is tried before its children, and each child's whole branch before the next
  // child. As this goes through componentOf, visited objects gain an empty "components" list if
  // they had none.
  if (DataValue::Object* c = componentOf(o, type)) return c;
  auto kids = std::find_if(o.begin(), o.end(), [](auto& kv) { return kv.first == "children"; });
  if (kids == o.end() || !kids->second.isArray()) return nullptr;
  for (DataValue& child : const_cast<DataValue::Array&>(kids->second.asArray())) {
    if (!child.isObject()) continue;
    if (DataValue::Object* c = componentBelow(child.asObject(), type)) return c;
  }
  return nullptr;
}

void setField(DataValue::Object& component, const std::string& key, DataValue v) {
  // A key that is not there is first added with an empty value and then overwritten, so setting a
  // field works the same for old and new keys.
  entry(component, key, DataValue()) = std::move(v);
}

DataValue numbers(const std::vector<int>& v) {
  DataValue::Array a;
  for (int i : v)
    a.push_back(num(i));
  return DataValue::array(std::move(a));
}

}  // namespace

// Returns the path of the stage table that the scene names, or an empty path, which the caller
// takes to mean that the scene has no course.
std::filesystem::path courseNamedBy(const DataValue& scene,
                                    const std::filesystem::path& sceneFile) {
  const DataValue* c = scene.isObject() ? scene.find("course") : nullptr;
  const DataValue* stages = c && c->isObject() ? c->find("stages") : nullptr;
  if (!stages || !stages->isText()) return {};
  // The name is relative to the scene file's folder; an absolute path would replace that folder.
  return sceneFile.parent_path() / stages->asText();
}

void addCourseToScene(DataValue& scene, const CourseData& course, const std::string& sceneFile) {
  auto fail = [&](const std::string& what) {
    throw DataError(sceneFile + ": \"course\": " + what);
  };
  if (!scene.isObject()) fail("the scene must hold an object");
  const DataValue* c = scene.find("course");
  const DataValue* into = c && c->isObject() ? c->find("into") : nullptr;
  if (!into || !into->isText()) fail("expected {\"stages\": file, \"into\": object path}");
  std::string coursePath = into->asText();

  Templates templates(scene, sceneFile);
  // The stage table names the parts every section keeps: a wrong name is the table's fault.
  const std::vector<std::string>& parts = course.stages.fixedParts;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (!templates.has(parts[i])) {
      throw DataError(course.file + ": field 'fixedParts[" + std::to_string(i) + "]': \"" +
                      parts[i] + "\" is not a template of " + sceneFile);
    }
  }
  CourseBuilder builder(course, templates, coursePath);
  DataValue::Array sections;
  DataValue::Array sectionPaths;
  for (int i = 0; i < static_cast<int>(course.sections.size()); ++i) {
    sections.push_back(builder.section(i));
    sectionPaths.push_back(text(coursePath + "/Section " + std::to_string(i + 1)));
  }

  DataValue::Object* target = objectNamed(scene, coursePath);
  if (!target) fail("no object at path '" + coursePath + "'");
  DataValue::Object* manager = componentOf(*target, "StageLayout");
  if (!manager) fail("the object '" + coursePath + "' has no StageLayout");
  DataValue& kids = entry(*target, "children", DataValue::array({}));
  DataValue::Array all = kids.isArray() ? kids.asArray() : DataValue::Array{};
  for (auto& s : sections)
    all.push_back(std::move(s));
  kids = DataValue::array(std::move(all));

  const StageTable& t = course.stages;
  setField(*manager, "stageList", DataValue::array(sectionPaths));
  setField(*manager, "fixStageLength", numbers(t.sectionCounts));
  setField(*manager, "drawnLengths", numbers({t.drawnFewest, t.drawnMost}));

  const DataValue* goal =
      manager->end() != std::find_if(manager->begin(), manager->end(),
                                     [](auto& kv) { return kv.first == "goal"; })
          ? &entry(*manager, "goal", DataValue())
          : nullptr;
  if (!goal || !goal->isText())
    fail("the StageLayout needs its \"goal\" to place the goal heights");
  DataValue::Object* holder = objectNamed(scene, goal->asText());
  DataValue::Object* goalSet = holder ? componentOf(*holder, "GoalSet") : nullptr;
  if (!goalSet) fail("the goal '" + goal->asText() + "' has no GoalSet");
  DataValue::Array heights;
  for (float h : t.goalHeights)
    heights.push_back(num(h));
  setField(*goalSet, "lengthPosY", DataValue::array(std::move(heights)));
  setField(*goalSet, "fewestSections", num(t.goalFewest));
  // The goal cup tells where lost balls are by the sections they are in.
  if (DataValue::Object* cup = componentBelow(*holder, "GoalCup"))
    setField(*cup, "sections", DataValue::array(std::move(sectionPaths)));

  DataValue::Object& top = scene.asObject();
  top.erase(std::find_if(top.begin(), top.end(), [](auto& kv) { return kv.first == "course"; }));
}

// Loads a scene file, puts the course in if there is one, and builds the result into the world.
// The course must be in the document before buildScene runs, because the sections are made as
// ordinary scene objects.
cf::LoadedScene loadGameScene(cf::World& world, const std::filesystem::path& sceneFile,
                              const std::filesystem::path& stagesFile,
                              const cf::ComponentRegistry& registry) {
  DataValue scene = cf::loadDataFile(sceneFile.string());
  // A stage file passed by the caller wins over the one the scene names. The scene still needs its
  // "course" entry then, since "into" is read from there.
  std::filesystem::path stages = stagesFile.empty() ? courseNamedBy(scene, sceneFile) : stagesFile;
  // With no stage file from either source the scene is built just as it was loaded.
  if (!stages.empty()) {
    CourseData course = loadCourse(stages);
    addCourseToScene(scene, course, sceneFile.string());
  }
  cf::LoadedScene loaded = cf::buildScene(world, scene, registry, sceneFile.string());
  checkSceneLayers(loaded.layers, sceneFile.string());
  return loaded;
}

}  // namespace cupfall
