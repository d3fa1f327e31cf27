#pragma once
// The ad-mediation SDK as the game sees it: asynchronous, may fail, reports on the main thread.
// This stand-in shows no real ads; tests and the developer panel drive its notifications.

#include <functional>
#include <string>
#include <vector>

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
  using AdListener = std::function<void(const std::string& adUnitId, const AdInfo& info)>;

  /// Called when an interstitial covers the screen.
  void onInterstitialDisplayed(AdListener listener) { displayed_.push_back(std::move(listener)); }
  /// Called when an interstitial is closed.
  void onInterstitialHidden(AdListener listener) { hidden_.push_back(std::move(listener)); }

  /// Reports an interstitial as shown (on the main thread).
  void reportInterstitialDisplayed(const AdInfo& info) { notify(displayed_, info); }
  void reportInterstitialHidden(const AdInfo& info) { notify(hidden_, info); }

 private:
  static void notify(const std::vector<AdListener>& listeners, const AdInfo& info) {
    auto snapshot = listeners;
    for (const auto& l : snapshot)
      l(info.adUnitId, info);
  }
  std::vector<AdListener> displayed_;
  std::vector<AdListener> hidden_;
};

}  // namespace cf
