#pragma once
// The ad-mediation SDK as the game sees it, as a stand-in that behaves like the real one: it
// starts asynchronously, loads take time and fail at a configurable rate, every notification is
// raised on the main thread inside the frame, and each shown ad pays revenue. A shown
// full-screen ad stays on screen until the player closes it (closeFullScreenAd, from the
// window's overlay), or, when `autoCloseSeconds` is set (headless runs), that long after it
// opened (0: in the next frame). Work is timed on the engine's real time, so it runs while game
// time stands still.
//
// Setup: auto& ads = world.addSystem<cf::AdMediationSdk>(world, settings); world.provide(&ads);
// Notifications are cf::Signal members; subscribers hold the returned cf::Subscription.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/core/signal.h"
#include "platform/core/subscription.h"
#include "platform/core/world.h"

namespace cf {

class RealTimeScheduler;

/// What the SDK tells about a loaded or shown ad.
struct AdInfo {
  std::string adUnitId;
  std::string networkName;
  std::string placement;
  double revenue = 0;  ///< in US dollars, for revenue notifications
};

struct AdError {
  int code = 0;
  std::string message;
};

/// What a rewarded video pays in the SDK's own terms (the game ignores both).
struct AdReward {
  std::string label;
  int amount = 0;
};

enum class FullScreenAdKind { Interstitial, Rewarded };

/// A full-screen ad now on screen, for the window's overlay.
struct ShownAd {
  FullScreenAdKind kind = FullScreenAdKind::Interstitial;
  std::string adUnitId;
  std::string networkName;
  double openedAt = 0;  ///< real time it opened
};

struct AdMediationSettings {
  double startSeconds = 0.5;      ///< from initialize() to the initialised notification
  double loadSeconds = 1.0;       ///< from a load request to loaded or load failed
  double loadFailureRate = 0.2;   ///< share of loads that fail, 0 to 1
  double displayFailureRate = 0;  ///< share of shows that fail to open, 0 to 1
  /// Set: a shown ad closes by itself this long after it opened, at the earliest in the next
  /// frame. Unset: only the player closes it.
  std::optional<double> autoCloseSeconds;
  double rewardedSeconds = 5;            ///< a rewarded video earns its reward once open this long
  double revenuePerImpression = 0.0125;  ///< paid for each shown ad, in US dollars
  std::uint64_t seed = 1;                ///< the stand-in's own random draws
};

class AdMediationSdk : public WorldSystem {
 public:
  using Unit = const std::string&;
  AdMediationSdk(World& world, AdMediationSettings settings = {});

  // --- start-up ---
  void setSdkKey(std::string key) { sdkKey_ = std::move(key); }
  void setUserId(std::string id) { userId_ = std::move(id); }
  void setUserConsent(bool consent) { consent_ = consent; }
  /// Starts the SDK; `sdkInitialized` follows after `startSeconds`. A second call does nothing.
  void initialize();
  bool isInitialized() const { return initialized_; }

  // --- banner ---
  void createBanner(Unit adUnitId);
  void showBanner(Unit adUnitId);
  void hideBanner(Unit adUnitId);
  bool isBannerShown() const { return bannerShown_; }

  // --- interstitials and rewarded videos ---
  void loadInterstitial(Unit adUnitId) { load(FullScreenAdKind::Interstitial, adUnitId); }
  bool isInterstitialReady(Unit adUnitId) const;
  void showInterstitial(Unit adUnitId) { show(FullScreenAdKind::Interstitial, adUnitId); }
  void loadRewardedAd(Unit adUnitId) { load(FullScreenAdKind::Rewarded, adUnitId); }
  bool isRewardedAdReady(Unit adUnitId) const;
  void showRewardedAd(Unit adUnitId) { show(FullScreenAdKind::Rewarded, adUnitId); }

  /// The full-screen ad on screen, if any.
  const std::optional<ShownAd>& shownAd() const { return shown_; }
  /// The player closes the ad on screen. A rewarded video open for `rewardedSeconds` pays its
  /// reward first.
  void closeFullScreenAd();
  /// Seconds until the rewarded video on screen has earned its reward (0 once earned).
  double rewardSecondsLeft() const;

  // --- notifications, all raised on the main thread ---
  Signal<> sdkInitialized;
  Signal<Unit, const AdInfo&> interstitialLoaded;
  Signal<Unit, const AdError&> interstitialLoadFailed;
  Signal<Unit, const AdError&, const AdInfo&> interstitialDisplayFailed;
  Signal<Unit, const AdInfo&> interstitialDisplayed;
  Signal<Unit, const AdInfo&> interstitialHidden;
  Signal<Unit, const AdInfo&> interstitialRevenuePaid;
  Signal<Unit, const AdInfo&> rewardedLoaded;
  Signal<Unit, const AdError&> rewardedLoadFailed;
  Signal<Unit, const AdError&, const AdInfo&> rewardedDisplayFailed;
  Signal<Unit, const AdInfo&> rewardedDisplayed;
  Signal<Unit, const AdInfo&> rewardedClicked;
  Signal<Unit, const AdInfo&> rewardedHidden;
  Signal<Unit, const AdReward&, const AdInfo&> rewardedRewardEarned;
  Signal<Unit, const AdInfo&> rewardedRevenuePaid;
  Signal<Unit, const AdInfo&> bannerRevenuePaid;

  /// A call the game made ("initialize", "load interstitial <unit>", ...) with the real time it
  /// was made; for tests and the developer panel.
  struct Call {
    double at;
    std::string what;
  };
  static constexpr std::size_t kKeptCalls = 256;
  /// The last kKeptCalls calls, oldest first.
  const std::deque<Call>& calls() const { return calls_; }
  /// Every call made in this run, kept or not.
  std::size_t callsMade() const { return callsMade_; }
  const std::string& sdkKey() const { return sdkKey_; }
  const std::string& userId() const { return userId_; }
  bool userConsent() const { return consent_; }
  AdMediationSettings& settings() { return settings_; }

  void beginFrame() override;

 private:
  struct UnitState {
    bool loading = false;
    bool ready = false;
    std::string network;
  };
  void load(FullScreenAdKind kind, Unit adUnitId);
  void finishLoad(FullScreenAdKind kind, std::string adUnitId);
  void show(FullScreenAdKind kind, Unit adUnitId);
  void open(FullScreenAdKind kind, const std::string& adUnitId, const std::string& network);
  void close(bool byPlayer);
  UnitState& unit(FullScreenAdKind kind, const std::string& adUnitId);
  const UnitState* findUnit(FullScreenAdKind kind, const std::string& adUnitId) const;
  AdInfo info(const std::string& adUnitId, const std::string& network, double revenue = 0) const;
  bool draw(double rate);
  RealTimeScheduler& scheduler();
  void record(std::string what);
  double now() const { return world_.time().realtime; }

  World& world_;
  AdMediationSettings settings_;
  std::mt19937_64 random_;
  std::string sdkKey_;
  std::string userId_;
  bool consent_ = false;
  bool starting_ = false;
  bool initialized_ = false;
  bool bannerCreated_ = false;
  bool bannerShown_ = false;
  std::string bannerUnit_;
  std::vector<std::pair<std::string, UnitState>> interstitials_;
  std::vector<std::pair<std::string, UnitState>> rewardeds_;
  std::optional<ShownAd> shown_;
  bool rewardPaid_ = false;
  std::deque<Call> calls_;
  std::size_t callsMade_ = 0;
  int nextNetwork_ = 0;
};

}  // namespace cf
