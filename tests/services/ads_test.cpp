// The ad wrapper and the interstitial pacing on the ad SDK stand-in, driven frame by frame.

#include <algorithm>

#include "platform/core/scene_object.h"
#include "platform/sdk/ad_mediation.h"
#include "platform/sdk/ad_overlay.h"
#include "platform/ui/canvas.h"
#include "platform/ui/widgets.h"
#include "services/ads_manager.h"
#include "services/events_manager.h"
#include "services/time_interstitial_shower.h"
#include "services_fixture.h"

namespace cupfall::testing {
namespace {

class Ads : public ServicesFixture {
 protected:
  /// `headless`: full-screen ads close by themselves, as in a run without a window.
  void start(std::function<void(Vantora::PublisherSettings&)> adjust = {},
             Vantora::AdLoadingOrder order = Vantora::AdLoadingOrder::Banner_Inter_Reward,
             bool headless = false) {
    makeWorld([&](Vantora::PublisherRuntimeOptions& o) {
      o.headless = headless;
      // Set before the caller's adjustment, so loads succeed unless a test turns failures on.
      o.settings.adLoadFailureRate = 0;
      if (adjust) adjust(o.settings);
    });
    auto& services = world->create("Services");
    // The object is inactive while the component is added, so the loading order is in place before
    // activation.
    services.setActive(false);
    ads = &services.addComponent<Vantora::AdsManager>();
    ads->adLoadingOrder = order;
    services.setActive(true);
  }
  // Looked up on each call, because another start() in the same test replaces the world and its
  // services.
  cf::AdMediationSdk& sdk() { return *world->service<cf::AdMediationSdk>(); }
  /// Real times of the calls whose text starts with `what`.
  std::vector<double> callTimes(const std::string& what) {
    std::vector<double> out;
    // A match at position 0 is a prefix test, so the ad unit id that may follow the text does not
    // matter.
    for (const auto& c : sdk().calls())
      if (c.what.rfind(what, 0) == 0) out.push_back(c.at);
    return out;
  }
  // Steps whole frames until real time has moved on by the given seconds. The small tolerance
  // keeps rounding in the summed frame times from adding one frame too many; the run can still
  // overshoot by part of a frame.
  void runFor(double seconds, float dt = 0.05f) {
    double end = world->time().realtime + seconds;
    while (world->time().realtime < end - 1e-6)
      world->step(dt);
  }

