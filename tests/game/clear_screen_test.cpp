// The clear screen on the real scene, through the pointer: one payout and one advance per
// stage whatever is pressed when, the rewarded payout, and the colour themes drawn for every
// attempt from stage number 3 on.

#include <string>

#include "platform/render/camera.h"
#include "platform/sdk/ad_mediation.h"
#include "platform/ui/widgets.h"
#include "presentation/theme_picker.h"
#include "services/ads_manager.h"
#include "services/time_interstitial_shower.h"
#include "tests/game/game_fixture.h"
#include "ui/video_gauge.h"

namespace cupfall::testing {
namespace {

class ClearScreen : public GameFixture {
 protected:
  /// Starts at `stage` with `coins` saved and headless videos that close after `openSeconds`
  /// (paying as they close when open `paysAfter` by then), and waits until a rewarded video is
  /// ready.
  void begin(int stage, int coins, double openSeconds, double paysAfter) {
    configure = [=](SessionOptions& o) {
      o.publisher.settings.headlessAdCloseSeconds = openSeconds;
      o.publisher.settings.rewardedSeconds = paysAfter;
    };
    start(stage, [coins](cf::KeyValueStore& s) { s.setInt("CoinCount", coins); });
    ui = parts().hud;
    auto* ads = world().service<Vantora::AdsManager>();
    for (int i = 0; i < 30 * 60 && !ads->IsRewardedReady(); ++i)
      frames(1);
    ASSERT_TRUE(ads->IsRewardedReady());
  }
  /// Clears with `balls` arrivals and waits for the reward choice; the seconds it took.
  void clearToRewardChoice(int balls) {
    setBallsInPlay(run().arrivals() + balls);
    for (int i = 0; i < balls; ++i)
      arrive();
    for (int i = 0; i < 10 * 60 && !ui->rvGetBtn->activeInHierarchy(); ++i)
      frames(1);
    ASSERT_TRUE(ui->rvGetBtn->activeInHierarchy()) << "the reward choice opened";
    choiceOpenedAt = world().time().time;
  }
  /// Runs until `s` seconds after the reward choice opened.
  void untilAfterChoice(double s) {
    while (world().time().time - choiceOpenedAt < s)
      frames(1);
  }
  /// A tap where the next button stands, shown or not, as an impatient player would.
  void tapWhereNextIs() {
    cf::Vec2 at = ui->nextBtn->screenRect().center();
    press(at);
    release(at);
    frames(2);
  }
  bool nextButtonShown() {
    const cf::SceneObject& next = ui->nextBtn->object();
    return next.activeInHierarchy() && next.localScale().x > 0.99f;
  }
  VideoGauge& gauge() { return *world().find("Video Reward")->getComponent<VideoGauge>(); }
  std::string earnedText() {
    return ui->endingSet->findPath("Coins/Value")->getComponent<cf::UiText>()->text;
  }

  Hud* ui = nullptr;
  double choiceOpenedAt = 0;
};

// The next button comes back while the rewarded payout runs (its own delay from the reward
// choice shows it) and while the video is still on screen (its delay again, or 3 s after the
// video request): pressing it there pays nothing twice and advances the stage once.
TEST_F(ClearScreen, OnePayoutAndOneAdvancePerStageWhateverIsPressedWhen) {
  struct Case {
    const char* name;
    double videoOpen, videoPaysAfter;
    double videoPressAt;  // seconds after the reward choice opened; below 0: no video
    bool rewarded;
  };
  const Case cases[] = {
      {"next pressed during the rewarded payout", 0.5, 0.3, 0, true},
      {"next pressed while the video plays", 5, 4.5, 0.2, false},
      {"the video closes without paying", 1, 5, 1.7, false},
      {"no video", 1, 0.3, -1, false},
  };
  constexpr int kStartStage = 1;
  constexpr int kSavedCoins = 5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    begin(kStartStage, kSavedCoins, c.videoOpen, c.videoPaysAfter);
    clearToRewardChoice(160);
    ASSERT_EQ(run().coins(), 2);
    EXPECT_EQ(earnedText(), "+2");
    int multiplier = 1;
    if (c.videoPressAt >= 0) {
      untilAfterChoice(c.videoPressAt);
      tapOn(*ui->rvGetBtn);
      ASSERT_TRUE(gauge().pressed());
      multiplier = gauge().multiplier();
    }
    // Taps where next is, every 0.3 s, until the stage has moved on.
    for (int i = 0; i < 40 && run().stageNumber() == kStartStage; ++i) {
      tapWhereNextIs();
      seconds(0.3);
    }
    seconds(3);  // long after any video would have paid
    int paid = c.rewarded ? 2 * multiplier : 2;
    EXPECT_EQ(count("payout"), 1);
    EXPECT_EQ(count("coins_paid"), 1);
    EXPECT_EQ(count("stage_layout"), 2) << "one advance";
    EXPECT_EQ(run().stageNumber(), kStartStage + 1);
    EXPECT_EQ(session->store().getInt("CoinCount", 0), kSavedCoins + paid);
    EXPECT_EQ(run().coinTotal(), kSavedCoins + paid);
    EXPECT_EQ(multiplier > 1, c.rewarded || c.videoPressAt >= 0) << "the gauge picked 2, 3 or 5";
  }
}

// The rank-up scrolls for one second whatever the gain, so the reward choice opens 2 s after
// the score: 0.5 s to the pop, 0.4 s before the scroll, the scroll, 0.1 s to the announcement.
// A gain of 50 or more scrolls 50 steps, each shorter than two frames.
TEST_F(ClearScreen, TheRewardChoiceOpensTwoSecondsAfterTheScoreWhateverTheGain) {
  struct Case {
    int balls;  // the score
    int gain;   // from rank 16433: 3 and a third of the score
  };
  const Case cases[] = {{50, 19}, {120, 43}, {141, 50}, {150, 53}, {160, 56}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.balls);
    begin(1, 0, 1, 0.5);
    setBallsInPlay(run().arrivals() + c.balls);
    for (int i = 0; i < c.balls; ++i)
      arrive();
    for (int i = 0; i < 10 * 60 && run().phase() != StagePhase::Cleared; ++i)
      frames(1);
    ASSERT_EQ(run().phase(), StagePhase::Cleared);
    const double scoredAt = world().time().time;
    clearToRewardChoice(0);
    EXPECT_NEAR(choiceOpenedAt - scoredAt, 2.0, 1.5 / 60);
    EXPECT_EQ(ui->endingSet->findPath("Ranking Board/Gain")->getComponent<cf::UiText>()->text,
              "+" + std::to_string(c.gain));
  }
}

