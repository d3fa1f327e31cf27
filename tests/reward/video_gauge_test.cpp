// The rewarded-video gauge on the real scene: its tables, the press through the pointer with
// and without a video, the waits, and one payout per stage whatever the next button does.

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/sdk/ad_mediation.h"
#include "reward_fixture.h"
#include "ui/coin_payout.h"
#include "ui/video_gauge.h"

namespace cupfall::testing {
namespace {

TEST(GaugeTable, EveryZoneAndItsEdges) {
  struct Case {
    int face;
    float z;
    int multiplier;
  };
  const Case cases[] = {{0, 0, 3},
                        {0, 90, 3},
                        {0, 90.01f, 2},
                        {0, 330.99f, 2},
                        {0, 331, 5},
                        {0, 359.9f, 5},
                        {0, 180, 2},
                        {0, -29, 5},
                        {0, 451, 2},
                        {1, 32, 2},
                        {1, 31.9f, 3},
                        {1, 90, 2},
                        {1, 90.5f, 2},
                        {1, 269.9f, 2},
                        {1, 270, 3},
                        {1, 314.9f, 3},
                        {1, 315, 5},
                        {1, 346.9f, 5},
                        {1, 347, 3},
                        {1, 0, 3},
                        {1, 360, 3},
                        {2, 46, 3},
                        {2, 45.9f, 5},
                        {2, 14, 5},
                        {2, 13.9f, 3},
                        {2, 0, 3},
                        {2, 90, 3},
                        {2, 90.1f, 2},
                        {2, 329.9f, 2},
                        {2, 330, 3},
                        {2, 359.99f, 3},
                        // An angle read back from the arrow's rotation is off by about 1e-5
                        // degrees: a stop on an edge still reads as the edge.
                        {1, 31.99999f, 2},
                        {2, 45.99999f, 3},
                        {2, 13.99999f, 5},
                        {0, 330.99999f, 5},
                        {3, 10, 2},
                        {-1, 10, 2}};
  for (const Case& c : cases)
    EXPECT_EQ(multiplierAt(c.face, c.z), c.multiplier) << "face " << c.face << " at " << c.z;
}

class Gauge : public RewardFixture {
 protected:
  void begin(const Options& options = {}) {
    start(options);
    gauge = &component<VideoGauge>("Video Reward");
    payout = &component<CoinPayout>("Coin Payout");
    button = &at("Video Btn");
    arrow = &at("Video Btn/Arrow");
    next = &hud("Next Btn");
    button->setActive(true);  // as the reward choice shows it
    next->setLocalScale({1, 1, 1});
  }
  float arrowAngle() const { return arrow->localEulerAngles().z; }
  /// Degrees between two angles, the short way round.
  static float apart(double a, double b) {
    double d = std::fmod(std::fabs(a - b), 360.0);
    return static_cast<float>(std::min(d, 360 - d));
  }
  bool videoOnScreen() { return world().system<cf::AdMediationSdk>()->shownAd().has_value(); }
  /// Until the ad wrapper has a rewarded video loaded (it loads one after the others).
  void untilVideoReady() { seconds(10); }

