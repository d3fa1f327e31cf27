#pragma once
// The ad-mediation SDK as the game sees it: asynchronous, may fail, reports on the main thread.
// This stand-in shows no real ads; tests and the developer panel drive its notifications.

#include <string>

#include "platform/core/signal.h"
#include "platform/core/subscription.h"

namespace cf {

/// What the SDK tells about a shown ad.
struct AdInfo {
  std::string adUnitId;
  std::string networkName;
  std::string placement;
  double revenue = 0;
};

class AdMediationSdk {
 public:
  using AdSignal = Signal<const std::string&, const AdInfo&>;
  using AdListener = AdSignal::Handler;

  /// Calls `listener` when an interstitial covers the screen, for as long as the token lives.
  [[nodiscard]] Subscription onInterstitialDisplayed(AdListener listener) {
    return displayed_.subscribe(std::move(listener));
  }
  /// Calls `listener` when an interstitial is closed, for as long as the token lives.
  [[nodiscard]] Subscription onInterstitialHidden(AdListener listener) {
    return hidden_.subscribe(std::move(listener));
  }

  /// Reports an interstitial as shown (on the main thread).
  void reportInterstitialDisplayed(const AdInfo& info) { displayed_.raise(info.adUnitId, info); }
  void reportInterstitialHidden(const AdInfo& info) { hidden_.raise(info.adUnitId, info); }

 private:
  AdSignal displayed_;
  AdSignal hidden_;
};

}  // namespace cf
