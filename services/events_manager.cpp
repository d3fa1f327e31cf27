/*
 * Sends the game's analytics events, holding them back until the SDK's dependency check has
 * answered. OnCreate claims the world service and starts the check; success leads through
 * OnAnalyticsReady, which reports the app open, subscribes to ad revenue and then flushes the
 * queue. Stage, custom and revenue events all end in send, where isAnalyticsReady and checking_
 * decide between sending, queueing and dropping.
 */
#include "services/events_manager.h"

#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "platform/storage/key_value_store.h"
#include "services/orvane.h"
#include "services/publisher_settings.h"

namespace Vantora {

namespace {
// Events raised before the SDK answers are kept up to this many; older ones are dropped.
constexpr std::size_t kMaxWaitingEvents = 64;

std::string stageText(int stageNum) {
  return "Stage " + std::to_string(stageNum);
}
}  // namespace

// A copy takes over just the placements. The queue, the subscriptions and the retention tracker
// are set up anew when its own OnCreate runs.
EventsManager::EventsManager(const EventsManager& other)
    : cf::ComponentOf<EventsManager>(other),
      rewardedPlacement(other.rewardedPlacement),
      interstitialPlacement(other.interstitialPlacement) {}

void EventsManager::OnCreate() {
  // A second manager removes its whole scene object, not just this component, and returns before
  // it can start a check or subscribe to revenue.
  if (!claim_.claim(world(), *this)) {
    cf::log::warning(
        "Duplicate EventsManager! Please make sure to keep only one object in the game");
    world().destroy(object());
    return;
  }
  Initialise();
}

void EventsManager::Initialise() {
  auto* store = world().service<cf::KeyValueStore>();
  auto* clock = world().service<cf::WallClock>();
  if (store && clock) retentionTracker = std::make_unique<Retention>(*store, *clock);
  isAnalyticsReady = false;
  auto* sdk = world().service<cf::AnalyticsSdk>();
  // Both isAnalyticsReady and checking_ are false on this path, so send drops events instead of
  // queueing them for an answer that will not come.
  if (!sdk) return;  // no analytics in this run: events stay off
  // Set before the request is made, so that OnDependencyCheck is what ends the waiting state and
  // nothing here overwrites its result.
  checking_ = true;
  dependencyCheck_ = sdk->verifyDependencies(
      world().mainThread(), [this](cf::DependencyStatus status) { OnDependencyCheck(status); });
}

void EventsManager::OnDependencyCheck(cf::DependencyStatus status) {
  checking_ = false;
  if (status == cf::DependencyStatus::Available) {
    appHeld_ = true;
    OnAnalyticsReady();
    return;
  }
  // With checking_ already false, later events are dropped in send as well, so nothing piles up
  // after a failed check.
  waiting_.clear();
  cf::log::error(std::string("Could not resolve all Analytics dependencies: ") +
                 cf::dependencyStatusName(status));
}

void EventsManager::OnAnalyticsReady() {
  // Must come before the first send: checking_ is already false here, so without this flag the
  // app-open event and the queued ones would be dropped. The user id is likewise set ahead of the
  // first event.
  isAnalyticsReady = true;
  auto* sdk = world().service<cf::AnalyticsSdk>();
  if (auto* orvane = world().service<Orvane>()) sdk->setUserId(orvane->CustomUserID());
  send(cf::AnalyticsSdk::kEventAppOpen, {});
  if (auto* ads = world().service<cf::AdMediationSdk>()) {
    revenueSubscriptions_.push_back(ads->interstitialRevenuePaid.subscribe(
        [this](const std::string& unit, const cf::AdInfo& info) {
          TrackInterstitialAdRevenue(unit, info);
        }));
    revenueSubscriptions_.push_back(
        ads->rewardedRevenuePaid.subscribe([this](const std::string& unit, const cf::AdInfo& info) {
          TrackRewardedAdRevenue(unit, info);
        }));
    revenueSubscriptions_.push_back(
        ads->bannerRevenuePaid.subscribe([this](const std::string& unit, const cf::AdInfo& info) {
          TrackBannerAdRevenue(unit, info);
        }));
  }
  // Moved to a local first, so the loop does not walk the member that send can append to. The
  // queued events follow the app-open event in the order they were raised.
  auto waiting = std::move(waiting_);
  waiting_.clear();
  for (auto& event : waiting)
    send(std::move(event.name), std::move(event.parameters));
}

void EventsManager::send(std::string name, std::vector<cf::AnalyticsParameter> parameters) {
  if (!isAnalyticsReady) {
    // With 64 events already waiting, the new one is not queued.
    if (checking_ && waiting_.size() < kMaxWaitingEvents) waiting_.push_back({name, parameters});
    return;
  }
  auto* sdk = world().service<cf::AnalyticsSdk>();
  if (!sdk) return;
  sdk->logEvent(name, std::move(parameters));
}

int EventsManager::retention() {
  return retentionTracker ? retentionTracker->Day() : -1;
}

// Each call makes two events. TryStage(5) on retention day 2 sends "Try" with Stage "Stage 5" and
// Retention "Day 2", then the SDK's level-start event with the level name "Stage 5". When the day
// can't be computed the text is "Day -1".
void EventsManager::sendStageEvent(const char* name, const char* levelEvent, int stageNum) {
  std::string day = "Day " + std::to_string(retention());
  // The run trace notes the call when the game makes it; the SDK's answer comes from another
  // thread at a moment no seed fixes, so the trace stays the same run after run.
  cf::trace(world(), "analytics",
            {{"name", std::string(name)}, {"Stage", stageText(stageNum)}, {"Retention", day}});
  send(name, {{"Stage", stageText(stageNum)}, {"Retention", day}});
  send(levelEvent, {{cf::AnalyticsSdk::kParameterLevelName, stageText(stageNum)}});
}

void EventsManager::TryStage(int stageNum) {
  sendStageEvent("Try", cf::AnalyticsSdk::kEventLevelStart, stageNum);
}

void EventsManager::ClearStage(int stageNum) {
  sendStageEvent("Clear", cf::AnalyticsSdk::kEventLevelEnd, stageNum);
}

void EventsManager::LogCustomEvent(const std::string& eventName,
                                   const std::map<std::string, std::string>& parameters) {
  std::vector<cf::AnalyticsParameter> list;
  for (const auto& [key, value] : parameters)
    list.push_back({key, value});
  send(eventName, std::move(list));
}

// `placement` is null for formats without one, and "ad_placement" is then left out rather than
// sent empty.
void EventsManager::trackRevenue(const cf::AdInfo& adInfo, const char* format,
                                 const std::string* placement) {
  if (!isAnalyticsReady) return;  // revenue is live data: never replayed later
  auto* settings = world().service<PublisherSettings>();
  std::vector<cf::AnalyticsParameter> list = {
      {"ad_platform", settings ? settings->adPlatform : std::string("mediation")},
      {"ad_source", adInfo.networkName},
      {"ad_format", std::string(format)}};
  if (placement) list.push_back({"ad_placement", *placement});
  list.push_back({"currency", std::string("USD")});
  list.push_back({"value", adInfo.revenue});
  send("ad_impression", std::move(list));
}

void EventsManager::TrackInterstitialAdRevenue(const std::string&, const cf::AdInfo& adInfo) {
  // The placement is read when the payment is reported, so the event carries whatever
  // interstitialPlacement holds at that moment.
  trackRevenue(adInfo, "Interstitial", &interstitialPlacement);
}

void EventsManager::TrackRewardedAdRevenue(const std::string&, const cf::AdInfo& adInfo) {
  trackRevenue(adInfo, "Rewarded Video", &rewardedPlacement);
}

void EventsManager::TrackBannerAdRevenue(const std::string&, const cf::AdInfo& adInfo) {
  trackRevenue(adInfo, "Banner", nullptr);
}

}  // namespace Vantora