  VideoGauge* gauge = nullptr;
  CoinPayout* payout = nullptr;
  cf::SceneObject* button = nullptr;
  cf::SceneObject* arrow = nullptr;
  cf::SceneObject* next = nullptr;
};

TEST_F(Gauge, TheArrowSwingsFromItsRestThroughZeroAndBack) {
  begin();
  EXPECT_NEAR(arrowAngle(), 90, 1e-3);
  gauge->Swing();
  EXPECT_TRUE(gauge->face() >= 0 && gauge->face() <= 2);
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(at("Video Btn/Gauge " + std::to_string(k)).activeSelf(), k == gauge->face());
  EXPECT_TRUE(arrow->activeSelf());
  double began = now();
  // The tween starts in the frame after the swing, one frame (3 degrees) behind.
  constexpr float kOneFrame = 3.01f;
  seconds(0.5);
  EXPECT_LE(apart(arrowAngle(), 90 - 180 * (now() - began)), kOneFrame) << "down by 180 a second";
  seconds(0.5);
  EXPECT_LE(apart(arrowAngle(), 270), kOneFrame);
  seconds(0.5);
  EXPECT_LE(apart(arrowAngle(), 0), kOneFrame) << "and back";
  gauge->reset();
  EXPECT_NEAR(arrowAngle(), 90, 1e-3);
  EXPECT_FALSE(arrow->activeSelf());
}

TEST_F(Gauge, APressWithAVideoReadyStopsTheArrowAndAsksForTheVideoHalfASecondLater) {
  Options slowVideo;  // no reward within the test: a reward ends the gauge's wait
  slowVideo.videoOpenSeconds = 10;
  slowVideo.videoPaysAfter = 9;
  begin(slowVideo);
  untilVideoReady();
  gauge->Swing();
  seconds(0.3);
  tapOn(*button);
  EXPECT_TRUE(gauge->pressed());
  EXPECT_FALSE(gauge->swinging());
  float stopped = arrowAngle();
  EXPECT_EQ(gauge->multiplier(), multiplierAt(gauge->face(), stopped));
  EXPECT_FALSE(button->activeSelf()) << "the video button goes";
  EXPECT_FALSE(next->activeSelf()) << "and the next button with it";
  double pressed = now();
  seconds(0.4);
  EXPECT_FALSE(videoOnScreen());
  seconds(0.15);
  EXPECT_TRUE(videoOnScreen()) << "asked for 0.5 s after the press";
  EXPECT_EQ(arrowAngle(), stopped) << "the arrow stays where it stopped";
  seconds(3.4 - (now() - pressed));
  EXPECT_FALSE(next->activeSelf());
  seconds(0.2);
  EXPECT_TRUE(next->activeSelf()) << "the next button is back 3 s after the request";
}

// A video closed before it pays must not leave the screen without a button for the rest of
// the wait: the next button is back in the frame the video closes, as if it had been declined.
TEST_F(Gauge, AVideoClosedUnpaidBringsTheNextButtonBackAtOnce) {
  Options unpaid;
  unpaid.videoOpenSeconds = 1;
  unpaid.videoPaysAfter = 5;
  begin(unpaid);
  untilVideoReady();
  gauge->Swing();
  seconds(0.2);
  tapOn(*button);
  seconds(0.55);
  ASSERT_TRUE(videoOnScreen());
  while (videoOnScreen() && now() < 30)
    frames(1);
  ASSERT_FALSE(videoOnScreen());
  frames(1);
  EXPECT_TRUE(next->activeSelf()) << "next is on screen as the video closes";
  EXPECT_FALSE(button->activeSelf()) << "the video is not offered again";
  int nextPresses = 0;
  cf::Subscription onNext =
      next->getComponent<cf::UiButton>()->onClick.subscribe([&] { ++nextPresses; });
  tapOn(*next);
  EXPECT_EQ(nextPresses, 1) << "and it takes a tap";
}

TEST_F(Gauge, APressWithoutAVideoDoesNothingUntilTheReset) {
  begin();
  gauge->Swing();  // at start-up no rewarded video has loaded yet
  seconds(0.2);
  tapOn(*button);
  EXPECT_TRUE(gauge->pressed());
  EXPECT_TRUE(gauge->swinging()) << "the arrow goes on";
  EXPECT_TRUE(button->activeSelf());
  untilVideoReady();
  tapOn(*button);
  seconds(1);
  EXPECT_EQ(count("ad_show"), 0) << "a later press with a video ready does nothing either";
  EXPECT_TRUE(gauge->swinging());
  gauge->reset();
  gauge->Swing();
  tapOn(*button);
  seconds(0.6);
  EXPECT_EQ(count("ad_show"), 1) << "after the reset the press works";
}

// The clear screen's wiring, as it will be: next pays the stage's coins and ends the gauge, the
// video's reward pays them multiplied. Whatever comes first, the stage is paid once.
TEST_F(Gauge, OnePayoutPerStageWhateverTheNextButtonDoes) {
  struct Case {
    const char* name;
    double videoOpenSeconds, videoPaysAfter;
    bool rewardFirst;  // false: next is pressed while the video still plays
    bool rewarded;
  };
  const Case cases[] = {
      {"next pressed while the video plays", 5, 4.5, false, false},
      {"next pressed during the rewarded payout", 1, 0.5, true, true},
      {"the video closes without paying", 1, 5, false, false},
  };
  constexpr int kStageCoins = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Options options;
    options.videoOpenSeconds = c.videoOpenSeconds;
    options.videoPaysAfter = c.videoPaysAfter;
    begin(options);
    std::vector<int> paid;
    int finished = 0;
    cf::Subscription starts = payout->started.subscribe([&](int n) { paid.push_back(n); });
    cf::Subscription ends = payout->finished.subscribe([&](int) { ++finished; });
    cf::Subscription onNext = next->getComponent<cf::UiButton>()->onClick.subscribe([&] {
      gauge->reset();
      payout->pay(kStageCoins);
    });
    cf::Subscription onReward =
        gauge->rewarded.subscribe([&](int m) { payout->pay(kStageCoins * m); });
    untilVideoReady();
    gauge->Swing();
    seconds(0.2);
    tapOn(*button);
    int multiplier = gauge->multiplier();
    seconds(3.6);
    EXPECT_EQ(!paid.empty(), c.rewardFirst) << "the reward came before next";
    // The gauge brings next back 3 s after the request unless the video has paid; the HUD's
    // own next delay may show it anyway (the video button pressed within its 1.5 s).
    EXPECT_EQ(next->activeSelf(), !c.rewardFirst);
    next->setActive(true);
    tapOn(*next);
    seconds(6);
    std::vector<int> want{c.rewarded ? kStageCoins * multiplier : kStageCoins};
    EXPECT_EQ(paid, want);
    EXPECT_EQ(finished, 1) << "one advance";
  }
}

}  // namespace
}  // namespace cupfall::testing
