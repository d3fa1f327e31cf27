/*
 * Moves each full-screen ad unit through loading, ready and on screen, with the scheduler
 * supplying the delays and signals reporting the outcomes. A load has no effect until initialize
 * has completed; finishLoad then marks the unit ready or leaves it free to load again. show uses
 * up that readiness and hands over to open, which fills shown_, the one slot both kinds share.
 * close empties the slot, for the player or for beginFrame, and decides whether a rewarded video
 * pays.
 */
#include "platform/sdk/ad_mediation.h"

#include <algorithm>

#include "platform/sdk/real_time_scheduler.h"

namespace cf {

namespace {
const char* kindName(FullScreenAdKind kind) {
  return kind == FullScreenAdKind::Interstitial ? "interstitial" : "rewarded";
}
// The demand sources the stand-in pretends to mediate, taken in turn.
constexpr const char* kNetworks[] = {"House Demo Network", "Sample Exchange", "Test Bidder"};
}  // namespace

AdMediationSdk::AdMediationSdk(World& world, AdMediationSettings settings)
    : world_(world), settings_(settings), random_(settings.seed) {}

RealTimeScheduler& AdMediationSdk::scheduler() {
  auto* s = world_.system<RealTimeScheduler>();
  if (!s) s = &world_.addSystem<RealTimeScheduler>(world_);
  return *s;
}

void AdMediationSdk::record(std::string what) {
  // A long run makes calls for ever: only the recent ones are kept.
  if (calls_.size() == kKeptCalls) calls_.pop_front();
  calls_.push_back({now(), std::move(what)});
  ++callsMade_;
}

// A rate of 0 or less, or of 1 or more, is settled without taking a random number, so it leaves
// the seeded sequence untouched for other draws.
bool AdMediationSdk::draw(double rate) {
  if (rate <= 0) return false;
  if (rate >= 1) return true;
  return std::uniform_real_distribution<double>(0, 1)(random_) < rate;
}

void AdMediationSdk::initialize() {
  record("initialize");
  if (starting_ || initialized_) return;
  starting_ = true;
  scheduler().schedule(settings_.startSeconds, [this] {
    // Set before the signal, so a subscriber can already request loads from its handler.
    initialized_ = true;
    sdkInitialized.raise();
  });
}

void AdMediationSdk::createBanner(Unit adUnitId) {
  record("create banner " + adUnitId);
  bannerCreated_ = true;
  bannerUnit_ = adUnitId;
}

void AdMediationSdk::showBanner(Unit adUnitId) {
  record("show banner " + adUnitId);
  if (!bannerCreated_ || adUnitId != bannerUnit_) return;
  // Revenue is paid on the change from hidden to shown: at 0.0125 per impression a banner pays
  // 0.00125, a repeated show pays nothing, and a show after hideBanner pays again.
  if (!bannerShown_)
    bannerRevenuePaid.raise(adUnitId,
                            info(adUnitId, kNetworks[0], settings_.revenuePerImpression / 10));
  bannerShown_ = true;
}

void AdMediationSdk::hideBanner(Unit adUnitId) {
  record("hide banner " + adUnitId);
  bannerShown_ = false;
}

// Adds an idle entry for a new id. That can move the vector's elements, so a returned reference
// holds only until another id of the same kind is added.
AdMediationSdk::UnitState& AdMediationSdk::unit(FullScreenAdKind kind, const std::string& id) {
  auto& list = kind == FullScreenAdKind::Interstitial ? interstitials_ : rewardeds_;
  for (auto& [name, state] : list)
    if (name == id) return state;
  list.emplace_back(id, UnitState{});
  return list.back().second;
}

const AdMediationSdk::UnitState* AdMediationSdk::findUnit(FullScreenAdKind kind,
                                                          const std::string& id) const {
  const auto& list = kind == FullScreenAdKind::Interstitial ? interstitials_ : rewardeds_;
  for (const auto& [name, state] : list)
    if (name == id) return &state;
  return nullptr;
}

bool AdMediationSdk::isInterstitialReady(Unit adUnitId) const {
  const auto* u = findUnit(FullScreenAdKind::Interstitial, adUnitId);
  return initialized_ && u && u->ready;
}

bool AdMediationSdk::isRewardedAdReady(Unit adUnitId) const {
  const auto* u = findUnit(FullScreenAdKind::Rewarded, adUnitId);
  return initialized_ && u && u->ready;
}

AdInfo AdMediationSdk::info(const std::string& adUnitId, const std::string& network,
                            double revenue) const {
  return AdInfo{adUnitId, network, "", revenue};
}

void AdMediationSdk::load(FullScreenAdKind kind, Unit adUnitId) {
  record(std::string("load ") + kindName(kind) + " " + adUnitId);
  if (!initialized_) return;  // the real SDK ignores loads before it has started
  UnitState& state = unit(kind, adUnitId);
  if (state.loading || state.ready) return;
  state.loading = true;
  // The id is copied because adUnitId is a reference that may not outlive the delay.
  scheduler().schedule(settings_.loadSeconds,
                       [this, kind, id = adUnitId] { finishLoad(kind, id); });
}

void AdMediationSdk::finishLoad(FullScreenAdKind kind, std::string adUnitId) {
  UnitState& state = unit(kind, adUnitId);
  state.loading = false;
  bool interstitial = kind == FullScreenAdKind::Interstitial;
  // loading is already false here, so a failure handler may load again at once. The rate is read
  // now, not at the request, and an empty id fails without a draw.
  if (adUnitId.empty() || draw(settings_.loadFailureRate)) {
    AdError error{1, "No fill"};
    (interstitial ? interstitialLoadFailed : rewardedLoadFailed).raise(adUnitId, error);
    return;
  }
  state.ready = true;
  state.network = kNetworks[nextNetwork_++ % 3];
  (interstitial ? interstitialLoaded : rewardedLoaded)
      .raise(adUnitId, info(adUnitId, state.network));
}

void AdMediationSdk::show(FullScreenAdKind kind, Unit adUnitId) {
  record(std::string("show ") + kindName(kind) + " " + adUnitId);
  bool interstitial = kind == FullScreenAdKind::Interstitial;
  auto& displayFailed = interstitial ? interstitialDisplayFailed : rewardedDisplayFailed;
  const UnitState* state = findUnit(kind, adUnitId);
  if (!initialized_ || !state || !state->ready || shown_) {
    displayFailed.raise(adUnitId, AdError{2, "Ad not ready or another ad is on screen"},
                        info(adUnitId, ""));
    return;
  }
  std::string network = state->network;
  // Cleared before the display draw: a failed display uses up the ad too, and the unit must be
  // loaded again.
  unit(kind, adUnitId).ready = false;
  if (draw(settings_.displayFailureRate)) {
    displayFailed.raise(adUnitId, AdError{3, "Display failed"}, info(adUnitId, network));
    return;
  }
  open(kind, adUnitId, network);
}

void AdMediationSdk::open(FullScreenAdKind kind, const std::string& adUnitId,
                          const std::string& network) {
  // Filled before the signals, so handlers see the ad in shownAd() and a show called from one of
  // them is refused.
  shown_ = ShownAd{kind, adUnitId, network, now()};
  rewardPaid_ = false;
  AdInfo paid = info(adUnitId, network, settings_.revenuePerImpression);
  if (kind == FullScreenAdKind::Interstitial) {
    interstitialDisplayed.raise(adUnitId, info(adUnitId, network));
    interstitialRevenuePaid.raise(adUnitId, paid);
  } else {
    rewardedDisplayed.raise(adUnitId, info(adUnitId, network));
    rewardedRevenuePaid.raise(adUnitId, paid);
  }
}

// Opened at 10 with 5 seconds required, this gives 3 at time 12. It is also 0 when no rewarded
// video is on screen.
double AdMediationSdk::rewardSecondsLeft() const {
  if (!shown_ || shown_->kind != FullScreenAdKind::Rewarded || rewardPaid_) return 0;
  return std::max(0.0, shown_->openedAt + settings_.rewardedSeconds - now());
}

void AdMediationSdk::closeFullScreenAd() {
  close(true);
}

void AdMediationSdk::close(bool byPlayer) {
  if (!shown_) return;
  // Copied and cleared before the signals, so a handler can show the next ad and a nested close
  // finds nothing to do.
  ShownAd ad = *shown_;
  shown_.reset();
  record(std::string(byPlayer ? "closed by the player " : "closed ") + ad.adUnitId);
  AdInfo adInfo = info(ad.adUnitId, ad.networkName);
  if (ad.kind == FullScreenAdKind::Interstitial) {
    interstitialHidden.raise(ad.adUnitId, adInfo);
    return;
  }
  // The slack keeps rounding in the sum from denying a reward at the due time: opened at 10 with 5
  // seconds required, a close at 15 pays and one at 14 does not.
  if (!rewardPaid_ && now() + 1e-9 >= ad.openedAt + settings_.rewardedSeconds) {
    rewardPaid_ = true;
    rewardedRewardEarned.raise(ad.adUnitId, AdReward{"coins", 1}, adInfo);
  }
  rewardedHidden.raise(ad.adUnitId, adInfo);
}

void AdMediationSdk::beginFrame() {
  // Tests whether a value is set, not its size, so 0 still closes the ad, in the first beginFrame
  // after it opened.
  if (shown_ && settings_.autoCloseSeconds &&
      now() + 1e-9 >= shown_->openedAt + *settings_.autoCloseSeconds) {
    close(false);
  }
}

}  // namespace cf
