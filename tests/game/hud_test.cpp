// The HUD's ball count, fill bar, counter, toggles and screens, on the real scene.

#include "platform/audio/sound.h"
#include "platform/ui/widgets.h"
#include "tests/game/game_fixture.h"
#include "ui/game_sound.h"

namespace cupfall::testing {
namespace {

class HudTest : public GameFixture {
 protected:
  void SetUp() override {
    start(1);
    frames(1);
    ui = parts().hud;
  }
  bool retryShown() const { return ui->retryBtn->object().activeSelf(); }
  /// A text of the clear screen, by its path under the clear screen.
  std::string clearScreenText(const std::string& path) const {
    cf::SceneObject* o = ui->endingSet->findPath(path);
    return o ? o->getComponent<cf::UiText>()->text : "(no " + path + ")";
  }
  Hud* ui = nullptr;
};

// Balls of the launch cup's set go through the top row: a brick of their colour multiplies them,
// one of the other colour destroys them. The attempt fails when the last ball in play goes.
TEST_F(HudTest, TheLastBallDestroyedFailsAndOnlyThat) {
  struct Case {
    int multiplied;  // balls through a brick of their colour first
    int left;        // balls in play left by the destroying brick; -1: none destroyed
    bool fails;
  };
  const Case cases[] = {{1, -1, false}, {0, 0, true}, {0, 1, false}, {2, 0, true}, {2, 3, false}};
  for (const Case& c : cases) {
    SetUp();
    int inPlay = run().ballsInPlay();
    ASSERT_GT(inPlay, 3) << "the cup's set";
    for (int i = 0; i < c.multiplied; ++i) {
      int multiplier = driver->multiplyOne();
      ASSERT_GT(multiplier, 1);
      inPlay += multiplier - 1;
    }
    ASSERT_EQ(run().ballsInPlay(), inPlay) << "the spawned balls are in play";
    if (c.left >= 0) {
      ASSERT_TRUE(driver->destroyBalls(inPlay - c.left));
      inPlay = c.left;
    }
    std::string label =
        std::to_string(c.multiplied) + " multiplied, " + std::to_string(c.left) + " left";
    EXPECT_EQ(run().ballsInPlay(), inPlay) << label;
    EXPECT_EQ(run().phase() == StagePhase::Failed, c.fails) << label;
    seconds(1.1);
    EXPECT_EQ(retryShown(), c.fails) << label;
  }
}

TEST_F(HudTest, TheRetryButtonShowsOneSecondAfterTheFail) {
  driver->destroyBallsInPlay();
  seconds(0.95);
  EXPECT_FALSE(retryShown());
  seconds(0.1);
  EXPECT_TRUE(retryShown());
  EXPECT_TRUE(ui->blackBG->activeSelf());
}

// Through the pointer: the settings button and the dimming layer both close the panel, a tap on
// the panel itself does not, and once it is closed the cup can be taken again.
TEST_F(HudTest, TheSettingsPanelClosesByItsButtonAndByATapOnTheDimmedArea) {
  seconds(1.1);
  cf::SceneObject& panel = ui->settingPanel->object();
  struct Case {
    const char* closer;
    cf::Vec2 at;
  };
  const Case cases[] = {{"the settings button", {}}, {"the dimmed area", {270, 900}}};
  for (const Case& c : cases) {
    tapOn(*ui->settingBtn);
    ASSERT_TRUE(panel.activeSelf()) << "the button opens the panel";
    EXPECT_TRUE(ui->blackBG->activeSelf());
    tapOn(panel);
    EXPECT_TRUE(panel.activeSelf()) << "a tap on the panel keeps it open";
    if (c.at.x == 0) {
      tapOn(*ui->settingBtn);
    } else {
      press(c.at);
      release(c.at);
      frames(2);
    }
    EXPECT_FALSE(panel.activeSelf()) << c.closer << " closes the panel";
    EXPECT_FALSE(ui->blackBG->activeSelf()) << c.closer;
  }
  EXPECT_EQ(count("cup_held"), 0);
  press();
  frames(2);
  EXPECT_EQ(count("cup_held"), 1) << "the cup is taken once the panel is closed";
}

// The coins earned and the goal counter show only with the goal bar; the test read-out of the
// stage number is hidden in play.
TEST_F(HudTest, TheStartScreenShowsOneCoinCounterAndNoStrayNumber) {
  auto shown = [](const cf::SceneObject* o) { return o && o->activeInHierarchy(); };
  EXPECT_TRUE(shown(ui->coinUI));
  EXPECT_FALSE(shown(&ui->effectCoinText->object()));
  EXPECT_FALSE(shown(&ui->effectCoin->object()));
  EXPECT_FALSE(shown(&ui->testStageText->object()));
  ui->showGoalUi();
  EXPECT_TRUE(shown(&ui->effectCoinText->object()));
  EXPECT_TRUE(shown(&ui->effectCoin->object()));
}

TEST_F(HudTest, FillBarRatesAndCounterText) {
  ui->showGoalUi();
  struct Point {
    int balls;
    float fill;
  };
  // 49 parts in 150, then one part in 300 from the 50th, one in 450 from the 200th.
  const Point points[] = {
      {49, 49 / 150.0f},
      {50, 49 / 150.0f + 1 / 300.0f},
      {199, 49 / 150.0f + 150 / 300.0f},
      {200, 49 / 150.0f + 150 / 300.0f + 1 / 450.0f},
      {212, 49 / 150.0f + 150 / 300.0f + 13 / 450.0f},
      {277, 1.0f},
  };
  setBallsInPlay(1000);
  driver->holdBallAboveGoal();  // past the target the stage goes on
  int done = 0;
  for (const Point& p : points) {
    while (done < p.balls) {
      arrive();
      ++done;
    }
    EXPECT_NEAR(ui->countFill->fillAmount(), std::min(p.fill, 1.0f), 2e-4f) << p.balls;
    EXPECT_EQ(ui->countFillText->text, std::to_string(p.balls) + " / 50");
  }
}

TEST_F(HudTest, CoinsAreEarnedAtTheGoalThresholds) {
  setBallsInPlay(1000);
  driver->holdBallAboveGoal();  // past the target the stage goes on
  std::vector<int> earnedAt;
  cf::Subscription earned =
      stageRunOf(world()).coinEarned.subscribe([&](int) { earnedAt.push_back(run().arrivals()); });
  for (int n = 1; n <= 460; ++n)
    arrive();
  EXPECT_EQ(earnedAt, (std::vector<int>{50, 150, 300, 400}));
  EXPECT_EQ(ui->effectCoinText->text, "4");
}

TEST_F(HudTest, ResetReturnsTheScreensAndCountsToTheStart) {
  setBallsInPlay(100);
  for (int i = 0; i < 60; ++i)
    arrive();
  ASSERT_EQ(run().coins(), 1);
  // The balls still in play are destroyed before they arrive.
  retry();
  frames(1);
  EXPECT_FALSE(retryShown());
  EXPECT_FALSE(ui->blackBG->activeSelf());
  EXPECT_FALSE(ui->countFill->object().activeSelf());
  EXPECT_EQ(ui->countFillText->text, "0 / 50");
  EXPECT_EQ(run().coins(), 0);
  EXPECT_EQ(run().arrivals(), 0);
  EXPECT_EQ(ui->stageText->text, "STAGE 2");
  EXPECT_TRUE(ui->settingBtn->activeSelf());
}

TEST_F(HudTest, SavedSoundOffShowsTheOffToggleAndAPressTurnsItBackOn) {
  start(1, [](cf::KeyValueStore& s) { s.setInt("IsOnAudio", 2); });
  frames(1);
  ui = parts().hud;
  cf::UiImage* state = ui->toggleStates[0];
  float knobX = ui->toggleKnobs[0]->localPosition().x;
  EXPECT_FALSE(ui->isAudio);
  EXPECT_FALSE(parts().hud->sound->isOnSound);
  EXPECT_EQ(state->picture, "ui/toggle-off");
  pressToggle(0);
  EXPECT_TRUE(ui->isAudio);
  EXPECT_EQ(state->picture, "ui/toggle-on");
  EXPECT_FLOAT_EQ(ui->toggleKnobs[0]->localPosition().x, -knobX);
  EXPECT_EQ(session->store().getInt("IsOnAudio", -1), 0);
}

// The clear screen shows the score and the coins earned; the reward choice opens when the
// ranking board announces the rank-up, the next button 1.5 s later; next pays the coins, which
// the payout saves and follows with the next stage 2.5 s later.
TEST_F(HudTest, ClearScreenLeadsThroughTheBoardAndNextToThePayoutAndTheNextStage) {
  setBallsInPlay(160);
  for (int i = 0; i < 160; ++i)
    arrive();
  ASSERT_EQ(run().coins(), 2);
  seconds(2.05);  // the clear action waits 2 s for the balls to settle
  ASSERT_EQ(run().phase(), StagePhase::Cleared);
  double clearedAt = world().time().time;
  EXPECT_TRUE(ui->endingSet->activeInHierarchy());
  EXPECT_EQ(clearScreenText("Score/Value"), "160");
  EXPECT_EQ(clearScreenText("Coins/Value"), "+2") << "the coins show before they fly";
  cf::SoundSource& ranking = *ui->sound->rankingSound;
  int rankingPlays = ranking.playCount();
  while (!ui->rvGetBtn->activeSelf() && world().time().time - clearedAt < 5)
    frames(1);
  cf::SceneObject* gain = ui->endingSet->findPath("Ranking Board/Gain");
  EXPECT_TRUE(gain && gain->activeSelf()) << "the reward choice opens with the announcement";
  EXPECT_TRUE(ui->cpUI->activeSelf());
  EXPECT_EQ(ranking.playCount(), rankingPlays + 1) << "the ranking sound with the announcement";
  seconds(1.45);
  EXPECT_FALSE(ui->nextBtn->object().activeSelf());
  seconds(0.1);
  ASSERT_TRUE(ui->nextBtn->object().activeSelf());
  seconds(0.5);                  // the button grows to full size
  tapOn(ui->nextBtn->object());  // stage 2: no interstitial, the payout starts at once
  EXPECT_FALSE(ui->nextBtn->object().activeSelf());
  EXPECT_FALSE(ui->rvGetBtn->activeSelf());
  EXPECT_EQ(run().phase(), StagePhase::PayingOut);
  EXPECT_EQ(run().payout(), 2);
  seconds(2.4);
  EXPECT_EQ(parts().layout->stageNumber, 1);
  seconds(0.15);
  EXPECT_EQ(parts().layout->stageNumber, 2);
  EXPECT_EQ(session->store().getInt("CoinCount", 0), 2);
  EXPECT_EQ(run().coinTotal(), 2);
  EXPECT_FALSE(ui->endingSet->activeInHierarchy());
}

// The fail screen says how many balls arrived of those a clear needs.
TEST_F(HudTest, TheFailScreenSaysHowCloseTheAttemptCame) {
  struct Case {
    int arrivals;
    const char* says;
  };
  const Case cases[] = {{0, "0 OF 50 BALLS"}, {37, "37 OF 50 BALLS"}, {49, "49 OF 50 BALLS"}};
  for (const Case& c : cases) {
    SetUp();
    if (c.arrivals == 0) driver->destroyBallsInPlay();
    setBallsInPlay(c.arrivals);
    for (int i = 0; i < c.arrivals; ++i)
      arrive();  // the last arrival settles the goal cup: too few
    ASSERT_EQ(run().phase(), StagePhase::Failed) << c.arrivals;
    EXPECT_FALSE(ui->failText->object().activeInHierarchy());
    seconds(1.05);
    EXPECT_TRUE(ui->failText->object().activeInHierarchy());
    EXPECT_EQ(ui->failText->text, c.says);
    retry();
    EXPECT_FALSE(ui->failText->object().activeInHierarchy()) << "gone with the retry";
  }
}

// A four-digit stage and a six-digit coin count in the top row: the caption, the coin pill and
// the menu button keep apart at every window shape, and the count never runs over its icon.
TEST_F(HudTest, TheTopRowHoldsAFourDigitStageAndSixDigitCoinsWithoutOverlapOnEveryScreen) {
  const cf::Vec2 screens[] = {{540, 960}, {360, 640}, {960, 540}, {1280, 720}, {600, 800}};
  auto rectOf = [this](const char* name) {
    cf::SceneObject* o = world().find(name);
    EXPECT_NE(o, nullptr) << name;
    return o ? o->getComponent<cf::UiRect>()->screenRect() : cf::Rect{};
  };
  auto apart = [](const cf::Rect& a, const cf::Rect& b) {
    return a.max().x <= b.min.x || b.max().x <= a.min.x || a.max().y <= b.min.y ||
           b.max().y <= a.min.y;
  };
  for (cf::Vec2 screen : screens) {
    SCOPED_TRACE(std::to_string(int(screen.x)) + "x" + std::to_string(int(screen.y)));
    configure = [&](SessionOptions& o) { o.screen = screen; };
    start(999, [](cf::KeyValueStore& s) { s.setInt("CoinCount", 999999); });
    frames(2);
    EXPECT_EQ(world().find("Stage Text")->getComponent<cf::UiText>()->text, "STAGE 1000");
    EXPECT_EQ(world().find("Coin Text")->getComponent<cf::UiText>()->text, "999999");
    for (const char* name : {"Stage Text", "Coin Text"})
      EXPECT_TRUE(world().find(name)->getComponent<cf::UiText>()->shrinkToFit) << name;
    const cf::Rect caption = rectOf("Stage Text"), pill = rectOf("Coin UI"),
                   menu = rectOf("Setting Btn");
    EXPECT_TRUE(apart(caption, pill));
    EXPECT_TRUE(apart(caption, menu));
    EXPECT_TRUE(apart(rectOf("Coin Text"), rectOf("Coin Icon")));
    EXPECT_GE(pill.min.x, 0);
    EXPECT_LE(pill.max().x, screen.x);
  }
}

}  // namespace
}  // namespace cupfall::testing
