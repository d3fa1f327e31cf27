/*
 * Drives the ad mediation SDK for the game. OnCreate claims the world's service slot, fills in the
 * ad-unit ids and starts the SDK, whose start event launches a routine that runs the loaders with
 * pauses between them. The full-screen loaders attach the handlers that reset retry counts, reload
 * after a close and schedule retries after a failure. The show calls refuse when no ad is ready
 * and otherwise leave their callbacks for those handlers to run. Developer-panel buttons exercise
 * the same calls through AdTestScript.
 */
#include "services/ads_manager.h"

#include <cmath>

#include "platform/core/log.h"
#include "platform/core/portable_math.h"
#include "platform/core/scene_object.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "platform/render/dev_controls.h"
#include "platform/sdk/attribution.h"
#include "platform/sdk/real_time_scheduler.h"
#include "services/events_manager.h"
#include "services/orvane.h"
#include "services/time_interstitial_shower.h"

namespace Vantora {

namespace {
// The ad SDK's short name inside the guard warnings.
constexpr const char* kSdkName = "AdMediation";

void guardWarning(const char* ending) {
  cf::log::warning(std::string("Please initialize ") + kSdkName + " " + ending);
}

// Creates the scheduler when a world first needs it, so retries work in a world set up without
// one.
cf::RealTimeScheduler& schedulerOf(cf::World& world) {
  auto* s = world.system<cf::RealTimeScheduler>();
  return s ? *s : world.addSystem<cf::RealTimeScheduler>(world);
}

}  // namespace

// Built from the default of 3 seconds; OnSdkInitialized builds it again, because delayPerAdType
// may be set after construction.
AdsManager::AdsManager() : wait_{delayPerAdType} {}

// Copies the settings and nothing else. The claim, routine, retry counts, callbacks and
// subscriptions start fresh, since the handlers capture the other wrapper's this. A new
// configurable field must be added here too, or copies lose it.
AdsManager::AdsManager(const AdsManager& other)
    : cf::ComponentOf<AdsManager>(other),
      showBannerOnLoad(other.showBannerOnLoad),
      adLoadingOrder(other.adLoadingOrder),
      delayPerAdType(other.delayPerAdType),
      adUnitIDs(other.adUnitIDs),
      pannelLoading(other.pannelLoading),
      wait_{other.delayPerAdType} {}

cf::AdMediationSdk* AdsManager::sdk() const {
  return world().service<cf::AdMediationSdk>();
}

// --- start-up ---

void AdsManager::OnCreate() {
  // A wrapper that loses the claim removes itself and must return at once: it may set up no panel
  // or SDK, and its members should not be touched after the removal.
  if (!claim_.claim(world(), *this)) {
    object().removeComponent(*this);
    return;
  }
  // Has to precede the SDK start, because the loaders dereference adUnitIDs without a test.
  ValidateAdUnitID();
  addDebugPanel();
  auto* ads = sdk();
  if (!ads) return;
  // Subscribed before initialize(), so a start event raised inside that call is not missed. The
  // check after initialize() may then call OnSdkInitialized a second time, which returns early
  // while the load routine is running.
  initialized_ = ads->sdkInitialized.subscribe([this] { OnSdkInitialized(); });
  std::string userId;
  if (auto* orvane = world().service<Orvane>()) userId = orvane->CustomUserID();
  if (auto* attribution = world().service<cf::AttributionSdk>()) {
    attribution->setAppUserId(userId);
  }
  auto* settings = world().service<PublisherSettings>();
  ads->setSdkKey(settings ? settings->adSdkKey : std::string());
  ads->setUserId(userId);
  ads->setUserConsent(true);
  ads->initialize();
  // A wrapper made after the SDK has started (a reloaded scene) loads at once.
  if (ads->isInitialized()) OnSdkInitialized();
}

void AdsManager::ValidateAdUnitID() {
  if (adUnitIDs) return;
  // The settings hold the one record; without settings the ids are empty and every loader
  // warns instead of loading.
  if (auto* settings = world().service<PublisherSettings>()) {
    adUnitIDs = settings->adUnitIds;
  } else {
    adUnitIDs = AdUnitID{};
  }
}

void AdsManager::OnSdkInitialized() {
  sdk()->setUserConsent(true);
  if (delayedLoadCoroutine.running()) return;
  wait_ = cf::Wait{delayPerAdType};
  delayedLoadCoroutine = startRoutine(DelayedAdLoad(), "DelayedAdLoad");
}

cf::Routine AdsManager::DelayedAdLoad() {
  // Example: Banner_Inter_Reward is 0x24, binary 10 01 00. The lowest pair is 0, banner; the next
  // is 1, interstitial; the top is 2, rewarded. With the default pause they start at about 0, 3
  // and 6 seconds.
  auto order = static_cast<std::uint8_t>(adLoadingOrder);
  runLoader(order & 0x3);
  co_await wait_;
  runLoader((order >> 2) & 0x3);
  co_await wait_;
  runLoader((order >> 4) & 0x3);
  delayedLoadCoroutine = {};
}

void AdsManager::runLoader(int index) {
  switch (index) {
    case 0:
      InitializeBannerAds();
      break;
    case 1:
      InitializeInterstitialAds();
      break;
    case 2:
      InitializeRewardedAds();
      break;
    default:
      break;  // an order outside the table loads nothing in that slot
  }
}

// --- loaders ---

bool AdsManager::sdkReady(const char* ending) const {
  auto* ads = sdk();
  if (ads && ads->isInitialized()) return true;
  guardWarning(ending);
  return false;
}

bool AdsManager::hasUnit(const std::string& unit, const char* kind) const {
  if (!unit.empty()) return true;
  cf::log::warning(std::string("Trying to initialize <color=blue>") + kind +
                   "</color> Ad with EMPTY Ad Unit ID!");
  return false;
}

void AdsManager::InitializeBannerAds() {
  if (!sdkReady("before you initialize Banner Ad")) return;
  const std::string& unit = adUnitIDs->bannerAdUnitId();
  if (!hasUnit(unit, "Banner")) return;
  sdk()->createBanner(unit);
  isBannerCreated = true;
  // The flag comes from the scene or from a ShowBanner call made before the banner existed.
  if (showBannerOnLoad) ShowBanner();
}

void AdsManager::InitializeInterstitialAds() {
  if (!sdkReady("before you initialize interstitial Ad")) return;
  if (!hasUnit(adUnitIDs->interstitialAdUnitId(), "Interstitial")) return;
  // Handlers are subscribed once, however often the loader runs.
  if (interstitialHandlers_.empty()) {
    auto& ads = *sdk();
    interstitialHandlers_.push_back(ads.interstitialLoaded.subscribe(
        [this](const std::string&, const cf::AdInfo&) { retryAttempt_IS = 0; }));
    interstitialHandlers_.push_back(ads.interstitialLoadFailed.subscribe(
        [this](const std::string&, const cf::AdError&) { OnInterstitialLoadFailed(); }));
    interstitialHandlers_.push_back(ads.interstitialDisplayFailed.subscribe(
        [this](const std::string&, const cf::AdError&, const cf::AdInfo&) {
          // Takes down the panel ShowInterstitial put up; without this a failed display would
          // leave it on screen. The next ad is then requested at once.
          setPanel(false);
          LoadInterstitial();
        }));
    interstitialHandlers_.push_back(
        ads.interstitialHidden.subscribe([this](const std::string&, const cf::AdInfo&) {
          setPanel(false);
          LoadInterstitial();
        }));
  }
  LoadInterstitial();
}

void AdsManager::InitializeRewardedAds() {
  if (!sdkReady("before you initialize rewarded Ad")) return;
  if (!hasUnit(adUnitIDs->rewardedAdUnitId(), "Rewarded")) return;
  if (rewardedHandlers_.empty()) {
    auto& ads = *sdk();
    rewardedHandlers_.push_back(ads.rewardedLoaded.subscribe(
        [this](const std::string&, const cf::AdInfo&) { retryAttempt_RV = 0; }));
    rewardedHandlers_.push_back(ads.rewardedLoadFailed.subscribe(
        [this](const std::string&, const cf::AdError&) { OnRewardedLoadFailed(); }));
    rewardedHandlers_.push_back(ads.rewardedDisplayFailed.subscribe(
        [this](const std::string&, const cf::AdError&, const cf::AdInfo&) {
          // A video that fails to open also runs the closed callback, so a caller waiting for the
          // end is released.
          OnRewardedClosed();
          LoadRewardedAd();
        }));
    rewardedHandlers_.push_back(
        ads.rewardedHidden.subscribe([this](const std::string&, const cf::AdInfo&) {
          OnRewardedClosed();
          LoadRewardedAd();
        }));
    rewardedHandlers_.push_back(
        ads.rewardedRewardEarned.subscribe([this](const std::string&, const cf::AdReward&,
                                                  const cf::AdInfo&) { OnRewardedReceived(); }));
  }
  LoadRewardedAd();
}

// --- loading and retries ---

void AdsManager::LoadInterstitial() {
  auto* ads = sdk();
  if (!ads) return;
  if (ads->isInitialized()) {
    ads->loadInterstitial(adUnitIDs->interstitialAdUnitId());
    return;
  }
  // Before the SDK has started, repeated calls share one pending subscription instead of queuing a
  // load each.
  if (deferredInterstitial_.active()) return;
  deferredInterstitial_ = ads->sdkInitialized.subscribe([this] {
    // Drops the one-shot subscription, then runs the full loader rather than a bare load, so the
    // unit id is checked and the handlers are attached first.
    deferredInterstitial_.reset();
    InitializeInterstitialAds();
  });
}

void AdsManager::LoadRewardedAd() {
  auto* ads = sdk();
  if (!ads) return;
  if (ads->isInitialized()) {
    ads->loadRewardedAd(adUnitIDs->rewardedAdUnitId());
    return;
  }
  if (deferredRewarded_.active()) return;
  deferredRewarded_ = ads->sdkInitialized.subscribe([this] {
    deferredRewarded_.reset();
    InitializeRewardedAds();
  });
}

// Doubles per failure: 1 gives 2 seconds, 2 gives 4, 5 gives 32, 6 gives 64, and from there the
// cap holds. Clamping the exponent at 30 keeps the power bounded however long loading keeps
// failing.
double AdsManager::retryDelay(int attempts) {
  return std::min(kMaxRetryDelay, cf::portable::pow(2.0, std::min(attempts, 30)));
}

void AdsManager::OnInterstitialLoadFailed() {
  // Counted before the delay is computed, so the first retry waits 2 seconds, not 1. A successful
  // load sets the count back to 0.
  ++retryAttempt_IS;
  retryIS_ =
      schedulerOf(world()).after(retryDelay(retryAttempt_IS), [this] { LoadInterstitial(); });
}

void AdsManager::OnRewardedLoadFailed() {
  ++retryAttempt_RV;
  retryRV_ = schedulerOf(world()).after(retryDelay(retryAttempt_RV), [this] { LoadRewardedAd(); });
}

// --- showing ---

bool AdsManager::IsInterstitialReady() const {
  auto* ads = sdk();
  // The ids are tested before they are dereferenced, as they may be unset until OnCreate has run.
  return ads && ads->isInitialized() && adUnitIDs &&
         ads->isInterstitialReady(adUnitIDs->interstitialAdUnitId());
}

bool AdsManager::IsRewardedReady() const {
  auto* ads = sdk();
  return ads && ads->isInitialized() && adUnitIDs &&
         ads->isRewardedAdReady(adUnitIDs->rewardedAdUnitId());
}

void AdsManager::setPanel(bool active) {
  if (pannelLoading) pannelLoading->setActive(active);
}

void AdsManager::writePlacement(const std::string& placement, bool rewarded) {
  // Without analytics in the scene no revenue event carries the placement.
  if (auto* events = world().service<EventsManager>()) {
    (rewarded ? events->rewardedPlacement : events->interstitialPlacement) = placement;
  }
}

bool AdsManager::ShowInterstitial(const std::string& placement) {
  if (!sdkReady("before you showing Interstitial Ad")) return false;
  if (!IsInterstitialReady()) {
    // Asks for a load now rather than waiting for a pending retry; this call still returns false
    // and shows nothing.
    LoadInterstitial();
    return false;
  }
  setPanel(true);
  // Written before the show call, so that an event raised during the ad finds its placement.
  writePlacement(placement, false);
  cf::trace(world(), "ad_show",
            {{"format", std::string("interstitial")}, {"placement", placement}});
  sdk()->showInterstitial(adUnitIDs->interstitialAdUnitId());
  return true;
}

bool AdsManager::ShowRewardedVideo(std::function<void()> reward, const std::string& placement,
                                   std::function<void()> closed) {
  if (!sdkReady("before you showing Rewarded Ad")) return false;
  if (!IsRewardedReady()) {
    LoadRewardedAd();
    return false;
  }
  writePlacement(placement, true);
  cf::trace(world(), "ad_show", {{"format", std::string("rewarded")}, {"placement", placement}});
  // Stored only once an ad is ready: when the method returns false neither callback runs, and the
  // caller must carry on by itself. They are set before the show call so that events raised inside
  // it find them.
  onRewarded = std::move(reward);
  onRewardedClosed = std::move(closed);
  sdk()->showRewardedAd(adUnitIDs->rewardedAdUnitId());
  return true;
}

void AdsManager::OnRewardedReceived() {
  // Moved out and cleared before the call, so a repeated reward event pays nothing, and a callback
  // that starts another video does not have its new reward wiped.
  auto reward = std::move(onRewarded);
  onRewarded = nullptr;
  if (reward) reward();
}

// The SDK pays a reward, if any, before it reports the close.
void AdsManager::OnRewardedClosed() {
  auto closed = std::move(onRewardedClosed);
  onRewardedClosed = nullptr;
  if (closed) closed();
}

void AdsManager::ShowBanner() {
  if (!isBannerCreated) {
    showBannerOnLoad = true;
    return;
  }
  if (auto* ads = sdk()) ads->showBanner(adUnitIDs->bannerAdUnitId());
}

void AdsManager::HideBannder() {
  if (auto* ads = sdk()) ads->hideBanner(adUnitIDs ? adUnitIDs->bannerAdUnitId() : std::string());
}

// --- the debugging panel ---

void AdsManager::addDebugPanel() {
  auto& dev = cf::DevControls::of(world());
  // Removes controls left by an earlier wrapper, so a reloaded scene does not list them twice.
  // Labels added below must keep the "Ads: " prefix for this to work.
  dev.removeByPrefix("Ads: ");
  // The controls capture the world, not this, and look the wrapper up on each use, so they can
  // outlast the wrapper that added them.
  cf::World* w = &world();
  dev.addReadout("Ads: ready", [w] {
    auto* ads = w->service<AdsManager>();
    if (!ads) return std::string("no ad wrapper");
    return std::string("IS ") + (ads->IsInterstitialReady() ? "yes" : "no") + ", RV " +
           (ads->IsRewardedReady() ? "yes" : "no") + ", retries IS " +
           std::to_string(ads->retryAttempt_IS) + " RV " + std::to_string(ads->retryAttempt_RV);
  });
  dev.addButton("Ads: interstitial (IS)", [w] { AdTestScript(*w).OnClickIS(); });
  dev.addButton("Ads: rewarded video (RV)", [w] { AdTestScript(*w).OnClickRV(); });
  dev.addButton("Ads: banner", [w] { AdTestScript(*w).OnClickBanner(); });
  dev.addButton("Ads: analytics Try stage 1", [w] { AdTestScript(*w).TryStage(1); });
  dev.addButton("Ads: analytics Clear stage 1", [w] { AdTestScript(*w).ClearStage(1); });
}

namespace {
// The developer panel's buttons say so in the log when the scene lacks what they drive.
template <class T>
T* panelTarget(cf::World& world, const char* name) {
  auto* target = world.service<T>();
  if (!target) cf::log::warning(std::string("Ads panel: this scene has no ") + name);
  return target;
}
}  // namespace

void AdTestScript::OnClickIS() {
  if (auto* pacing = panelTarget<TimeInterstitialShower>(world_, "TimeInterstitialShower"))
    pacing->CheckTimeAndShowInterstitial("IS");
}

void AdTestScript::OnClickRV() {
  // The reward may be empty because OnRewardedReceived tests it before calling.
  if (auto* ads = panelTarget<AdsManager>(world_, "AdsManager"))
    ads->ShowRewardedVideo(nullptr, "RV");
}

void AdTestScript::OnClickBanner() {
  if (auto* ads = panelTarget<AdsManager>(world_, "AdsManager")) ads->ShowBanner();
}

void AdTestScript::TryStage(int stageNum) {
  if (auto* events = panelTarget<EventsManager>(world_, "EventsManager"))
    events->TryStage(stageNum);
}

// Independent of TryStage: the panel can send a clear without a try before it.
void AdTestScript::ClearStage(int stageNum) {
  if (auto* events = panelTarget<EventsManager>(world_, "EventsManager"))
    events->ClearStage(stageNum);
}

}  // namespace Vantora
