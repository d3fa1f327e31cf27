#pragma once
// Scenario tests on the real game scene, headless: a session with a memory store, a scripted
// pointer and the trace kept in memory.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/game/game_driver.h"
#include "app/game/game_session.h"
#include "balls/ball_pool.h"
#include "balls/launch_cup.h"
#include "course/goal_cup.h"
#include "model/tuning.h"
#include "platform/core/scene_object.h"
#include "platform/input/input.h"
#include "platform/physics/sphere_collider.h"
#include "platform/ui/rect.h"
#include "platform/ui/widgets.h"
#include "registry/game_parts.h"
#include "stage/stage_flow.h"
#include "stage/stage_layout.h"
#include "ui/hud.h"

namespace cupfall::testing {

class GameFixture : public ::testing::Test {
 protected:
  /// Starts a session at `stageNumber`; `prepare` may set more saved state first.
  void start(int stageNumber = 0, std::function<void(cf::KeyValueStore&)> prepare = {},
             bool firstLaunch = false) {
    driver.reset();
    SessionOptions o;
    o.persistent = false;
    o.keepTrace = true;
    o.seed = seed;
    o.scenePath = std::string(CUPFALL_SOURCE_DIR) + "/assets/scenes/game.json";
    o.publisher.settings.developmentReportUrl.clear();  // no access report from game tests
    o.publisher.analyticsCheckSeconds = 0;
    o.publisher.settings.adLoadFailureRate = 0;  // ads load at the first try
    o.beforeLoad = [=](cf::KeyValueStore& s) {
      s.setInt("BallStageLevel", stageNumber);
      if (!firstLaunch) s.setInt("ClearZero", 111);
      if (prepare) prepare(s);
    };
    if (configure) configure(o);
    drive(o);
  }
  /// Starts a session on `o` under the driver.
  void drive(SessionOptions o) {
    driver.reset();
    driver = std::make_unique<GameDriver>(std::move(o));
    session = &driver->session();
    input = &driver->pointer();
  }

  cf::World& world() { return session->world(); }
  void frames(int n) { driver->frames(n); }
  void seconds(double s) { driver->seconds(s); }
  /// The game's parts in the session's scene.
  GameParts& parts() const { return *GameParts::of(session->world()); }
  /// The stage model of the session.
  const StageRun& run() const { return session->stage(); }
  /// The arrivals a clear needs.
  int clearMinimum() { return Tuning::of(world()).clearMinimum; }
  /// The stage flow of the scene.
  cupfall::StageFlow& flow() { return *parts().flow; }
  /// Brings the balls in play to `n`, as balls poured into play would (no fail on the way).
  void setBallsInPlay(int n) {
    int delta = n - run().ballsInPlay();
    if (delta != 0) stageFactsOf(world())->ballsSpawned(delta);
  }
  /// Fails the attempt unless it ended, and presses RETRY through the pointer once it shows.
  void retry() { ASSERT_TRUE(driver->retry()) << "no retry button showed"; }
  /// Clears the stage the way the goal cup does (50 balls in play, all of them arriving) and
  /// waits for the clear screen's NEXT.
  void clearToNext() {
    setBallsInPlay(run().arrivals() + clearMinimum());
    for (int i = 0; i < clearMinimum(); ++i)
      arrive();
    cf::SceneObject* next = world().find("Next Btn");
    for (int i = 0; i < 600 && !(next->activeInHierarchy() && next->localScale().x > 0.99f); ++i)
      frames(1);
  }
  /// Taps NEXT and runs through the payout to the next stage.
  void pressNext() {
    tapOn(*world().find("Next Btn"));
    for (int i = 0; i < 600 && run().phase() == StagePhase::PayingOut; ++i)
      frames(1);
  }
  void clearAndAdvance() {
    clearToNext();
    pressNext();
  }

  /// Trace lines of one kind, in order.
  std::vector<std::string> events(const std::string& kind) const { return driver->events(kind); }
  int count(const std::string& kind) const { return driver->count(kind); }

  /// A press in the middle of the screen, away from every button.
  static constexpr cf::Vec2 kPlayPoint{270, 430};
  void press(cf::Vec2 at = kPlayPoint) { input->push({cf::PointerEvent::Kind::Down, at}); }
  void release(cf::Vec2 at = kPlayPoint) { input->push({cf::PointerEvent::Kind::Up, at}); }
  void move(cf::Vec2 at) { input->push({cf::PointerEvent::Kind::Move, at}); }
  /// A tap at the middle of a widget's screen rectangle, then two frames.
  void tapOn(const cf::SceneObject& widget) { driver->press(widget); }
  /// Opens the settings panel with its button, presses a toggle (0 sound, 1 haptics) and
  /// closes the panel again, all through the pointer.
  void pressToggle(int index) {
    Hud& hud = *parts().hud;
    tapOn(*hud.settingBtn);
    tapOn(hud.settingBtns[static_cast<std::size_t>(index)]->object());
    tapOn(*hud.settingBtn);
  }

  /// Balls now under the launch cup and active.
  int activeBalls() const {
    cf::SceneObject& cup = parts().cup->object();
    int n = 0;
    for (int i = 0; i < cup.childCount(); ++i)
      n += cup.child(i)->activeSelf() && cup.child(i)->getComponent<BallState>() ? 1 : 0;
    return n;
  }

  /// A ball dropped into the goal cup's counting volume, counted by its trigger in the
  /// physics step of the frame that follows.
  BallState* arrive() { return driver->dropIntoGoal(); }

  static constexpr float kFrame = 1.0f / 60.0f;
  std::uint64_t seed = 7;
  /// Changes the session's options last, before start() starts it.
  std::function<void(SessionOptions&)> configure;
  std::unique_ptr<GameDriver> driver;
  GameSession* session = nullptr;
  cf::ScriptedInput* input = nullptr;
};

}  // namespace cupfall::testing
