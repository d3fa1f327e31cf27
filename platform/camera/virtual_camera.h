#pragma once
// Virtual cameras and the brain that shows them.
//
// A VirtualCamera is a camera position the game can switch to: it may follow a target and has
// a priority. A CameraBrain sits on the real camera's object. Of the virtual cameras that are
// live (component enabled, object active), the brain shows the one with the highest priority;
// among equals, the one made live most recently. When that choice changes, the brain blends
// from what it was showing (frozen at that moment, so a blend that is cut short starts from
// where it stood) to the new camera over its default blend time; 0 cuts.
//
// Every frame, in the late update (after routines and tweens): live virtual cameras move to
// their follow targets, then each brain picks, blends and writes its own object's world
// position and rotation, and its field of view, which the renderer's camera on the same object
// reads.
//
// Setup: world.addSystem<CameraSystem>(); blends advance on game time.

#include <cstdint>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/easing.h"
#include "platform/core/math.h"
#include "platform/core/world.h"

namespace cf {

/// Where a camera is and what it sees.
struct CameraPose {
  Vec3 position{};
  Quat rotation{};
  /// Vertical field of view in degrees.
  float verticalFov = 60;
};

/// Mixes two poses: position and field of view linearly, rotation along the shortest arc.
CameraPose blendPoses(const CameraPose& from, const CameraPose& to, float t);

class VirtualCamera : public ComponentOf<VirtualCamera> {
 public:
  /// Higher wins among live cameras.
  int priority = 10;
  /// Vertical field of view in degrees.
  float verticalFov = 60;
  /// Followed object; nullptr: the camera stays where its object is put. Must stay valid
  /// while set.
  SceneObject* follow = nullptr;
  /// Where the camera stands relative to the followed object, in world units.
  Vec3 followOffset{0, 0, -10};
  /// Seconds to close most (63 %) of the gap to the follow point, per world axis; 0: rigid.
  Vec3 followDamping{0, 0, 0};
  /// Per world axis: 1 follows, 0 keeps the camera's own coordinate (a vertical course stays
  /// centred while the target drifts sideways).
  Vec3 followAxes{1, 1, 1};

  void OnEnable() override;
  void OnDisable() override;

  /// Live: enabled and its object active.
  bool isActive() const { return live(); }
  /// Moves the camera object towards its follow point for a frame of `dt` game seconds.
  void updateFollow(float dt);
  /// The camera object's current pose.
  CameraPose pose() const;
  /// Grows each time the camera becomes live (ties of priority go to the larger).
  std::uint64_t activationStamp() const { return stamp_; }

 private:
  std::uint64_t stamp_ = 0;
  bool snap_ = true;  // the first follow update after becoming live jumps to the target
};

class CameraBrain : public ComponentOf<CameraBrain> {
 public:
  /// Seconds a change of live camera takes; 0 cuts.
  float defaultBlend = 2;
  /// Curve of a blend.
  Ease blendEase = Ease::InOutQuad;

  void OnEnable() override;
  void OnDisable() override;

  /// The camera shown (or being blended to); nullptr when no virtual camera is live.
  VirtualCamera* liveCamera() const { return live_; }
  /// A blend between two cameras is running.
  bool isBlending() const { return blending_; }
  /// Share of the running blend's time passed, 0..1 (1 when not blending).
  float blendProgress() const;
  /// The duration of the running (or last) blend in seconds.
  float blendDuration() const { return blendDuration_; }
  /// What the brain shows this frame.
  const CameraPose& pose() const { return pose_; }
  /// Vertical field of view in degrees shown this frame.
  float verticalFov() const { return pose_.verticalFov; }

  /// Picks the live camera among `cameras`, advances the blend by `dt` game seconds and writes
  /// the pose to this object. The CameraSystem calls it every frame.
  void update(const std::vector<VirtualCamera*>& cameras, float dt);

 private:
  friend class VirtualCamera;
  VirtualCamera* live_ = nullptr;
  bool shown_ = false;  // has shown a camera since it became live: later changes blend
  bool blending_ = false;
  float blendElapsed_ = 0;
  float blendDuration_ = 0;
  CameraPose from_{};
  CameraPose pose_{};
};

/// Runs the virtual cameras and brains in the late update.
class CameraSystem : public WorldSystem {
 public:
  /// Blends advance on this world's game time.
  explicit CameraSystem(World& world) : world_(world) {}
  void lateUpdate() override;

  /// Live virtual cameras, in the order they became live.
  const std::vector<VirtualCamera*>& cameras() const { return cameras_; }
  /// The camera `priority` and recency pick among `cameras` (nullptr if empty).
  static VirtualCamera* pick(const std::vector<VirtualCamera*>& cameras);

 private:
  friend class VirtualCamera;
  friend class CameraBrain;
  World& world_;
  std::vector<VirtualCamera*> cameras_;
  std::vector<CameraBrain*> brains_;
  std::uint64_t nextStamp_ = 1;
};

}  // namespace cf
