/*
 * Keeps a tree of UI objects in step with the ad the SDK reports as shown. Each beginFrame
 * compares that ad with root_, builds or removes the tree when they differ, and then refreshes the
 * colour and status text. root_, status_ and screen_ are set and cleared together, so a non-null
 * root_ means the other two can be used.
 */
#include "platform/sdk/ad_overlay.h"

#include <cmath>

#include "platform/core/scene_object.h"
#include "platform/sdk/ad_mediation.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect.h"
#include "platform/ui/widgets.h"

namespace cf {

namespace {
SceneObject& panel(World& world, SceneObject& parent, const char* name, Vec2 anchorMin,
                   Vec2 anchorMax, Vec2 position, Vec2 size) {
  SceneObject& o = world.create(name, &parent);
  auto& rect = o.addComponent<UiRect>();
  rect.setAnchors(anchorMin, anchorMax);
  rect.setAnchoredPosition(position);
  rect.setSizeDelta(size);
  return o;
}

UiText& label(SceneObject& o, std::string text, float size, Color color) {
  auto& t = o.addComponent<UiText>();
  t.text = std::move(text);
  t.fontSize = size;
  t.color = color;
  t.bold = true;
  return t;
}
}  // namespace

AdOverlay::~AdOverlay() {
  close_.reset();
}

void AdOverlay::beginFrame() {
  auto* ads = world_.service<AdMediationSdk>();
  bool shown = ads && ads->shownAd().has_value();
  if (shown && !root_) build();
  if (!shown && root_) remove();
  // By now root_ is set only if the service exists and has an ad on screen, which is why animate
  // can dereference the service unchecked.
  if (root_) animate();
}

void AdOverlay::build() {
  auto& ads = *world_.service<AdMediationSdk>();
  const ShownAd& ad = *ads.shownAd();
  bool rewarded = ad.kind == FullScreenAdKind::Rewarded;
  root_ = &world_.create("Ad Overlay");
  // The tree must survive a scene change, since this system keeps raw pointers into it until
  // remove runs.
  world_.keepAcrossScenes(*root_);
  auto& canvas = root_->addComponent<UiCanvas>();
  canvas.sortOrder = 1000;
  auto& dim = panel(world_, *root_, "Dim", {0, 0}, {1, 1}, {0, 0}, {0, 0}).addComponent<UiImage>();
  dim.color = {0.04f, 0.05f, 0.09f, 0.96f};
  dim.catchesPointer = true;  // nothing of the game behind takes a press
  label(panel(world_, *root_, "Kind", {0.5f, 1}, {0.5f, 1}, {0, -120}, {500, 60}),
        rewarded ? "REWARDED VIDEO" : "INTERSTITIAL AD", 40, {1, 0.82f, 0.25f, 1});
  label(panel(world_, *root_, "Network", {0.5f, 1}, {0.5f, 1}, {0, -170}, {500, 40}),
        "from " + ad.networkName, 24, {0.8f, 0.84f, 0.95f, 1});
  SceneObject& screen =
      panel(world_, *root_, "Screen", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 40}, {420, 420});
  screen_ = &screen.addComponent<UiImage>();
  label(panel(world_, screen, "Caption", {0, 0}, {1, 1}, {0, 0}, {0, 0}), "YOUR AD HERE", 44,
        {1, 1, 1, 1});
  // Starts empty because animate fills it later in the same beginFrame.
  status_ = &label(panel(world_, *root_, "Status", {0.5f, 0}, {0.5f, 0}, {0, 300}, {500, 50}), "",
                   28, {0.9f, 0.92f, 1, 1});
  SceneObject& button =
      panel(world_, *root_, "Close Btn", {0.5f, 0}, {0.5f, 0}, {0, 180}, {280, 96});
  button.addComponent<UiImage>().color = {1, 0.69f, 0.18f, 1};
  // The click only tells the SDK to close. The tree, with this button in it, is destroyed in a
  // later beginFrame and not while its own click is being handled.
  close_ = button.addComponent<UiButton>().onClick.subscribe([this] {
    if (auto* sdk = world_.service<AdMediationSdk>()) sdk->closeFullScreenAd();
  });
  label(panel(world_, button, "Label", {0, 0}, {1, 1}, {0, 0}, {0, 0}), "CLOSE", 40, {1, 1, 1, 1});
}

void AdOverlay::animate() {
  auto& ads = *world_.service<AdMediationSdk>();
  if (!ads.shownAd()) return;
  double open = world_.time().realtime - ads.shownAd()->openedAt;
  // Maps the sine to 0 to 1, one cycle in about 2.6 real seconds; red then runs from 0.2 to 0.7
  // while blue falls from 0.85 to 0.45.
  auto wave = static_cast<float>(0.5 + 0.5 * std::sin(open * 2.4));
  screen_->color = {0.2f + 0.5f * wave, 0.35f, 0.85f - 0.4f * wave, 1};
  if (ads.shownAd()->kind == FullScreenAdKind::Rewarded) {
    double left = ads.rewardSecondsLeft();
    // Rounded up, so 4.2 seconds left reads "5 s" and the countdown never shows 0 before the
    // reward is due.
    status_->text = left > 0
                        ? "reward in " + std::to_string(static_cast<int>(std::ceil(left))) + " s"
                        : "reward earned: close to collect";
  } else {
    status_->text = "the game waits until you close this";
  }
}

void AdOverlay::remove() {
  // The click subscription goes before the button it belongs to. Clearing root_ afterwards is what
  // lets beginFrame build a new tree for the next ad.
  close_.reset();
  world_.destroy(*root_);
  root_ = nullptr;
  status_ = nullptr;
  screen_ = nullptr;
}

}  // namespace cf
