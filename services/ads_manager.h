#pragma once
// The ad wrapper and the interstitial pacing as the game calls them. For now no ad is ever
// ready and the pacing never asks for one; mediation, loading and pacing on real time arrive
// with the ads work.

#include <string>

#include "platform/core/component.h"
#include "platform/core/single_instance.h"

namespace Vantora {

class AdsManager : public cf::ComponentOf<AdsManager>, public cf::SingleInstance<AdsManager> {
 public:
  void OnCreate() override;
  /// False while no interstitial is loaded.
  bool IsInterstitialReady() const { return interstitialReady; }
  bool interstitialReady = false;
};

class TimeInterstitialShower : public cf::ComponentOf<TimeInterstitialShower>,
                               public cf::SingleInstance<TimeInterstitialShower> {
 public:
  void OnCreate() override;
  /// True when it has just asked for an interstitial with `placement`.
  bool CheckTimeAndShowInterstitial(const std::string& placement);
};

}  // namespace Vantora
