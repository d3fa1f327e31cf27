#pragma once
// The reward screens on the real game scene, headless: a session with a memory store and a
// scripted pointer, and the scene's clear screen shown so its parts can be driven.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/game/game_session.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/ui/rect.h"
#include "platform/ui/widgets.h"

namespace cupfall::testing {

class RewardFixture : public ::testing::Test {
 protected:
  struct Options {
    /// Runs on the store before the scene loads.
    std::function<void(cf::KeyValueStore&)> prepare;
    /// Seconds a headless rewarded video stays open, and how long it must be open to pay.
    double videoOpenSeconds = 1;
    double videoPaysAfter = 0.5;
  };

  void start(const Options& options) {
    session.reset();
    SessionOptions o;
    o.persistent = false;
    o.keepTrace = true;
    o.seed = 11;
    o.scenePath = std::string(CUPFALL_SOURCE_DIR) + "/assets/scenes/game.json";
    o.publisher.settings.developmentReportUrl.clear();
    o.publisher.analyticsCheckSeconds = 0;
    o.publisher.settings.adLoadFailureRate = 0;
    o.publisher.settings.headlessAdCloseSeconds = options.videoOpenSeconds;
    o.publisher.settings.rewardedSeconds = options.videoPaysAfter;
    o.beforeLoad = [prepare = options.prepare](cf::KeyValueStore& s) {
      s.setInt("BallStageLevel", 1);
      s.setInt("ClearZero", 111);  // no first-launch report
      if (prepare) prepare(s);
    };
    auto in = std::make_unique<cf::ScriptedInput>(o.screen);
    input = in.get();
    session = std::make_unique<GameSession>(o, std::move(in));
    frames(1);
    screens = world().find("Reward Screens");
    ASSERT_NE(screens, nullptr);
    ASSERT_TRUE(screens->activeSelf());
    // The clear screen inside the block shows at a clear; shown here to drive the board.
    cf::SceneObject& clearScreen = at("Ending Set");
    ASSERT_FALSE(clearScreen.activeSelf()) << "the clear screen is hidden until a clear";
    clearScreen.setActive(true);
    frames(1);
  }
  void start() { start(Options{}); }

  cf::World& world() { return session->world(); }
  cf::KeyValueStore& store() { return session->store(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i)
      session->step(kFrame);
  }
  void seconds(double s) { frames(static_cast<int>(s * 60 + 0.5)); }
  double now() { return world().time().time; }

  /// The object at `path` under the reward block.
  cf::SceneObject& at(const std::string& path) { return found(screens->findPath(path), path); }
  /// The object at `path` under the HUD.
  cf::SceneObject& hud(const std::string& path) {
    return found(world().find("HUD")->findPath(path), path);
  }
  static cf::SceneObject& found(cf::SceneObject* o, const std::string& path) {
    if (!o) throw std::runtime_error("no object at " + path);
    return *o;
  }
  template <class C>
  C& component(const std::string& path) {
    C* c = at(path).getComponent<C>();
    if (!c) throw std::runtime_error("no such component at " + path);
    return *c;
  }

  void press(cf::Vec2 p) { input->push({cf::PointerEvent::Kind::Down, p}); }
  void release(cf::Vec2 p) { input->push({cf::PointerEvent::Kind::Up, p}); }
  /// A tap at the middle of a widget's screen rectangle, then two frames.
  void tapOn(const cf::SceneObject& widget) {
    cf::Vec2 p = widget.getComponent<cf::UiRect>()->screenRect().center();
    press(p);
    release(p);
    frames(2);
  }
  /// Two screen rectangles share more than a sliver of area (half a pixel each way).
  static bool overlap(const cf::Rect& a, const cf::Rect& b) {
    constexpr float kSliver = 0.5f;
    return a.min.x < b.max().x - kSliver && b.min.x < a.max().x - kSliver &&
           a.min.y < b.max().y - kSliver && b.min.y < a.max().y - kSliver;
  }
  /// Trace lines of one kind.
  int count(const std::string& kind) {
    int n = 0;
    std::string tag = "\"event\":\"" + kind + "\"";
    for (const auto& line : session->trace()->lines())
      n += line.find(tag) != std::string::npos ? 1 : 0;
    return n;
  }

  static constexpr float kFrame = 1.0f / 60.0f;
  std::unique_ptr<GameSession> session;
  cf::ScriptedInput* input = nullptr;
  cf::SceneObject* screens = nullptr;
};

}  // namespace cupfall::testing
