// The tuning section: the shipped one loads and sets the world's physics; a bad, missing or
// unknown value fails the load naming the file, the field and what was wrong.

#include "model/tuning.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "model/game_layers.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/scene_loader.h"
#include "registry/game_components.h"
#include "stage/course_data.h"

namespace cupfall::testing {
namespace {

using cf::DataValue;

// The path starts from the compile-time CUPFALL_SOURCE_DIR, so the tests read the game scene of
// the source tree, and an edit to the scene's tuning section reaches them without a copy being
// updated.
const std::string kScene = std::string(CUPFALL_SOURCE_DIR) + "/assets/scenes/game.json";

/// The shipped tuning section, as a list of fields to change.
DataValue::Object shippedTuning() {
  // The section is read again on each call, so a caller can change or erase fields without
  // affecting the next test or case.
  DataValue scene = cf::loadDataFile(kScene);
  const DataValue* tuning = scene.find("tuning");
  // A scene with no tuning section, or one that is not an object, gives an empty list instead of
  // an error. The first test asserts that the list is not empty, so that case is reported there.
  if (!tuning || !tuning->isObject()) return {};
  // The fields go out by value because `tuning` was found in the local `scene` and must not be
  // used after it is gone.
  return tuning->asObject();
}

/// Builds a scene holding only `tuning` into `world`, through the game's registry.
void loadTuning(cf::World& world, DataValue tuning) {
  // The smallest scene that carries a tuning section: format, version and an empty object list.
  // With nothing else in it, a load error can be put down to `tuning`.
  DataValue doc = DataValue::object({{"format", DataValue::text("cupfall-scene")},
                                     {"version", DataValue::number(1)},
                                     {"tuning", std::move(tuning)},
                                     {"objects", DataValue::array({})}});
  cf::ComponentRegistry registry;
  registerGameComponents(registry);
  // "scene.json" is no file on disk. It is the source name that error messages begin with, and the
  // failure tests below match on it.
  cf::buildScene(world, doc, registry, "scene.json");
}

// Turns JSON text into a value, so a case can give lists, numbers or quoted strings in one form.
// "test" is the source name handed to the parser.
DataValue parsed(const std::string& text) {
  return cf::parseData(text, "test");
}

TEST(Tuning, TheShippedSectionSetsTheWorldsPhysics) {
  cf::World world;
  // The physics system is added before the load, so the section's gravity has a system to reach.
  auto& physics = world.addSystem<cf::PhysicsWorld>(world);
  DataValue::Object tuning = shippedTuning();
  ASSERT_FALSE(tuning.empty()) << "the game scene has no tuning section";
  for (auto& [key, value] : tuning) {
    // Only keys already in the shipped section are changed; the loop adds none. The rest keeps its
    // shipped values, so the load also checks those.
    if (key == "gravity") value = parsed("[0, -12, 0]");
    if (key == "physicsStep") value = DataValue::number(0.025);
  }
  loadTuning(world, DataValue::object(tuning));
  // The loaded values are read where the game uses them: gravity from the physics system, the step
  // from the world's clock, and gravity once more from the stored tuning.
  EXPECT_FLOAT_EQ(physics.gravity().y, -12.0f);
  EXPECT_FLOAT_EQ(world.time().fixedDeltaTime, 0.025f);
  EXPECT_FLOAT_EQ(Tuning::of(world).gravity.y, -12.0f);
  // This field was not edited, so the shipped value and the default in the code have to agree.
  // Changing one of them without the other fails here.
  EXPECT_EQ(Tuning::of(world).clearMinimum, Tuning{}.clearMinimum);
}

TEST(Tuning, ASceneWithoutTheSectionPlaysWithTheDefaults) {
  cf::World world;
  EXPECT_EQ(Tuning::of(world).goalTarget, 150);
  // Equal addresses show that both calls return the same stored object, so a reference taken from
  // one call matches that of the next.
  EXPECT_EQ(&Tuning::of(world), &Tuning::of(world));
}

TEST(Tuning, CoinsAndFillRatesFollowTheTables) {
  Tuning t;
  std::vector<int> coins;
  // Each arrival is asked about by its own number, starting at 1. The coins fall at 50, 150 and
  // 300, and from there at every hundredth ball.
  for (int arrivals = 1; arrivals <= 600; ++arrivals) {
    if (t.earnsCoin(arrivals)) coins.push_back(arrivals);
  }
  EXPECT_EQ(coins, (std::vector<int>{50, 150, 300, 400, 500, 600}));
  EXPECT_FLOAT_EQ(t.firstFillRate(), 1.0f / 150);
  // The second argument is the rate in force, and it comes back unchanged unless the arrival is
  // exactly a table entry. So 49 keeps 0.5, 50 switches to about 1/300, 51 keeps the 0.25 it is
  // given, and 200 switches to about 1/450.
  EXPECT_EQ(t.fillRateAt(49, 0.5f), 0.5f);
  EXPECT_EQ(t.fillRateAt(50, 0.5f), 0.0033333334f);
  EXPECT_EQ(t.fillRateAt(51, 0.25f), 0.25f);
  EXPECT_EQ(t.fillRateAt(200, 0.5f), 0.0022222223f);
}

struct BadTuning {
  const char* field;  // the field to replace, or to drop when `value` is null
  const char* value;  // JSON text
  // The text expected right after "scene.json: ". It may stop early: "field 'tuning.gravity': "
  // pins the field and leaves the rest of the wording open.
  const char* message;
};

TEST(Tuning, BadValuesFailNamingTheFieldAndWhatWasWrong) {
  // Some rows depend on the other shipped fields. A goalTarget of 40 is refused only because the
  // shipped clearMinimum is higher, so changing that value can change which message appears.
  const BadTuning cases[] = {
      {"clearMinimum", "\"50\"", "field 'tuning.clearMinimum': expected a whole number"},
      {"clearMinimum", "12.5", "field 'tuning.clearMinimum': "},
      {"clearMinimum", "0", "field 'tuning.clearMinimum': must be a whole number of at least 1"},
      {"clearMinimum", nullptr, "field 'tuning': misses \"clearMinimum\""},
      {"goalTarget", "40", "field 'tuning.goalTarget': must be at least clearMinimum"},
      {"clearMinimun", "10", "field 'tuning.clearMinimun': unknown tuning value"},
      {"gravity", "[0, 9.81, 0]", "field 'tuning.gravity': gravity must pull down"},
      {"gravity", "[0, -9.81]", "field 'tuning.gravity': "},
      {"physicsStep", "0", "field 'tuning.physicsStep': a physics step is above 0"},
      {"physicsStep", "0.5", "field 'tuning.physicsStep': a physics step is above 0"},
      {"heavyPhysicsStep", "-0.03", "field 'tuning.heavyPhysicsStep': a physics step"},
      {"targetGravityScale", "0", "field 'tuning.targetGravityScale': a gravity factor"},
      {"fillRates", "{}", "field 'tuning.fillRates': expected a list"},
      {"fillRates",
       "[{\"fromBall\": 200, \"perBall\": 0.002}, {\"fromBall\": 50, \"perBall\": 0.003}]",
       "field 'tuning.fillRates[1]': fromBall must rise"},
      {"fillRates", "[{\"fromBall\": 50}]", "field 'tuning.fillRates[0]': needs both"},
      {"fillRates", "[{\"fromBall\": 50, \"perBall\": 2}]",
       "field 'tuning.fillRates[0].perBall': a share of the bar"},
      {"fillRates", "[{\"fromBall\": 50, \"perBall\": 0.1, \"upTo\": 9}]",
       "field 'tuning.fillRates[0].upTo': unknown field"},
      {"coinArrivals", "[]", "field 'tuning.coinArrivals': needs at least one"},
      {"coinArrivals", "[150, 50]", "field 'tuning.coinArrivals': arrivals must rise"},
      {"coinArrivals", "[0, 50]", "field 'tuning.coinArrivals': arrivals are whole numbers"},
      {"coinEveryAfter", "0",
       "field 'tuning.coinEveryAfter': must be a whole number of at least 1"},
      {"nextButtonDelay", "-1", "field 'tuning.nextButtonDelay': must be from 0 to 60 seconds"},
      {"nextButtonDelay", "1000", "field 'tuning.nextButtonDelay': must be from 0 to 60 seconds"},
      // A zero interval would look for falling balls every frame for ever.
      {"clearCheckInterval", "0",
       "field 'tuning.clearCheckInterval': must be from 0.02 to 60 seconds"},
  };
  for (const BadTuning& c : cases) {
    // Each case starts from a fresh copy of the shipped section, so the one changed field is the
    // only difference from a section that loads.
    DataValue::Object tuning = shippedTuning();
    auto at =
        std::find_if(tuning.begin(), tuning.end(), [&](auto& kv) { return kv.first == c.field; });
    if (!c.value) {
      // Erasing needs a real position, so a row with a null value must name a field the shipped
      // section has.
      tuning.erase(at);
    } else if (at == tuning.end()) {
      // A name the section lacks, such as the misspelt "clearMinimun", is appended as an extra
      // field, which is how the unknown-value check is reached.
      tuning.emplace_back(c.field, parsed(c.value));
    } else {
      at->second = parsed(c.value);
    }
    cf::World world;
    try {
      loadTuning(world, DataValue::object(tuning));
      // Reached only when the load did not throw, which is the failure this test looks for.
      ADD_FAILURE() << c.field << " = " << (c.value ? c.value : "(missing)") << " loaded";
    } catch (const cf::DataError& e) {
      // The source name and the message are searched for as one string, so the field must follow
      // the file name directly. An exception of another type is not caught here and fails the
      // test.
      EXPECT_NE(std::string(e.what()).find(std::string("scene.json: ") + c.message),
                std::string::npos)
          << e.what();
    }
  }
}

TEST(Tuning, ASectionThatIsNoObjectFails) {
  cf::World world;
  try {
    loadTuning(world, DataValue::number(5));
    ADD_FAILURE() << "a number loaded as the tuning section";
  } catch (const cf::DataError& e) {
    // The message names the section itself, with no field after it, because a plain number has no
    // fields to look into.
    EXPECT_NE(std::string(e.what()).find("scene.json: field 'tuning': expected an object"),
              std::string::npos)
        << e.what();
  }
}

// The game names its layers; the engine knows none of them until it does.
TEST(GameLayers, ThePhysicsWorldKnowsTheGamesLayersOnceTheGameNamesThem) {
  cf::World world;
  auto& physics = world.addSystem<cf::PhysicsWorld>(world);
  // Before the game names its layers the lookup answers -1, so the matches below come from
  // nameGameLayers and not from names built into the engine.
  EXPECT_EQ(physics.layerFromName("Ball"), -1);
  nameGameLayers(physics);
  EXPECT_EQ(physics.layerFromName("Ball"), kBallLayer);
  EXPECT_EQ(physics.layerFromName("Merge"), kMergeLayer);
}

TEST(GameLayers, ASceneThatNamesALayerOtherwiseFailsItsLoad) {
  struct Case {
    const char* layers;
    const char* message;  // empty: loads
  };
  // The first two rows agree with the game's numbers, and the second shows that a scene may list
  // only some layers. The third gives Ball the number 12 instead of 13; the last has the right
  // number under an undeclared name.
  const Case cases[] = {
      {R"({"Default": 0, "Merge": 10, "Ball": 13})", ""},
      {R"({"Ball": 13})", ""},
      {R"({"Ball": 12})", "field 'layers.Ball': is 12, the game's layer is 13"},
      {R"({"Balls": 13})", "field 'layers.Balls': the game declares no layer of this name"},
  };
  // The process id in the directory name keeps test processes running at the same time from
  // overwriting each other's scene file.
  const auto dir =
      std::filesystem::temp_directory_path() / ("cupfall-layers-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto file = dir / "scene.json";
  for (const Case& c : cases) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the load below opens it. Each case overwrites the file of the one before.
    std::ofstream(file) << R"({"format": "cupfall-scene", "version": 1, "layers": )" << c.layers
                        << R"(, "objects": []})";
    cf::World world;
    cf::ComponentRegistry registry;
    registerGameComponents(registry);
    try {
      loadGameScene(world, file, {}, registry);
      EXPECT_STREQ(c.message, "") << c.layers << " loaded";
    } catch (const cf::DataError& e) {
      // Here the message starts with the full path of the file, since the scene is loaded from
      // disk and not from a document built in memory.
      EXPECT_NE(std::string(e.what()).find(file.string() + ": " + c.message), std::string::npos)
          << c.layers << ": " << e.what();
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace cupfall::testing
