#pragma once
// Notes in the run trace where the play stands on screen, ten times a second, so that a tool
// can tell from traces whether the camera shows what the player needs: "screen_place" with the
// shares of the screen (0 at the left and bottom edges, 1 at the right and top) of the lead
// ball (`lead_x`, `lead_y`) and of the bulk of the falling balls (`bulk_y`, the median height)
// while balls fall, of the launch cup's box while it waits for the player (`cup_left`,
// `cup_bottom`, `cup_right`, `cup_top`) and of a full relay cup's box from the moment it waits
// for the player until it starts to spray (`relay_...`). `goal_camera` tells whether the goal
// camera shows.
//
// Sits on the camera director's object; only runs that keep a trace pay for it.

#include <optional>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/fresh_on_copy.h"
#include "platform/core/math.h"
#include "platform/core/subscription.h"

namespace cupfall {

class BallPool;
class CameraRig;

/// Where `point` (world space) shows on the screen of `size` pixels, as shares of the width and
/// height (0..1 inside), by the view the director drew last; nullopt behind the camera.
std::optional<cf::Vec2> screenShare(const CameraRig& director, cf::Vec3 point, cf::Vec2 size);

/// The screen box (left, bottom, right, top as shares) of every drawn box under `object`.
struct ScreenBox {
  float left = 1, bottom = 1, right = 0, top = 0;
  bool empty() const { return right < left; }
};
ScreenBox screenBoxOf(const CameraRig& director, const cf::SceneObject& object, cf::Vec2 size);

class ScreenPlaceWatch : public cf::ComponentOf<ScreenPlaceWatch> {
 public:
  BallPool* pool = nullptr;  // whose balls and launch cup it watches (scene, required)
  int everyFrames = 6;       // frames between two notes

  void OnStart() override;
  void OnUpdate() override;

 private:
  cf::SceneObject* heldRelay_ = nullptr;  // a full relay cup not yet spraying
  bool relayReady_ = false;               // it has sunk and waits for the player
  std::vector<float> heights_;            // the falling balls' heights, reused every note
  cf::FreshOnCopy<cf::Subscription> restarted_;
  cf::FreshOnCopy<cf::Subscription> relayFilled_;
  cf::FreshOnCopy<cf::Subscription> relayWaits_;
  cf::FreshOnCopy<cf::Subscription> relaySpraying_;
};

}  // namespace cupfall
