#pragma once
// The ad wrapper: starts the mediation SDK, loads banner, interstitial and rewarded video one
// after another in a configurable order, reloads each full-screen ad once it has closed or
// failed to open, retries failed loads with a doubling delay (capped), and offers the game its
// show and readiness calls. The ad-unit identifiers come from the publisher's settings.
//
// The first wrapper created in a world is its world service: world.service<AdsManager>(), null
// while the world's scene holds none (a scene without the publisher layer shows no ads).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/core/component.h"
#include "platform/core/subscription.h"
#include "platform/sdk/ad_mediation.h"
#include "services/publisher_settings.h"
#include "services/service_claim.h"

namespace cf {
class SceneObject;
}

namespace Vantora {

/// Three 2-bit indices into [banner, interstitial, rewarded]: bits 0-1 first, 2-3 second, 4-5
/// third.
enum class AdLoadingOrder : std::uint8_t {
  Inter_Reward_Banner = 0x09,
  Inter_Banner_Reward = 0x21,
  Reward_Inter_Banner = 0x06,
  Reward_Banner_Inter = 0x12,
  Banner_Inter_Reward = 0x24,
  Banner_Reward_Inter = 0x18,
};

class AdsManager : public cf::ComponentOf<AdsManager> {
 public:
  /// The longest pause between two load retries, in seconds.
  static constexpr double kMaxRetryDelay = 64;

  bool showBannerOnLoad = false;  ///< show the banner as soon as it has been created
  AdLoadingOrder adLoadingOrder = AdLoadingOrder::Banner_Inter_Reward;
  float delayPerAdType = 3;  ///< seconds between one ad type's loading and the next, 0 to 30
  std::optional<AdUnitID> adUnitIDs;         ///< scene-set, else the settings' record
  cf::SceneObject* pannelLoading = nullptr;  ///< shown while an interstitial is being opened
  std::function<void()> onRewarded;          ///< the reward of the rewarded video on screen
  std::function<void()> onRewardedClosed;    ///< the rewarded video on screen closed or failed
  cf::RoutineHandle delayedLoadCoroutine;
  bool isBannerCreated = false;
  int retryAttempt_IS = 0;
  int retryAttempt_RV = 0;

  AdsManager();
  AdsManager(const AdsManager& other);

  void OnCreate() override;

  bool IsInterstitialReady() const;
  bool IsRewardedReady() const;
  /// Shows an interstitial if one is ready; true when the SDK was asked to show it.
  bool ShowInterstitial(const std::string& placement);
  /// Shows a rewarded video if one is ready; `onRewarded` (may be empty) runs when it pays,
  /// `onClosed` (may be empty) when it has closed, after any reward, or failed to open.
  /// True when the SDK was asked to show it.
  bool ShowRewardedVideo(std::function<void()> onRewarded, const std::string& placement,
                         std::function<void()> onClosed = {});
  void ShowBanner();
  void HideBannder();
  [[deprecated("Interstitial is automatically loaded on initialization")]] void
  LoadInterstitialAtFirst() {
    LoadInterstitial();
  }
  [[deprecated("Rewarded is automatically loaded on initialization")]] void
  LoadRewardedAdAtFirst() {
    LoadRewardedAd();
  }
  [[deprecated("Banner is automatically loaded on initialization")]] void LoadBannerAtFirst() {
    InitializeBannerAds();
  }

  void LoadInterstitial();
  void LoadRewardedAd();
  void InitializeBannerAds();
  void InitializeInterstitialAds();
  void InitializeRewardedAds();

  /// The seconds the next retry of a failed load waits after `attempts` failures in a row.
  static double retryDelay(int attempts);

 private:
  cf::AdMediationSdk* sdk() const;
  bool sdkReady(const char* ending) const;
  bool hasUnit(const std::string& unit, const char* kind) const;
  void ValidateAdUnitID();
  /// The debugging panel's buttons and readout in the developer panel.
  void addDebugPanel();
  void OnSdkInitialized();
  cf::Routine DelayedAdLoad();
  void runLoader(int index);
  void setPanel(bool active);
  void OnInterstitialLoadFailed();
  void OnRewardedLoadFailed();
  void OnRewardedReceived();
  void OnRewardedClosed();
  void writePlacement(const std::string& placement, bool rewarded);

  ServiceClaim<AdsManager> claim_;
  cf::Wait wait_;
  cf::Subscription initialized_;
  cf::Subscription deferredInterstitial_;
  cf::Subscription deferredRewarded_;
  std::vector<cf::Subscription> interstitialHandlers_;
  std::vector<cf::Subscription> rewardedHandlers_;
  cf::Subscription retryIS_;
  cf::Subscription retryRV_;
};

/// The debugging panel's operations, for the developer panel's buttons.
class AdTestScript {
 public:
  explicit AdTestScript(cf::World& world) : world_(world) {}
  void OnClickIS();
  void OnClickRV();
  void OnClickBanner();
  void TryStage(int stageNum);
  void ClearStage(int stageNum);

 private:
  cf::World& world_;
};

}  // namespace Vantora