  // Points into the current world, so it is stale once a new world is made until start() sets it
  // again.
  Vantora::AdsManager* ads = nullptr;
};

TEST_F(Ads, StartUpGivesKeyUserIdAndConsentThenInitialises) {
  start();
  EXPECT_EQ(sdk().sdkKey().size(), 86u);
  EXPECT_EQ(sdk().userId(), orvane().CustomUserID());
  EXPECT_TRUE(sdk().userConsent());
  ASSERT_FALSE(sdk().calls().empty());
  EXPECT_EQ(sdk().calls()[0].what, "initialize");
}

// A loading order and the call texts it must produce, as prefixes for callTimes().
struct OrderCase {
  Vantora::AdLoadingOrder order;
  const char* first;
  const char* second;
  const char* third;
};

TEST_F(Ads, StagedLoadingFollowsTheOrderBitsWithThePauseBetween) {
  const OrderCase cases[] = {
      {Vantora::AdLoadingOrder::Banner_Inter_Reward, "create banner", "load interstitial",
       "load rewarded"},
      {Vantora::AdLoadingOrder::Reward_Inter_Banner, "load rewarded", "load interstitial",
       "create banner"},
      {Vantora::AdLoadingOrder::Inter_Reward_Banner, "load interstitial", "load rewarded",
       "create banner"},
      {Vantora::AdLoadingOrder::Inter_Banner_Reward, "load interstitial", "create banner",
       "load rewarded"},
      {Vantora::AdLoadingOrder::Reward_Banner_Inter, "load rewarded", "create banner",
       "load interstitial"},
      {Vantora::AdLoadingOrder::Banner_Reward_Inter, "create banner", "load rewarded",
       "load interstitial"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first + std::string(", ") + c.second + ", " + c.third);
    start({}, c.order);
    // The last stage begins at 0.5 + 3 + 3 = 6.5 s, so 8 s covers the three of them.
    runFor(8);
    double started = 0.5;  // the SDK reports itself initialised after 0.5 s
    ASSERT_FALSE(callTimes(c.first).empty());
    ASSERT_FALSE(callTimes(c.second).empty());
    ASSERT_FALSE(callTimes(c.third).empty());
    // The tolerance is one 0.05 s frame plus a little rounding, since a timer can fire only on a
    // frame.
    EXPECT_NEAR(callTimes(c.first)[0], started, 0.06);
    EXPECT_NEAR(callTimes(c.second)[0], started + 3, 0.06);
    EXPECT_NEAR(callTimes(c.third)[0], started + 6, 0.06);
  }
}

TEST_F(Ads, FailedLoadsRetryAfterDoublingDelaysAndASuccessStartsAgainAtTwo) {
  start([](Vantora::PublisherSettings& s) { s.adLoadFailureRate = 1; });
  // The loads begin at about 3.5, 6.5, 11.5 and 20.5 s; the fifth is not due before 37.5 s.
  runFor(30);
  // Loads take 1 s; each failure waits 2, 4, 8, 16 s before the next load.
  auto loads = callTimes("load interstitial");
  ASSERT_GE(loads.size(), 4u);
  // Each gap is the 1 s load plus the pause: 1 + 2, 1 + 4, 1 + 8.
  const double gaps[] = {3, 5, 9};
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(loads[i + 1] - loads[i], gaps[i], 0.06) << "after failure " << i + 1;

  sdk().settings().loadFailureRate = 0;
  // The 16 s pause after the fourth failure ends near 37.5 s and that load succeeds a second
  // later, well before 50 s.
  runFor(20);
  ASSERT_TRUE(ads->IsInterstitialReady());
  EXPECT_EQ(ads->retryAttempt_IS, 0);
  // Shown and closed: the reload fails and waits 2 s again, not 32.
  sdk().settings().loadFailureRate = 1;
  ASSERT_TRUE(ads->ShowInterstitial("IS"));
  sdk().closeFullScreenAd();
  // Counted after the close, so it includes the reload that the close started, at index before -
  // 1. That reload fails after 1 s and waits 2 s, which puts exactly one more load inside the next
  // 3.5 s.
  std::size_t before = callTimes("load interstitial").size();
  runFor(3.5);
  auto after = callTimes("load interstitial");
  ASSERT_EQ(after.size(), before + 1);
  EXPECT_NEAR(after.back() - after[before - 1], 3, 0.06);
}

TEST_F(Ads, AHeadlessFullScreenAdClosesByItselfAndAtZeroInTheNextFrame) {
  struct Case {
    const char* closeSeconds;
    int framesOpen;  // frames of 0.05 s that begin with the ad on screen
  };
  // The close time divided by the 0.05 s frame gives the count: 0.5 / 0.05 = 10 and 2 / 0.05 = 40.
  // At zero the ad still lasts for the one frame that closes it.
  const Case cases[] = {{"0", 1}, {"0.5", 10}, {"2", 40}};
  for (const Case& c : cases) {
    start(
        [&](Vantora::PublisherSettings& s) {
          ASSERT_EQ(s.set("headlessAdCloseSeconds", c.closeSeconds), "");
        },
        Vantora::AdLoadingOrder::Banner_Inter_Reward, true);
    runFor(8);
    ASSERT_TRUE(ads->IsInterstitialReady()) << c.closeSeconds;
    ASSERT_TRUE(ads->ShowInterstitial("IS"));
    int frames = 0;
    // The bound turns an ad that stays open into a failed count instead of an endless loop.
    while (sdk().shownAd() && frames < 1000) {
      world->step(0.05f);
      ++frames;
    }
    EXPECT_EQ(frames, c.framesOpen) << c.closeSeconds;
  }
}

TEST_F(Ads, TheStandInKeepsOnlyItsRecentCalls) {
  start();
  std::size_t before = sdk().callsMade();
  // More than two full turns of the kept list, so the start-up calls and the early banner calls
  // must both have been dropped.
  const std::size_t made = 2 * cf::AdMediationSdk::kKeptCalls + 3;
  for (std::size_t i = 0; i < made; ++i)
    sdk().hideBanner("banner-" + std::to_string(i));
  EXPECT_EQ(sdk().callsMade(), before + made);
  ASSERT_EQ(sdk().calls().size(), cf::AdMediationSdk::kKeptCalls);
  // Names count from 0. If 100 calls were kept, 203 would be made, and the list would run from
  // banner-103 to banner-202.
  EXPECT_EQ(sdk().calls().front().what,
            "hide banner banner-" + std::to_string(made - cf::AdMediationSdk::kKeptCalls));
  EXPECT_EQ(sdk().calls().back().what, "hide banner banner-" + std::to_string(made - 1));
}

TEST_F(Ads, TheRetryDelayIsCapped) {
  // The delay is 2 to the power of the attempts up to the sixth, then stays at 64. The count of
  // 5000 covers a power too large for a double.
  const std::pair<int, double> cases[] = {{1, 2},  {2, 4},   {5, 32},   {6, 64},
                                          {7, 64}, {40, 64}, {5000, 64}};
  for (auto [attempts, delay] : cases)
    EXPECT_EQ(Vantora::AdsManager::retryDelay(attempts), delay) << attempts;
  start([](Vantora::PublisherSettings& s) { s.adLoadFailureRate = 1; });
  // Six failures have passed by about 71.5 s, so the last two loads are well inside the capped
  // range. The coarser frame shortens the run, and the tolerance below grows with it.
  runFor(400, 0.25f);
  auto loads = callTimes("load interstitial");
  ASSERT_GE(loads.size(), 3u);
  EXPECT_NEAR(loads.back() - loads[loads.size() - 2], 65, 0.3) << "64 s pause plus a 1 s load";
}

TEST_F(Ads, RunningALoaderAgainDoesNotSubscribeItsHandlersAgain) {
  start([](Vantora::PublisherSettings& s) { s.adLoadFailureRate = 1; });
  runFor(4);  // the interstitial loader has run once
  // The count after the loader's first run is the baseline that further runs must leave unchanged.
  std::size_t handlers = sdk().interstitialLoadFailed.size();
  ads->InitializeInterstitialAds();
  ads->InitializeInterstitialAds();
  EXPECT_EQ(sdk().interstitialLoadFailed.size(), handlers);
  int attempts = ads->retryAttempt_IS;
  runFor(1.05);  // one load fails
  // Handlers subscribed three times would raise the count by three for a single failed load.
  EXPECT_EQ(ads->retryAttempt_IS, attempts + 1) << "one failure counts once";
}

TEST_F(Ads, AnEmptyInterstitialIdWarnsAndLoadsNothing) {
  start([](Vantora::PublisherSettings& s) { s.adUnitIds.AOS_IS_AdUnitID.clear(); });
  runFor(8);
  EXPECT_TRUE(log.contains(
      "Trying to initialize <color=blue>Interstitial</color> Ad with EMPTY Ad Unit ID!"));
  EXPECT_TRUE(callTimes("load interstitial").empty());
  // The loader stops before subscribing its handlers, not just before loading.
  EXPECT_EQ(sdk().interstitialLoaded.size(), 0u);
  EXPECT_FALSE(ads->IsInterstitialReady());
  // An empty id must not break the chain of stages: the rewarded load comes after the skipped
  // interstitial.
  EXPECT_FALSE(callTimes("load rewarded").empty()) << "the other types load as usual";
}

TEST_F(Ads, WithoutAnAdUnitRecordEveryIdReadsEmpty) {
  makeWorld();
  world->provide<Vantora::PublisherSettings>(nullptr);  // no record anywhere
  auto& services = world->create("Services");
  ads = &services.addComponent<Vantora::AdsManager>();
  runFor(8);
  // The ids are present but blank, so the loaders reach their own empty-id warnings.
  ASSERT_TRUE(ads->adUnitIDs.has_value());
  for (const char* kind : {"Banner", "Interstitial", "Rewarded"}) {
    EXPECT_TRUE(log.contains(std::string("Trying to initialize <color=blue>") + kind +
                             "</color> Ad with EMPTY Ad Unit ID!"))
        << kind;
  }
  EXPECT_FALSE(ads->ShowInterstitial("IS"));
  EXPECT_FALSE(ads->ShowRewardedVideo(nullptr, "RV"));
  // These two return nothing to check; the test is that they run through without a banner.
  ads->ShowBanner();
  ads->HideBannder();
}

TEST_F(Ads, CallsBeforeTheSdkStartsAreRefusedWithTheGuardWarning) {
  // The test runs no frame after this, and the SDK needs 0.5 s to report itself initialised, so
  // the calls below come too early.
  start();
  EXPECT_FALSE(ads->ShowInterstitial("IS"));
  EXPECT_TRUE(log.contains("Please initialize AdMediation before you showing Interstitial Ad"));
  EXPECT_FALSE(ads->ShowRewardedVideo([] {}, "RV"));
  EXPECT_TRUE(log.contains("Please initialize AdMediation before you showing Rewarded Ad"));
  ads->InitializeBannerAds();
  EXPECT_TRUE(log.contains("Please initialize AdMediation before you initialize Banner Ad"));
}

TEST_F(Ads, ABannerAskedForBeforeItExistsShowsWhenCreated) {
  // This order creates the banner last, at 6.5 s. The request at 1 s must be remembered until
  // then, and the run to 7 s sees it honoured.
  start({}, Vantora::AdLoadingOrder::Reward_Inter_Banner);
  runFor(1);
  ads->ShowBanner();
  EXPECT_FALSE(sdk().isBannerShown());
  runFor(6);
  EXPECT_TRUE(ads->isBannerCreated);
  EXPECT_TRUE(sdk().isBannerShown());
}

TEST_F(Ads, ARewardedVideoPaysOnceWatchedAndReloadsWhenClosed) {
  start([](Vantora::PublisherSettings& s) { s.rewardedSeconds = 5; });
  // The ad closes one second after it has paid, so the 7 s run below covers both the reward and
  // the close.
  sdk().settings().autoCloseSeconds = 6;
  runFor(8);
  ASSERT_TRUE(ads->IsRewardedReady());
  int paid = 0;
  ASSERT_TRUE(ads->ShowRewardedVideo([&] { ++paid; }, "RV"));
  runFor(7);
  EXPECT_EQ(paid, 1);
  EXPECT_EQ(callTimes("load rewarded").size(), 2u) << "reloaded when hidden";
  // Time for the 1 s reload to finish before the second video is shown.
  runFor(2);
  ASSERT_TRUE(ads->IsRewardedReady());
  ASSERT_TRUE(ads->ShowRewardedVideo(nullptr, "RV"));  // no reward action: nothing runs
  runFor(7);
  EXPECT_EQ(paid, 1);
}

TEST_F(Ads, TheWindowOverlayStaysUntilThePlayerClosesIt) {
  start();
  // Added after start(), because the systems belong to the world that start() creates.
  world->addSystem<cf::UiSystem>(*world);
  world->addSystem<cf::AdOverlay>(*world);
  runFor(8);
  ASSERT_TRUE(ads->ShowRewardedVideo(nullptr, "RV"));
  runFor(1);
  cf::SceneObject* close = world->find("Close Btn");
  ASSERT_NE(close, nullptr) << "the overlay is up";
  EXPECT_NE(world->find("Status")->getComponent<cf::UiText>()->text.find("reward in"),
            std::string::npos);
  // The run is not headless, so no timer closes the ad, even long after it could have paid.
  runFor(30);
  EXPECT_TRUE(sdk().shownAd().has_value()) << "no player close: it stays";
  close->getComponent<cf::UiButton>()->click();
  EXPECT_FALSE(sdk().shownAd().has_value());
  // The SDK drops the ad at the click; the overlay's objects get a few frames to follow.
  runFor(0.1);
  EXPECT_EQ(world->find("Ad Overlay"), nullptr);
}

TEST_F(Ads, TheLoadingPanelShowsWhileAnInterstitialOpensAndGoesWhenItCloses) {
  start();
  auto& panel = world->create("Loading Panel");
  panel.setActive(false);
  ads->pannelLoading = &panel;
  runFor(5);
  ASSERT_TRUE(ads->ShowInterstitial("IS"));
  EXPECT_TRUE(panel.activeSelf());
  sdk().closeFullScreenAd();
  EXPECT_FALSE(panel.activeSelf());
  // The close started a reload of 1 s. The second show needs that ad ready, so that it fails at
  // opening and not for want of an ad.
  runFor(2);
  sdk().settings().displayFailureRate = 1;
  // The request is accepted because an ad was loaded; the failure to display comes afterwards and
  // does not change the result.
  ASSERT_TRUE(ads->ShowInterstitial("IS"));
  EXPECT_FALSE(panel.activeSelf()) << "a failed opening takes the panel away too";
}

TEST_F(Ads, ASecondAdsManagerRemovesItself) {
  start();
  auto& later = world->create("Later Services");
  later.addComponent<Vantora::AdsManager>();
  // The removal is checked after a frame, and the first manager must still be the registered
  // service.
  world->step(0.05f);
  EXPECT_EQ(later.getComponent<Vantora::AdsManager>(), nullptr);
  EXPECT_EQ(world->service<Vantora::AdsManager>(), ads);
}

// --- pacing ---

class Pacing : public Ads {
 protected:
  // Starts the pacing component so that its clock begins exactly at the given time, which should
  // be a multiple of 0.25. The loop stops one frame short, and the component starts in the frame
  // after it is added. Steps of 0.25 add up without rounding, so the exact comparison holds.
  void startPacing(double at) {
    start();
    while (world->time().realtime < at - 0.25 - 1e-9)
      world->step(0.25f);
    auto& o = world->create("Pacing");
    pacing = &o.addComponent<Vantora::TimeInterstitialShower>();
    pacing->interval = 30;
    world->step(0.25f);  // started at `at`
    ASSERT_DOUBLE_EQ(pacing->lastShown, at);
  }
  // The last step is shortened to land on the target, since these tests compare elapsed times at
  // the very edge of the interval.
  void until(double t) {
    while (world->time().realtime < t - 1e-9)
      world->step(std::min(0.25f, static_cast<float>(t - world->time().realtime)));
  }
  Vantora::TimeInterstitialShower* pacing = nullptr;
};

TEST_F(Pacing, ThirtySecondsAreNotEnoughAndThirtyPointOneAre) {
  startPacing(5);
  ASSERT_TRUE(ads->IsInterstitialReady());
  world->setTimeScale(0);  // game time standing still does not stop the clock
  // The clock began at 5, so this is exactly 30 s, and the comparison is strict.
  until(35);
  EXPECT_FALSE(pacing->CheckTimeAndShowInterstitial("IS")) << "elapsed 30 is not more than 30";
  EXPECT_FALSE(log.contains("====Interval"));
  until(35.1);
  EXPECT_TRUE(pacing->CheckTimeAndShowInterstitial("IS"));
  EXPECT_TRUE(log.contains("====Interval  30.1"));
}

TEST_F(Pacing, AClosedInterstitialAndAnEarnedRewardRestartTheClock) {
  startPacing(5);
  until(100);
  ASSERT_TRUE(pacing->CheckTimeAndShowInterstitial("IS"));
  sdk().closeFullScreenAd();
  EXPECT_DOUBLE_EQ(pacing->lastShown, 100);
  // Again exactly 30 s, now counted from the close at 100 instead of the start at 5.
  until(130);
  EXPECT_FALSE(pacing->CheckTimeAndShowInterstitial("IS"));
  until(150);
  ASSERT_TRUE(ads->IsRewardedReady());
  ASSERT_TRUE(ads->ShowRewardedVideo(nullptr, "RV"));
  until(152);
  sdk().closeFullScreenAd();  // closed before it paid: the clock goes on
  EXPECT_DOUBLE_EQ(pacing->lastShown, 100);
  // Leaves ample time for the video closed at 152 to be replaced by a newly loaded one.
  until(200);
  ASSERT_TRUE(ads->ShowRewardedVideo(nullptr, "RV"));
  until(206);
  sdk().closeFullScreenAd();  // watched: the reward restarts the clock
  EXPECT_DOUBLE_EQ(pacing->lastShown, 206);
  until(236);
  EXPECT_FALSE(pacing->CheckTimeAndShowInterstitial("IS"));
}

TEST_F(Pacing, NothingShownIsNotReportedAsShown) {
  startPacing(5);
  until(40);
  // Affects later loads only: the interstitial already loaded still shows, and its reload after
  // the close fails.
  sdk().settings().loadFailureRate = 1;
  ASSERT_TRUE(pacing->CheckTimeAndShowInterstitial("IS"));
  sdk().closeFullScreenAd();
  // The interval has passed by now, 40 s since the close, so the missing ad is the one reason left
  // to refuse.
  until(80);
  ASSERT_FALSE(ads->IsInterstitialReady());
  EXPECT_FALSE(pacing->CheckTimeAndShowInterstitial("IS"))
      << "no interstitial was ready: the caller must not wait for one";
}

// Pacing in a scene without the ad wrapper shows nothing and says why.
TEST_F(Pacing, WithoutTheAdWrapperNothingIsShownAndTheLogSaysSo) {
  startPacing(5);
  world->destroy(*world->find("Services"));
  // By 40 the interval is over, 35 s since the start, so the refusal below comes from the missing
  // wrapper and not from the clock.
  until(40);
  ASSERT_EQ(world->service<Vantora::AdsManager>(), nullptr);
  EXPECT_FALSE(pacing->CheckTimeAndShowInterstitial("IS"));
  EXPECT_TRUE(log.contains("TimeInterstitialShower: the scene has no AdsManager"));
}

}  // namespace
}  // namespace cupfall::testing
