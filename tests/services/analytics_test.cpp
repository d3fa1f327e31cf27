// Analytics events: the dependency check handed over from the SDK's thread, the stage events
// with the retention day, the revenue events and the local analytics log.

#include <fstream>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "platform/core/scene_object.h"
#include "platform/sdk/ad_mediation.h"
#include "platform/sdk/analytics.h"
#include "services/ads_manager.h"
#include "services/events_manager.h"
#include "services_fixture.h"

namespace cupfall::testing {
namespace {

// Runs the game's event wrapper and ads manager in a test world and checks what reaches the
// analytics SDK. A test calls start(), which builds the world and puts both managers on one
// object, then usually waitReady(), which runs frames until the dependency check has answered; the
// recorded events are then read back through sdk(). Order matters, since several checks index into
// the event list by position. The last test needs no world and drives the SDK alone to see how
// many events it keeps.
class Analytics : public ServicesFixture {
 protected:
  void start(std::function<void(Vantora::PublisherRuntimeOptions&)> adjust = {}) {
    makeWorld([&](Vantora::PublisherRuntimeOptions& o) {
      o.settings.adLoadFailureRate = 0;
      // Runs after the failure rate is set, so a test can override that too.
      if (adjust) adjust(o);
    });
    auto& services = world->create("Services");
    events = &services.addComponent<Vantora::EventsManager>();
    ads = &services.addComponent<Vantora::AdsManager>();
  }
  cf::AnalyticsSdk& sdk() { return *world->service<cf::AnalyticsSdk>(); }
  // Waits for an answer, not for success: a failed check ends the wait as well, and
  // isAnalyticsReady tells the two apart. The ASSERT leaves only this helper, so the calling test
  // goes on after a timeout.
  void waitReady() {
    ASSERT_TRUE(stepUntil([&] { return !events->waitingForAnalytics(); }));
  }
  std::string text(const cf::AnalyticsEvent& e, std::size_t i) {
    // A missing parameter or one that holds no string throws, which fails the test.
    return std::get<std::string>(e.parameters.at(i).value);
  }
  /// The events named `name`, oldest first.
  std::vector<cf::AnalyticsEvent> named(const std::string& name) {
    std::vector<cf::AnalyticsEvent> out;
    for (const auto& e : sdk().events())
      if (e.name == name) out.push_back(e);
    return out;
  }