// From the third stage on next asks for an interstitial; pressed again during the rewarded
// payout it asks for none, and the interstitial pacing is left as it was.
TEST_F(ClearScreen, NextDuringTheRewardedPayoutAsksForNoInterstitial) {
  begin(3, 0, 0.5, 0.3);
  world().service<Vantora::TimeInterstitialShower>()->SetInterval(0);  // the pacing allows one
  ASSERT_TRUE(world().service<Vantora::AdsManager>()->IsInterstitialReady());
  clearToRewardChoice(160);
  tapOn(*ui->rvGetBtn);
  for (int i = 0; i < 5 * 60 && run().phase() != StagePhase::PayingOut; ++i)
    frames(1);
  ASSERT_EQ(run().phase(), StagePhase::PayingOut) << "the video paid";
  untilAfterChoice(2.1);  // the next button's own delay has shown it meanwhile
  ASSERT_TRUE(nextButtonShown());
  tapOn(ui->nextBtn->object());
  int interstitials = 0;
  for (const auto& call : world().service<cf::AdMediationSdk>()->calls())
    interstitials += call.what.rfind("show interstitial", 0) == 0 ? 1 : 0;
  EXPECT_EQ(interstitials, 0);
  EXPECT_FLOAT_EQ(world().timeScale(), 1);
  seconds(3);
  EXPECT_EQ(count("stage_layout"), 2);
  EXPECT_EQ(count("payout"), 1);
}

// The rewarded payout pays the multiplied coins alone, and the clear screen says so as they fly.
TEST_F(ClearScreen, TheRewardedVideoPaysTheCoinsTimesTheGaugesMultiplier) {
  begin(1, 0, 0.5, 0.3);
  clearToRewardChoice(160);
  untilAfterChoice(0.4);
  tapOn(*ui->rvGetBtn);
  int multiplier = gauge().multiplier();
  EXPECT_FALSE(ui->rvGetBtn->activeSelf()) << "the video button goes while the video is asked for";
  seconds(1.1);  // the request 0.5 s after the press, the reward as the video closes 0.5 s later
  ASSERT_EQ(run().phase(), StagePhase::PayingOut);
  EXPECT_EQ(run().payout(), 2 * multiplier);
  EXPECT_EQ(earnedText(), "+" + std::to_string(2 * multiplier));
  EXPECT_FALSE(gauge().swinging());
  seconds(2.6);
  EXPECT_EQ(session->store().getInt("CoinCount", -1), 2 * multiplier);
}

// From stage number 3 on every attempt draws a theme: at start, at a retry and at the next
// stage; the first three stages keep the scene's colours.
TEST_F(ClearScreen, ThemesAreDrawnByStageNumberAtStartAndAtEveryLayout) {
  struct Case {
    int stage;
    int atStart, afterRetry, afterNext;  // draws so far
  };
  const Case cases[] = {{1, 0, 0, 0}, {2, 0, 0, 1}, {3, 1, 2, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stage);
    start(c.stage);
    frames(2);
    ThemePicker& themes = *world().find("Themes")->getComponent<ThemePicker>();
    const cf::Color sceneColour = themes.camera->backgroundColor;
    EXPECT_EQ(count("theme"), c.atStart);
    retry();
    EXPECT_EQ(count("theme"), c.afterRetry);
    clearAndAdvance();
    ASSERT_EQ(run().stageNumber(), c.stage + 1);
    EXPECT_EQ(count("theme"), c.afterNext);
    if (c.afterNext == 0) {
      EXPECT_EQ(themes.theme(), -1);
      EXPECT_EQ(themes.camera->backgroundColor, sceneColour);
      continue;
    }
    std::string last = events("theme").back();
    EXPECT_NE(last.find("\"stage\":" + std::to_string(c.stage + 1)), std::string::npos) << last;
    auto theme = static_cast<std::size_t>(themes.theme());
    EXPECT_EQ(themes.camera->backgroundColor, themes.backgroundColors[theme]);
  }
}

}  // namespace
}  // namespace cupfall::testing
