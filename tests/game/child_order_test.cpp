// Child order carries no meaning: the game finds its parts through named references and marker
// components. A scene whose children stand in another order plays the same; a scene missing a
// reference fails the load naming the file, the object and the field.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/game/game_driver.h"
#include "course/course_section.h"
#include "platform/core/scene_object.h"
#include "platform/scene/data_value.h"
#include "registry/game_parts.h"
#include "stage/stage_layout.h"

namespace cupfall::testing {
namespace {

namespace fs = std::filesystem;
using cf::DataValue;

// Runs the game on edited copies of its own scene to see what an edit changes. A scene is read
// into a data tree, changed in memory by object path, written back as JSON into a temporary assets
// folder and loaded from there by a game driver. One test compares the play traces of the real
// scene and a reordered one; the other removes one field per case and checks the error. Edits to
// the tree must come before the copy is made, because its constructor writes the tree out once.
const fs::path kAssets = fs::path(CUPFALL_SOURCE_DIR) / "assets";

// The scene data back as JSON text.
void writeJson(const DataValue& v, std::string& out) {
  if (v.isNull()) {
    out += "null";
  } else if (v.isBool()) {
    out += v.asBool() ? "true" : "false";
  } else if (v.isNumber()) {
    char buf[40];
    // Seventeen significant digits bring a double back to the same value when it is read again, so
    // the copy keeps each number exactly. The longest result, such as -1.7976931348623157e+308,
    // has 24 characters and fits the buffer.
    std::snprintf(buf, sizeof buf, "%.17g", v.asNumber());
    out += buf;
  } else if (v.isText()) {
    out += '"';
    for (char c : v.asText()) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  } else if (v.isArray()) {
    out += '[';
    for (std::size_t i = 0; i < v.asArray().size(); ++i) {
      if (i) out += ',';
      writeJson(v.asArray()[i], out);
    }
    out += ']';
  } else {
    out += '{';
    bool first = true;
    for (const auto& [key, value] : v.asObject()) {
      if (!first) out += ',';
      first = false;
      writeJson(DataValue::text(key), out);
      out += ':';
      writeJson(value, out);
    }
    out += '}';
  }
}

DataValue::Object& object(DataValue& v) {
  return const_cast<DataValue::Object&>(v.asObject());
}

/// The object at `path` ("HUD/Coin UI") in the scene's tree.
DataValue* objectAt(DataValue& scene, const std::string& path) {
  DataValue* level = const_cast<DataValue*>(scene.find("objects"));
  DataValue* found = nullptr;
  std::size_t start = 0;
  while (level && start <= path.size()) {
    std::size_t slash = path.find('/', start);
    std::string part = path.substr(start, slash == std::string::npos ? slash : slash - start);
    found = nullptr;
    for (const DataValue& o : level->asArray()) {
      const DataValue* name = o.find("name");
      // The loop does not stop at a match, so among siblings of one name the last wins.
      if (name && name->asText() == part) found = const_cast<DataValue*>(&o);
    }
    if (!found || slash == std::string::npos) return found;
    level = const_cast<DataValue*>(found->find("children"));
    start = slash + 1;
  }
  return nullptr;
}

// The object must have a children list. A path that finds nothing fails the test, but ASSERT
// returns only from this helper and the caller goes on.
void reverseChildren(DataValue& scene, const std::string& path) {
  DataValue* o = objectAt(scene, path);
  ASSERT_NE(o, nullptr) << path;
  auto& kids = const_cast<DataValue::Array&>(o->find("children")->asArray());
  std::reverse(kids.begin(), kids.end());
}

// Removes the field from each component of that type and keeps the other fields in order. If
// nothing matches, the scene stays whole and the calling case reports that it loaded.
void dropField(DataValue& scene, const std::string& path, const std::string& type,
               const std::string& field) {
  DataValue* o = objectAt(scene, path);
  ASSERT_NE(o, nullptr) << path;
  for (const DataValue& c : o->find("components")->asArray()) {
    if (c.find("type")->asText() != type) continue;
    auto& fields = object(const_cast<DataValue&>(c));
    fields.erase(std::remove_if(fields.begin(), fields.end(),
                                [&](const auto& kv) { return kv.first == field; }),
                 fields.end());
  }
}

/// An assets folder whose game scene is `scene`: every other asset is the real one.
class SceneCopy {
 public:
  explicit SceneCopy(const std::string& name, const DataValue& scene)
      : dir_(fs::temp_directory_path() / ("cupfall-" + name + "-" + std::to_string(::getpid()))) {
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "scenes");
    for (const auto& entry : fs::directory_iterator(kAssets)) {
      // The scenes folder has to be a real one here: through a link, writing game.json would
      // overwrite the real asset.
      if (entry.path().filename() != "scenes")
        fs::create_directory_symlink(entry.path(), dir_ / entry.path().filename());
    }
    fs::create_symlink(kAssets / "scenes/logo.json", dir_ / "scenes/logo.json");
    std::string text;
    writeJson(scene, text);
    std::ofstream(dir_ / "scenes/game.json") << text;
  }
  // Removes the links, not the assets they point to. Declare the copy before the driver that uses
  // it, so that the driver is destroyed first.
  ~SceneCopy() { fs::remove_all(dir_); }
  fs::path scene() const { return dir_ / "scenes/game.json"; }