  // Both are owned by the world: null before start() and dangling once "Services" is destroyed.
  Vantora::EventsManager* events = nullptr;
  Vantora::AdsManager* ads = nullptr;
};

TEST_F(Analytics, StageEventsCarryTheStageAndTheRetentionDay) {
  start();
  waitReady();
  ASSERT_TRUE(events->isAnalyticsReady);
  events->TryStage(5);
  events->ClearStage(0);
  const auto& all = sdk().events();
  // App open gives one event and each stage call two, its own and the SDK's level event: 1 + 2 + 2
  // = 5. The ASSERT guards the indexing below.
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[0].name, cf::AnalyticsSdk::kEventAppOpen);
  EXPECT_EQ(all[1].name, "Try");
  EXPECT_EQ(all[1].parameters[0].name, "Stage");
  EXPECT_EQ(text(all[1], 0), "Stage 5");
  EXPECT_EQ(all[1].parameters[1].name, "Retention");
  EXPECT_EQ(text(all[1], 1), "Day 0");
  EXPECT_EQ(all[2].name, cf::AnalyticsSdk::kEventLevelStart);
  EXPECT_EQ(all[2].parameters[0].name, cf::AnalyticsSdk::kParameterLevelName);
  EXPECT_EQ(text(all[2], 0), "Stage 5");
  EXPECT_EQ(all[3].name, "Clear");
  EXPECT_EQ(text(all[3], 0), "Stage 0");
  EXPECT_EQ(all[4].name, cf::AnalyticsSdk::kEventLevelEnd);
  EXPECT_EQ(sdk().userId(), orvane().CustomUserID());
}

TEST_F(Analytics, EventsRaisedBeforeTheCheckAnswersAreSentOnceItSucceeds) {
  start([](Vantora::PublisherRuntimeOptions& o) { o.analyticsCheckSeconds = 0.05; });
  events->ClearStage(0);  // the first-launch report, raised while the check runs
  events->TryStage(1);
  EXPECT_TRUE(sdk().events().empty());
  waitReady();
  // Exactly one, so the held event is neither lost nor sent twice.
  ASSERT_EQ(named("Clear").size(), 1u);
  EXPECT_EQ(text(named("Clear")[0], 0), "Stage 0");
  EXPECT_EQ(named("Try").size(), 1u);
  EXPECT_EQ(sdk().events()[0].name, cf::AnalyticsSdk::kEventAppOpen) << "app open comes first";
}

TEST_F(Analytics, AFailedCheckLogsItsStatusAndSendsNothing) {
  start([](Vantora::PublisherRuntimeOptions& o) {
    o.analyticsResult = cf::DependencyStatus::Missing;
  });
  // One call before waiting for the answer and one after it, so both a held event and a fresh one
  // must be dropped.
  events->TryStage(1);
  waitReady();
  events->TryStage(2);
  EXPECT_FALSE(events->isAnalyticsReady);
  EXPECT_TRUE(sdk().events().empty());
  EXPECT_TRUE(log.contains("Could not resolve all Analytics dependencies: Missing"));
}

TEST_F(Analytics, RevenueEventsCarryFormatPlacementAndValue) {
  start();
  waitReady();
  stepUntil([&] { return ads->IsInterstitialReady() && ads->IsRewardedReady(); });
  auto& ad = *world->service<cf::AdMediationSdk>();
  ASSERT_TRUE(ads->ShowInterstitial("IS"));
  // Each full-screen ad is closed before the next is shown; the three shows then give the
  // impressions in the order interstitial, rewarded, banner.
  ad.closeFullScreenAd();
  ASSERT_TRUE(ads->ShowRewardedVideo(nullptr, "RV_Double"));
  ad.closeFullScreenAd();
  ads->ShowBanner();
  auto impressions = named("ad_impression");
  ASSERT_EQ(impressions.size(), 3u);
  auto names = [](const cf::AnalyticsEvent& e) {
    std::string out;
    for (const auto& p : e.parameters)
      out += (out.empty() ? "" : ",") + p.name;
    return out;
  };
  EXPECT_EQ(names(impressions[0]), "ad_platform,ad_source,ad_format,ad_placement,currency,value");
  EXPECT_EQ(text(impressions[0], 2), "Interstitial");
  EXPECT_EQ(text(impressions[0], 3), "IS");
  EXPECT_EQ(text(impressions[0], 4), "USD");
  EXPECT_DOUBLE_EQ(std::get<double>(impressions[0].parameters[5].value), 0.0125);
  EXPECT_EQ(text(impressions[1], 2), "Rewarded Video");
  EXPECT_EQ(text(impressions[1], 3), "RV_Double");
  // A banner has no ad_placement, so its currency and value sit one index lower than in the
  // full-screen events.
  EXPECT_EQ(names(impressions[2]), "ad_platform,ad_source,ad_format,currency,value");
  EXPECT_EQ(text(impressions[2], 2), "Banner");
}

TEST_F(Analytics, TheLogHoldsOneReadableJsonObjectPerLine) {
  // The process id keeps test processes running side by side out of each other's file.
  auto file = std::filesystem::temp_directory_path() /
              ("cupfall-analytics-" + std::to_string(::getpid()) + ".jsonl");
  std::filesystem::remove(file);
  start([&](Vantora::PublisherRuntimeOptions& o) { o.settings.analyticsLog = file.string(); });
  waitReady();
  events->TryStage(3);
  // The SDK is still alive here, so a line must reach the file when its event is logged, not at
  // shutdown.
  std::ifstream in(file);
  std::string line;
  std::vector<nlohmann::json> lines;
  while (std::getline(in, line))
    lines.push_back(nlohmann::json::parse(line));
  // App open, "Try" and the level start, which puts "Try" at index 1.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1]["event"], "Try");
  EXPECT_EQ(lines[1]["params"]["Stage"], "Stage 3");
  EXPECT_EQ(lines[1]["params"]["Retention"], "Day 0");
  EXPECT_EQ(lines[1]["time"], "2026-03-14T12:37:25Z");
  std::filesystem::remove(file);
}

// The check answers after the wrapper has gone (a scene reload during start-up): the answer
// reaches nobody and nothing is sent.
TEST_F(Analytics, AnAnswerAfterTheWrapperHasGoneReachesNobody) {
  // The check answers half a second after the start, long enough for the wrapper to be gone
  // first even on a busy machine; an answer that came before the frame below would be run by it.
  start([](Vantora::PublisherRuntimeOptions& o) { o.analyticsCheckSeconds = 0.5; });
  // From here on `events` and `ads` dangle, so the test looks the service up instead.
  world->destroy(*world->find("Services"));
  world->step(0.05f);
  ASSERT_EQ(world->service<Vantora::EventsManager>(), nullptr);
  // The answer arrives from the SDK's thread; wait for it without running the frame.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (world->mainThread().pending() == 0 && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  // Without this, the final check would also pass when no answer had come at all.
  ASSERT_EQ(world->mainThread().pending(), 1u) << "the answer is on its way";
  steps(1);
  EXPECT_TRUE(sdk().events().empty());
}

TEST_F(Analytics, ADuplicateRemovesItsObjectWithAWarning) {
  start();
  auto& copy = world->create("Second Services");
  copy.addComponent<Vantora::EventsManager>();
  world->step(0.05f);
  EXPECT_TRUE(log.contains(
      "Duplicate EventsManager! Please make sure to keep only one object in the game"));
  // The warning comes in the first frame and the object is gone after the second; `copy` must not
  // be used past this point.
  world->step(0.05f);
  EXPECT_EQ(world->find("Second Services"), nullptr);
  EXPECT_EQ(world->service<Vantora::EventsManager>(), events);
}

TEST(AnalyticsMemory, OnlyTheRecentEventsAreKeptAndAllAreCounted) {
  cf::AnalyticsSdk sdk;  // no log file: memory is all there is
  // The extra 7 keeps the total off a multiple of the limit. Were the limit 100, 307 events would
  // be logged and "Stage 207" to "Stage 306" kept.
  const std::size_t logged = 3 * cf::AnalyticsSdk::kKeptEvents + 7;
  for (std::size_t i = 0; i < logged; ++i)
    sdk.logEvent("Try", {{"Stage", "Stage " + std::to_string(i)}});
  EXPECT_EQ(sdk.eventsLogged(), logged);
  ASSERT_EQ(sdk.events().size(), cf::AnalyticsSdk::kKeptEvents);
  auto stage = [](const cf::AnalyticsEvent& e) {
    return std::get<std::string>(e.parameters[0].value);
  };
  EXPECT_EQ(stage(sdk.events().front()),
            "Stage " + std::to_string(logged - cf::AnalyticsSdk::kKeptEvents));
  EXPECT_EQ(stage(sdk.events().back()), "Stage " + std::to_string(logged - 1));
}

}  // namespace
}  // namespace cupfall::testing
