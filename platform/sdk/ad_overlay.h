#pragma once
// How the ad stand-in shows a full-screen ad in a window: an overlay over everything, drawn with
// the UI widgets, that the player closes with its close button. A rewarded video shows how long
// it must stay open to pay; closing it earlier forfeits the reward. Headless runs add no overlay
// (their ads close by themselves).
//
// Setup (windowed game): world.addSystem<cf::AdOverlay>(world).

#include <string>

#include "platform/core/subscription.h"
#include "platform/core/world.h"

namespace cf {

class UiText;
class UiImage;

class AdOverlay : public WorldSystem {
 public:
  explicit AdOverlay(World& world) : world_(world) {}
  ~AdOverlay() override;

  int systemOrder() const override { return 50; }
  /// Opens or removes the overlay to match the ad on screen, and animates it.
  void beginFrame() override;
  /// The overlay is on screen.
  bool open() const { return root_ != nullptr; }

 private:
  void build();
  void remove();
  void animate();

  World& world_;
  SceneObject* root_ = nullptr;
  UiText* status_ = nullptr;
  UiImage* screen_ = nullptr;
  Subscription close_;
};

}  // namespace cf
