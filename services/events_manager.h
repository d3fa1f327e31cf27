#pragma once
// Analytics events of the publisher: app open, stage starts and clears with the retention day,
// and an "ad_impression" for every paid ad. The analytics SDK's dependency check completes on
// another thread; its result is handed to the main thread through the world's queue. Events
// raised before the check has answered wait for it and are sent once it succeeds (the
// first-launch report comes before the SDK is ready), and are dropped if it fails.
//
// The first EventsManager created in a world is its world service:
// world.service<EventsManager>(), null while the world's scene holds none (a scene without the
// publisher layer sends no analytics).

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/subscription.h"
#include "platform/sdk/ad_mediation.h"
#include "platform/sdk/analytics.h"
#include "services/retention.h"
#include "services/service_claim.h"

namespace Vantora {

class EventsManager : public cf::ComponentOf<EventsManager> {
 public:
  std::string rewardedPlacement = "RV";      ///< placement of the last rewarded video shown
  std::string interstitialPlacement = "IS";  ///< placement of the last interstitial shown
  std::unique_ptr<Retention> retentionTracker;
  bool isAnalyticsReady = true;  ///< false from initialisation until the SDK reports success

  EventsManager() = default;
  EventsManager(const EventsManager& other);

  void OnCreate() override;
  /// Reports a stage start, with the stage number as shown to the player.
  void TryStage(int stageNum);
  /// Reports a stage clear, with the stage number as shown to the player.
  void ClearStage(int stageNum);
  /// A general event; parameters are sent in the map's order.
  void LogCustomEvent(const std::string& eventName,
                      const std::map<std::string, std::string>& parameters);
  void TrackInterstitialAdRevenue(const std::string& adUnitID, const cf::AdInfo& adInfo);
  void TrackRewardedAdRevenue(const std::string& adUnitID, const cf::AdInfo& adInfo);
  void TrackBannerAdRevenue(const std::string& adUnitID, const cf::AdInfo& adInfo);
  /// The retention day (0 on the first day); -1 when it cannot be computed.
  int retention();
  /// The dependency check has not answered yet.
  bool waitingForAnalytics() const { return checking_; }

 private:
  void Initialise();
  void OnDependencyCheck(cf::DependencyStatus status);
  void OnAnalyticsReady();
  void send(std::string name, std::vector<cf::AnalyticsParameter> parameters);
  void sendStageEvent(const char* name, const char* levelEvent, int stageNum);
  void trackRevenue(const cf::AdInfo& adInfo, const char* format, const std::string* placement);

  ServiceClaim<EventsManager> claim_;
  cf::Subscription dependencyCheck_;
  bool checking_ = false;
  bool appHeld_ = false;  // the SDK's default app, held once ready
  std::vector<cf::AnalyticsEvent> waiting_;
  std::vector<cf::Subscription> revenueSubscriptions_;
};

}  // namespace Vantora
