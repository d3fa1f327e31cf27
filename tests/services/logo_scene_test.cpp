// The start-up scene from its real scene file: the logo's fade sequence, the background load
// of the game scene and the switch at 2.57 s or when loading ends, whichever is later.

#include "platform/core/scene_object.h"
#include "platform/core/trace.h"
#include "platform/scene/component_registry.h"
#include "platform/scene/scene_loader.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_components.h"
#include "platform/ui/widgets.h"
#include "services/publisher_components.h"
#include "services/vantora_splash.h"
#include "services_fixture.h"

namespace cupfall::testing {
namespace {

const std::string kLogoScene = std::string(CUPFALL_SOURCE_DIR) + "/assets/scenes/logo.json";

cf::ComponentRegistry logoRegistry() {
  cf::ComponentRegistry r;
  cf::registerUiComponents(r);
  Vantora::registerPublisherComponents(r);
  return r;
}

class LogoScene : public ServicesFixture {
 protected:
  /// Scene 0 the real start-up scene (optionally without its loader), scene 1 a small game.
  void start(bool withLoader = true) {
    makeWorld();
    world->addSystem<cf::UiSystem>(*world);
    world->registerScene(0, "logo", [withLoader](cf::World& w) {
      cf::DataValue doc = cf::loadDataFile(kLogoScene);
      if (!withLoader) {
        for (auto& [key, value] : doc.asObject()) {
          if (key != "objects") continue;
          auto objects = value.asArray();
          std::erase_if(objects, [](const cf::DataValue& o) {
            return o.find("name")->asText() == "Scene Transfer";
          });
          value = cf::DataValue::array(objects);
        }
      }
      cf::buildScene(w, doc, logoRegistry(), kLogoScene);
    });
    world->registerScene(1, "game", [](cf::World& w) { w.create("Game Root"); });
    world->loadSceneNow(0);
  }
  /// Runs 60 frames a second until `t`, noting when the game came in and the logo went.
  void runUntil(double t) {
    while (world->time().realtime < t - 1e-9) {
      world->step(1.0f / 60);
      double now = world->time().realtime;
      if (gameAt < 0 && world->activeSceneIndex() == 1) gameAt = now;
      if (logoGoneAt < 0 && !world->find("Logo Screen")) logoGoneAt = now;
      if (gameAt < 0 && logoGoneAt < 0) logoAlphaSeen = std::max(logoAlphaSeen, logoAlpha());
    }
  }
  float logoAlpha() {
    auto* logo = world->find("Logo");
    return logo ? logo->getComponent<cf::UiImage>()->color.a : 0;
  }

  double gameAt = -1;
  double logoGoneAt = -1;
  float logoAlphaSeen = 0;
};

TEST_F(LogoScene, AFastLoadStillWaitsForTheLogoSequence) {
  start();
  runUntil(1.0);
  EXPECT_EQ(world->activeSceneIndex(), 0) << "loaded at once, but held";
  ASSERT_NE(world->find("Game Root"), nullptr) << "the game scene is built in the background";
  runUntil(2.9);
  EXPECT_NEAR(gameAt, 2.57, 0.06);
  EXPECT_GT(logoAlphaSeen, 0.99f) << "the logo faded in fully";
  EXPECT_NE(world->find("Logo Screen"), nullptr) << "kept across the switch, fading over the game";
  runUntil(3.5);
  EXPECT_NEAR(logoGoneAt, 3.23, 0.1);
}

TEST_F(LogoScene, ASlowLoadSwitchesWhenLoadingEnds) {
  start();
  // The game scene becomes available only at 5 s: its loader starts late.
  world->find("Scene Transfer")->setActive(false);
  runUntil(5.0);
  EXPECT_EQ(gameAt, -1);
  EXPECT_NEAR(logoGoneAt, 3.23, 0.1) << "the logo screen goes on its own schedule";
  world->find("Scene Transfer")->setActive(true);
  runUntil(5.2);
  EXPECT_NEAR(gameAt, 5.0, 0.06);
}

TEST_F(LogoScene, WithoutALoaderTheGameSceneIsLoadedDirectly) {
  start(/*withLoader=*/false);
  runUntil(3.0);
  EXPECT_NEAR(gameAt, 2.57, 0.06);
  EXPECT_TRUE(log.contains("no scene loader"));
}

}  // namespace
}  // namespace cupfall::testing
