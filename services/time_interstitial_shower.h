#pragma once
// Interstitial pacing on real time: a request goes through to the ad wrapper only when more
// than `interval` seconds have passed since the last full-screen ad ended. The clock restarts
// when an interstitial closes and when a rewarded video pays its reward.
//
// The first pacing created in a world is its world service:
// world.service<TimeInterstitialShower>(), null while the world's scene holds none (a scene without
// the publisher layer shows no ads).

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/subscription.h"
#include "platform/sdk/ad_mediation.h"
#include "services/service_claim.h"

namespace Vantora {

class TimeInterstitialShower : public cf::ComponentOf<TimeInterstitialShower> {
 public:
  float interval = 0;    ///< seconds of real time between the end of one ad and the next
  double lastShown = 0;  ///< real time of the last restart of the clock

  TimeInterstitialShower() = default;
  TimeInterstitialShower(const TimeInterstitialShower& other);

  void OnCreate() override;
  void OnStart() override;
  /// Asks the ad wrapper for an interstitial when the interval has passed; true when one was
  /// actually asked for.
  bool CheckTimeAndShowInterstitial(const std::string& placement);
  void SetInterval(float newInterval) { interval = newInterval; }
  /// Restarts the clock.
  void ResetTime();
  void ResetTime(const std::string& adUnitID, const cf::AdInfo& adInfo);
  void ResetTime(const std::string& adUnitId, const cf::AdReward& reward, const cf::AdInfo& adInfo);

 private:
  double now() const;
  ServiceClaim<TimeInterstitialShower> claim_;
  std::vector<cf::Subscription> subscriptions_;
};

}  // namespace Vantora