 private:
  fs::path dir_;
};

// Both traced runs get the same seed and saved values, so the order of the children is what is
// left to tell them apart.
SessionOptions optionsFor(const fs::path& scene) {
  SessionOptions o;
  o.persistent = false;
  o.seed = 5;
  o.scenePath = scene;
  o.publisher.settings.developmentReportUrl.clear();
  o.publisher.analyticsCheckSeconds = 0;
  o.beforeLoad = [](cf::KeyValueStore& s) {
    s.setInt("BallStageLevel", 1);
    s.setInt("ClearZero", 111);
  };
  return o;
}

/// In every laid-out section, the fixed parts go behind the patterns and every brick row's
/// camera trigger before its bricks.
void reorderTheCourse(GameDriver& game) {
  for (CourseSection* section : game.parts().layout->sections) {
    cf::SceneObject& s = section->object();
    // Collected first and moved afterwards, because moving children inside the loop would shift
    // the indexes it counts by.
    std::vector<cf::SceneObject*> fixed;
    for (int i = 0; i < s.childCount(); ++i) {
      cf::SceneObject* child = s.child(i);
      if (!child->getComponent<PatternMark>()) fixed.push_back(child);
      for (int k = 0; k < child->childCount(); ++k) {
        cf::SceneObject* row = child->child(k);
        if (row->getComponent<BrickRowMark>() && row->childCount() > 0)
          row->child(row->childCount() - 1)->setSiblingIndex(0);
      }
    }
    // Each part goes to the end in turn, so the parts keep their own order: F1 P1 F2 P2 becomes P1
    // P2 F1 F2.
    for (cf::SceneObject* part : fixed)
      part->setSiblingIndex(s.childCount() - 1);
  }
}

/// The trace of a tipped cup and a few taps, less the layout's child indexes.
std::vector<std::string> play(GameDriver& game) {
  EXPECT_TRUE(game.tipCupAt(1.5f));
  for (int i = 0; i < 12; ++i) {
    game.seconds(1);
    game.tap();
  }
  std::vector<std::string> out;
  for (const std::string& line : game.session().trace()->lines()) {
    std::string l = line;
    std::size_t at = l.find("\"patterns\":[");
    // Cuts from the key through the closing bracket, so "patterns":[2,0], leaves just the comma.
    // These indexes change when the patterns move, even though the play is the same.
    if (at != std::string::npos) l.erase(at, l.find(']', at) - at + 1);
    out.push_back(l);
  }
  return out;
}

TEST(ChildOrder, AReorderedSceneAndCoursePlayTheSame) {
  std::vector<std::string> asWritten;
  {
    GameDriver game(optionsFor(kAssets / "scenes/game.json"));
    asWritten = play(game);
  }
  DataValue scene = cf::loadDataFile((kAssets / "scenes/game.json").string());
  for (const char* path :
       {"Camera Director", "HUD/Coin UI", "HUD/Setting Panel", "HUD/Setting Panel/Sound Toggle",
        "HUD/Setting Panel/Haptic Toggle", "Goal Holder/Goal Cup", "Goal Holder"})
    reverseChildren(scene, path);  // (the HUD's own children stay: they are its drawing order)
  SceneCopy copy("child-order", scene);
  GameDriver game(optionsFor(copy.scene()));
  reorderTheCourse(game);
  std::vector<std::string> reordered = play(game);
  // Two runs that recorded next to nothing would also compare equal; this rules that out.
  ASSERT_GT(asWritten.size(), 20u);
  EXPECT_EQ(reordered, asWritten);
}

TEST(ChildOrder, AMissingReferenceFailsTheLoadNamingFileObjectAndField) {
  struct Case {
    const char* object;
    const char* type;
    const char* field;
  };
  const Case cases[] = {{"Camera Director", "CameraRig", "brain"},
                        {"Camera Director", "CameraRig", "cams"},
                        {"HUD", "Hud", "flow"},
                        {"Launch Cup", "LaunchCup", "pool"},
                        {"Stage Flow", "StageFlow", "layout"}};
  for (const Case& c : cases) {
    DataValue scene = cf::loadDataFile((kAssets / "scenes/game.json").string());
    dropField(scene, c.object, c.type, c.field);
    SceneCopy copy("missing-reference", scene);
    try {
      GameDriver game(optionsFor(copy.scene()));
      ADD_FAILURE() << c.object << " " << c.field << ": the scene loaded";
    } catch (const cf::DataError& e) {
      std::string what = e.what();
      EXPECT_NE(what.find("game.json"), std::string::npos) << what;
      EXPECT_NE(what.find(std::string("'") + c.object + "'"), std::string::npos) << what;
      // The searched text has no closing quote, so a message naming a single element, such as
      // cams[0], matches too.
      EXPECT_NE(what.find(std::string("field '") + c.field), std::string::npos) << what;
    }
  }
}

}  // namespace
}  // namespace cupfall::testing
