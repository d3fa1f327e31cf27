#pragma once
// The touch-drag pair that lets the player push an object sideways with a finger.
//
// FingerGesture watches the primary pointer, keeps the touches its filter accepts, turns their
// movement on screen into a movement in the world and hands it to the SidewaysDrag on the same
// object. SidewaysDrag, while enabled, eases the object along its axis towards where the finger
// took it, within a side limit. Put both on the dragged object; the game enables and disables
// the drag, the gesture runs all the time.
//
// Order within a frame: the gesture (execution order -60) runs before the drag (-50), and both
// run before ordinary components and long before the timed routines, so a routine that tests
// fingerPresent() sees this frame's touches.

#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace cf {

class SidewaysDrag;

/// Accepts touches of the primary pointer and hands their world movement to a SidewaysDrag.
class FingerGesture : public ComponentOf<FingerGesture> {
 public:
  // --- scene settings ---
  /// Touches that begin on a button (any widget taking the pointer) are ignored.
  bool ignoreStartedOverUi = true;
  /// The camera whose view the screen shows; its rotation orients the movement. nullptr: the
  /// default camera, looking along +z with y up.
  SceneObject* camera = nullptr;
  /// The camera's vertical field of view in degrees (perspective conversion).
  float verticalFovDegrees = 60;
  /// Distance in world units from the camera to the plane the finger moves in.
  float depth = 10;
  /// Extra factor on the converted movement.
  float scale = 1;
  /// Receives the movement; found on the same object when created if left empty.
  SidewaysDrag* receiver = nullptr;

  int executionOrder() const override { return -60; }
  void OnCreate() override;
  void OnEnable() override;
  void OnUpdate() override;

  /// True in a frame exactly when an accepted touch is down: held at the end of the frame or
  /// pressed during it (a tap within one frame counts).
  bool fingerPresent() const { return present_; }
  /// This frame's movement of the accepted touch, in pixels.
  Vec2 screenDelta() const { return screenDelta_; }
  /// This frame's movement converted to world units.
  Vec3 worldDelta() const { return worldDelta_; }
  /// World units per screen pixel at `depth` for a screen `screenHeight` pixels tall.
  float worldUnitsPerPixel(float screenHeight) const;

 private:
  bool tracking_ = false;  // an accepted touch is held
  Vec2 last_{};
  std::uint64_t adoptedFrame_ = 0;  // the frame whose events OnEnable already took in
  bool present_ = false;
  Vec2 screenDelta_{};
  Vec3 worldDelta_{};
};

/// Moves its object along an axis by the movement it is handed, eased and limited.
///
/// Each frame while enabled: pending += (handed movement projected on `axis`) × `multiplier`;
/// the object moves towards position + pending × share, where share = 1 − e^(−damping × dt)
/// (1 when damping < 0), by at most `maxStep` units; the rest stays pending. If the new world
/// x would not lie strictly inside (−limit, +limit), the object stays and the pending movement
/// is dropped. Disabled, it does nothing and forgets what it was handed.
class SidewaysDrag : public ComponentOf<SidewaysDrag> {
 public:
  // --- scene settings ---
  /// The world direction of the movement (normalised when used).
  Vec3 axis{1, 0, 0};
  /// Factor on the handed movement.
  float multiplier = 1;
  /// Per second; negative: no easing, the whole pending movement at once.
  float damping = 10;
  /// Half-width of the allowed band of world x, in world units.
  float limit = 2.5f;
  /// Largest move in one frame, in world units.
  float maxStep = 1;

  int executionOrder() const override { return -50; }
  void OnDisable() override;
  void OnUpdate() override;

  /// Adds a world-space movement (world units) to be applied from this frame on; ignored while
  /// the component is not live.
  void addMovement(Vec3 worldDelta);
  /// The movement still to be made, in world units.
  Vec3 pending() const { return pending_; }

 private:
  Vec3 pending_{};
};

}  // namespace cf
