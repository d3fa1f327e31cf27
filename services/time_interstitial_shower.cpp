/*
 * Holds interstitials back until enough real time has passed since the clock last restarted. The
 * component claims the world service on creation, then on start sets the clock and subscribes to
 * the ad SDK's events. Those events restart the clock, not the request itself, so a request that
 * shows nothing can be repeated at once.
 */
#include "services/time_interstitial_shower.h"

#include <charconv>

#include "platform/core/float_chars.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "services/ads_manager.h"

namespace Vantora {

// Only the interval is copied: the subscriptions' callbacks point at the original, and a copy must
// claim for itself.
TimeInterstitialShower::TimeInterstitialShower(const TimeInterstitialShower& other)
    : cf::ComponentOf<TimeInterstitialShower>(other), interval(other.interval) {}

double TimeInterstitialShower::now() const {
  return world().time().realtime;
}

void TimeInterstitialShower::OnCreate() {
  if (!claim_.claim(world(), *this)) object().removeComponent(*this);
}

void TimeInterstitialShower::OnStart() {
  // Counting from the start makes the first interstitial wait a full interval too.
  lastShown = now();
  auto* ads = world().service<cf::AdMediationSdk>();
  if (!ads || !subscriptions_.empty()) return;
  subscriptions_.push_back(ads->interstitialHidden.subscribe(
      [this](const std::string& unit, const cf::AdInfo& info) { ResetTime(unit, info); }));
  subscriptions_.push_back(ads->rewardedRewardEarned.subscribe(
      [this](const std::string& unit, const cf::AdReward& reward, const cf::AdInfo& info) {
        ResetTime(unit, reward, info);
      }));
}

bool TimeInterstitialShower::CheckTimeAndShowInterstitial(const std::string& placement) {
  double elapsed = now() - lastShown;
  // The comparison is strict: with an interval of 30, exactly 30 seconds is refused and 30.1
  // passes.
  if (!(interval < elapsed)) return false;
  auto* ads = world().service<AdsManager>();
  // Pacing without the ad wrapper is a scene put together wrongly: say so rather than stay quiet.
  if (!ads)
    cf::log::error("TimeInterstitialShower: the scene has no AdsManager to show the interstitial");
  bool shown = ads && ads->ShowInterstitial(placement);
  char text[32];
  auto end = cf::toChars(text, text + sizeof text, static_cast<float>(now() - lastShown)).ptr;
  cf::log::info("====Interval  " + std::string(text, end));
  return shown;
}

void TimeInterstitialShower::ResetTime() {
  lastShown = now();
}

void TimeInterstitialShower::ResetTime(const std::string&, const cf::AdInfo&) {
  ResetTime();
}

void TimeInterstitialShower::ResetTime(const std::string&, const cf::AdReward&, const cf::AdInfo&) {
  ResetTime();
}

}  // namespace Vantora
