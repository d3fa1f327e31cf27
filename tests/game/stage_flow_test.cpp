// The stage cycle on the real scene: layout by stage number, retry, next stage.

#include <chrono>
#include <set>
#include <thread>

#include "platform/physics/physics_world.h"
#include "platform/sdk/ad_mediation.h"
#include "platform/sdk/analytics.h"
#include "services/ads_manager.h"
#include "services/custom_review_manager.h"
#include "services/time_interstitial_shower.h"
#include "stage/course_data.h"
#include "tests/game/game_fixture.h"

namespace cupfall::testing {
namespace {

class StageFlow : public GameFixture {
 protected:
  int activeSections() {
    int n = 0;
    for (CourseSection* s : parts().layout->sections)
      n += s->object().activeSelf();
    return n;
  }
};

// The stage table is the rule's own data: each listed stage number lays out its section count,
// every section shows the pattern of that number, and the goal sits at the table's height.
TEST_F(StageFlow, LayoutFollowsTheSectionTableAndPatternIndex) {
  const StageTable table =
      loadCourse(std::string(CUPFALL_SOURCE_DIR) + "/assets/course/stages.json").stages;
  ASSERT_FALSE(table.sectionCounts.empty());
  for (int stage = 0; stage < static_cast<int>(table.sectionCounts.size()); ++stage) {
    start(stage);
    frames(1);
    int n = table.sectionCounts[static_cast<std::size_t>(stage)];
    EXPECT_EQ(activeSections(), n) << "stage number " << stage;
    for (int i = 0; i < n; ++i) {
      const CourseSection& section = *parts().layout->sections[i];
      EXPECT_EQ(section.shownPattern, section.patternChild(stage)) << "stage number " << stage;
    }
    EXPECT_FLOAT_EQ(parts().layout->goal->object().position().y,
                    table.goalHeights[static_cast<std::size_t>(n - table.goalFewest)])
        << "stage number " << stage;
  }
}

TEST_F(StageFlow, FromStage20TheCountIsDrawnAndFrom21ThePatternsToo) {
  start(20);
  frames(1);
  EXPECT_GE(activeSections(), 3);
  EXPECT_LE(activeSections(), 6);
  for (int i = 0; i < activeSections(); ++i) {
    EXPECT_EQ(parts().layout->sections[i]->shownPattern, 22);
  }

  start(21);
  frames(1);
  std::set<int> counts;
  for (int attempt = 0; attempt < 12; ++attempt) {
    std::vector<int> before;
    for (CourseSection* s : parts().layout->sections)
      before.push_back(s->shownPattern);
    retry();
    seconds(2.05);  // the next retry is taken once this one's pause is over
    counts.insert(activeSections());
    for (int i = 0; i < activeSections(); ++i) {
      int p = parts().layout->sections[i]->shownPattern;
      EXPECT_GE(p, 2);
      EXPECT_LE(p, 21);
      if (before[i] != 0) {
        EXPECT_NE(p, before[i]) << "a section never repeats its pattern";
      }
    }
  }
  EXPECT_GT(counts.size(), 1u) << "retries of late stages change the section count";
}

TEST_F(StageFlow, FirstLaunchReportsAndSavesOnce) {
  start(0, {}, /*firstLaunch=*/true);
  frames(1);
  EXPECT_EQ(session->store().getInt("ClearZero", 0), 111);
  ASSERT_GE(count("save"), 1);
  EXPECT_NE(events("save")[0].find("ClearZero"), std::string::npos);
  auto analytics = events("analytics");
  ASSERT_GE(analytics.size(), 2u);
  EXPECT_NE(analytics[0].find("\"Clear\",\"Stage\":\"Stage 0\""), std::string::npos);
  EXPECT_NE(analytics[1].find("\"Try\",\"Stage\":\"Stage 1\""), std::string::npos);
  // The analytics SDK answers from its own thread; the first-launch report raised before its
  // answer reaches the SDK once it is ready instead of being lost.
  auto* sdk = world().service<cf::AnalyticsSdk>();
  for (int i = 0; i < 2000 && sdk->events().size() < 3; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    frames(1);
  }
  ASSERT_GE(sdk->events().size(), 3u);
  EXPECT_EQ(sdk->events()[0].name, cf::AnalyticsSdk::kEventAppOpen);
  EXPECT_EQ(sdk->events()[1].name, "Clear");
  EXPECT_EQ(std::get<std::string>(sdk->events()[1].parameters[0].value), "Stage 0");

  start(0);  // a later launch: the mark is there
  frames(1);
  EXPECT_EQ(count("save"), 0);
}

TEST_F(StageFlow, EveryStartHasItsBallsInTheCupAndCounted) {
  start(3);
  for (int attempt = 0; attempt < 6; ++attempt) {
    frames(1);
    int n = run().ballsInPlay();
    EXPECT_GE(n, 5);
    EXPECT_LE(n, 8);
    EXPECT_EQ(activeBalls(), n) << "the HUD's reset must run before the cup's refill";
    retry();
    seconds(2.1);
  }
}

// The driver fails an attempt the way the course does: the cup's balls go through a brick of
// the other colour, which puts them back in the pool and tells the stage.
TEST_F(StageFlow, DestroyingTheBallsInPlayTakesThemThroughABrickBackToThePool) {
  start(1);
  ASSERT_TRUE(driver->runUntil([&] { return run().ballsInPlay() > 0; }, 2));
  ASSERT_LT(parts().pool->freeBalls.size(), static_cast<std::size_t>(parts().pool->poolSize));
  driver->destroyBallsInPlay();
  EXPECT_EQ(run().phase(), StagePhase::Failed);
  EXPECT_EQ(parts().pool->freeBalls.size(), static_cast<std::size_t>(parts().pool->poolSize))
      << "every ball back in the pool, as only a brick puts it";
  EXPECT_EQ(activeBalls(), 0);
}

TEST_F(StageFlow, RetryKeepsStageAndPhysicsAndIgnoresASecondPress) {
  start(4);
  frames(2);
  auto* physics = world().system<cf::PhysicsWorld>();
  physics->setGravity({0, -30, 0});
  world().setFixedDeltaTime(0.03f);
  auto resets = [&] { return count("notification"); };
  int before = resets();
  driver->destroyBallsInPlay();
  cf::SceneObject& button = parts().hud->retryBtn->object();
  ASSERT_TRUE(driver->runUntil([&] { return shown(button); }, 2));
  driver->press(button);
  driver->press(button);  // the button went with the first press: nothing
  seconds(2.2);
  EXPECT_EQ(resets() - before, 1);
  EXPECT_EQ(parts().layout->stageNumber, 4);
  EXPECT_EQ(run().stageNumber(), 4);
  EXPECT_EQ(physics->gravity(), (cf::Vec3{0, -30, 0}));
  EXPECT_FLOAT_EQ(world().time().fixedDeltaTime, 0.03f);
  EXPECT_FLOAT_EQ(world().timeScale(), 1);
  retry();  // the next fail's retry is a new one
  frames(1);
  EXPECT_EQ(resets() - before, 2);
}

TEST_F(StageFlow, RetryHidesTheButtonThatWasPressed) {
  start(0);
  frames(1);
  cf::SceneObject& button = parts().hud->retryBtn->object();
  button.setActive(true);
  flow().retry(&button);
  EXPECT_FALSE(button.activeSelf());
}

TEST_F(StageFlow, NextStageReportsAdvancesRestoresPhysicsAndSaves) {
  start(4);
  frames(2);
  auto* physics = world().system<cf::PhysicsWorld>();
  clearToNext();
  physics->setGravity({0, -50, 0});
  world().setFixedDeltaTime(0.03f);
  session->trace()->event("next_pressed");
  pressNext();
  std::vector<std::string> after;
  bool pressed = false;
  for (const std::string& line : session->trace()->lines()) {
    pressed = pressed || line.find("next_pressed") != std::string::npos;
    bool sequence = line.find("Clear") != std::string::npos ||
                    line.find("resetStage") != std::string::npos ||
                    line.find("\"event\":\"save\"") != std::string::npos;
    if (pressed && sequence) after.push_back(line);
  }
  ASSERT_GE(after.size(), 3u);
  // The clear report carries the shown number of the stage just cleared, before the reset.
  EXPECT_NE(after[0].find("\"Clear\",\"Stage\":\"Stage 5\""), std::string::npos) << after[0];
  EXPECT_NE(after[1].find("resetStage"), std::string::npos) << after[1];
  EXPECT_NE(after.back().find("\"event\":\"save\""), std::string::npos);
  EXPECT_NE(after.back().find("BallStageLevel"), std::string::npos);
  EXPECT_EQ(parts().layout->stageNumber, 5);
  EXPECT_EQ(session->store().getInt("BallStageLevel", 0), 5);
  EXPECT_EQ(physics->gravity(), (cf::Vec3{0, -19.62f, 0}));
  EXPECT_FLOAT_EQ(world().time().fixedDeltaTime, 0.02f);
}

TEST_F(StageFlow, ReviewIsRequestedOnceAfterTheStageShownAsTen) {
  for (int level : {8, 9, 10}) {
    start(level);
    frames(1);
    clearAndAdvance();
    EXPECT_EQ(world().service<Vantora::CustomReviewManager>()->requests, level == 9 ? 1 : 0)
        << level;
  }
}

// The next press from the third stage on asks for an interstitial; its close leads to the payout.
TEST_F(StageFlow, TheNextPressInterstitialStandsTimeStillAndItsCloseLeadsToThePayout) {
  start(3);
  seconds(5);  // the ad SDK starts, then the interstitial loads 3 s after the banner
  ASSERT_TRUE(world().service<Vantora::AdsManager>()->IsInterstitialReady());
  world().service<Vantora::TimeInterstitialShower>()->SetInterval(0);  // the pacing lets it through
  clearToNext();
  ASSERT_EQ(run().phase(), StagePhase::Cleared);
  tapOn(parts().hud->nextBtn->object());
  EXPECT_FLOAT_EQ(world().timeScale(), 0);
  EXPECT_EQ(run().phase(), StagePhase::Cleared) << "the payout waits for the close";
  tapOn(parts().hud->nextBtn->object());  // a second press while the ad shows asks nothing
  world().service<cf::AdMediationSdk>()->closeFullScreenAd();
  EXPECT_FLOAT_EQ(world().timeScale(), 1);
  EXPECT_EQ(run().phase(), StagePhase::PayingOut);
  EXPECT_FALSE(parts().hud->nextBtn->object().activeSelf()) << "the clear screen went";
  seconds(3);
  EXPECT_EQ(run().stageNumber(), 4);
  EXPECT_EQ(session->store().getInt("BallStageLevel", 0), 4);
}

// An interstitial shown while the stage is not on its clear screen (the developer panel shows
// one) only stands time still: its close pays nothing out and leaves the stage where it is.
TEST_F(StageFlow, AnInterstitialOutsideTheClearScreenNeverAdvancesTheStage) {
  struct Case {
    const char* when;
    std::function<void()> reach;
    StagePhase phase;
  };
  const std::vector<Case> cases = {
      {"ready", [] {}, StagePhase::Ready},
      {"failed", [&] { driver->destroyBallsInPlay(); }, StagePhase::Failed},
      {"cleared, before the next press", [&] { clearToNext(); }, StagePhase::Cleared},
  };
  for (const Case& c : cases) {
    start(3);
    seconds(5);  // the interstitial loads
    c.reach();
    ASSERT_EQ(run().phase(), c.phase) << c.when;
    int layouts = count("stage_layout");
    ASSERT_TRUE(world().service<Vantora::AdsManager>()->ShowInterstitial("IS")) << c.when;
    EXPECT_FLOAT_EQ(world().timeScale(), 0) << c.when;
    world().service<cf::AdMediationSdk>()->closeFullScreenAd();
    EXPECT_FLOAT_EQ(world().timeScale(), 1) << c.when;
    seconds(3);
    EXPECT_EQ(run().phase(), c.phase) << c.when;
    EXPECT_EQ(run().stageNumber(), 3) << c.when;
    EXPECT_EQ(count("stage_layout"), layouts) << c.when;
    EXPECT_EQ(count("coins_paid"), 0) << c.when;
    EXPECT_EQ(session->store().getInt("BallStageLevel", 0), 3) << c.when;
  }
}

// The restart button reloads the scene while the ad SDK and the session live on: the SDK's
// notifications reach only the new hub, and the session still sees the new scene's stage ends.
TEST_F(StageFlow, AfterTheRestartButtonReloadsTheSceneAdsReachTheNewHubAndStageEndsAreSeen) {
  start(1);
  frames(1);
  // Hidden in play; a tester shows it.
  parts().hud->reStartBtn->setActive(true);
  tapOn(*parts().hud->reStartBtn);
  ASSERT_EQ(count("stage_layout"), 2) << "the scene was reloaded";
  seconds(5);  // the ad SDK starts and the interstitial loads
  clearToNext();
  auto* ads = world().service<cf::AdMediationSdk>();
  ASSERT_TRUE(world().service<Vantora::AdsManager>()->ShowInterstitial("IS"));
  EXPECT_FLOAT_EQ(world().timeScale(), 0);
  ads->closeFullScreenAd();
  EXPECT_FLOAT_EQ(world().timeScale(), 1) << "the new hub heard the close";
  ASSERT_EQ(count("stage_layout"), 2) << "an interstitial the next press did not ask pays nothing";
  tapOn(parts().hud->nextBtn->object());
  seconds(3);
  ASSERT_EQ(count("stage_layout"), 3) << "the next press led the new HUD to the next stage";

  // Play the second stage: take the cup, let go, and tap now and then (the colour
  // lesson waits for a tap) until the stage ends.
  seconds(1.1);
  press();
  frames(1);
  release();
  for (int s = 0; s < 120 && session->stageEnds().size() < 2; ++s) {
    seconds(1);
    press();
    release();
  }
  ASSERT_EQ(session->stageEnds().size(), 2u) << "the clear of the reloaded scene, then stage 2";
  EXPECT_EQ(session->stageEnds()[0].stage, 1);
  EXPECT_EQ(session->stageEnds()[1].stage, 2);
  EXPECT_EQ(count("stage_end"), 2);
}

TEST_F(StageFlow, AnInterstitialThatFailsToOpenDoesNotHoldTheNextStage) {
  start(3);
  seconds(5);
  auto* ads = world().service<cf::AdMediationSdk>();
  ads->settings().displayFailureRate = 1;
  world().service<Vantora::TimeInterstitialShower>()->SetInterval(0);  // the pacing lets it through
  ASSERT_TRUE(world().service<Vantora::AdsManager>()->IsInterstitialReady());
  clearToNext();
  tapOn(parts().hud->nextBtn->object());
  EXPECT_FLOAT_EQ(world().timeScale(), 1);
  EXPECT_EQ(run().phase(), StagePhase::PayingOut);
  EXPECT_FALSE(parts().hud->nextBtn->object().activeSelf())
      << "the payout goes on without the hidden notification";
}

// The last ball destroyed fails the attempt; the goal cup's stall watch, still looking, must
// not fail it again once nothing moves any more.
TEST_F(StageFlow, AStallAfterTheLastBallWentFailsTheAttemptOnce) {
  start(3);
  ASSERT_TRUE(driver->tipCupAt(0));
  ASSERT_TRUE(driver->runUntilPhase(StagePhase::Pouring, 3));
  seconds(1);
  driver->destroyBallsInPlay();
  ASSERT_EQ(run().phase(), StagePhase::Failed);
  seconds(20);  // long past the stall watch's still seconds
  EXPECT_EQ(count("fail_screen"), 1);
  EXPECT_EQ(count("clear_action"), 0) << "an ended attempt has nothing to settle";
  EXPECT_EQ(run().phase(), StagePhase::Failed);
}

}  // namespace
}  // namespace cupfall::testing
