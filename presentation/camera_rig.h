#pragma once
// The camera director: which virtual camera the view follows while the balls fall.
//
// The scene names the rig: the real camera with the brain and the three virtual cameras.
// Cameras 0 and 1 follow, taking turns, so that every change of
// target is a blend from one to the other; camera 2 watches the goal and, by its higher
// priority, is live whenever it is active. The brain's default blend time is the lever: a cut
// after a reset, a quicker blend for the hand-over after a relay cup pours, 1.5 s otherwise.
// A full relay cup takes the view and keeps it while the player drags and tips it: a ball that
// missed the cup and crosses a camera trigger meanwhile leaves the view on the cup. Its spray
// makes the next hand-over, back to the falling balls, a quick one.

#include <array>

#include "platform/core/component.h"
#include "platform/core/fresh_on_copy.h"
#include "platform/core/math.h"
#include "platform/core/routine.h"
#include "platform/core/subscription.h"

namespace cf {
class CameraBrain;
class VirtualCamera;
}  // namespace cf

namespace cupfall {

class CameraRig : public cf::ComponentOf<CameraRig> {
 public:
  cf::CameraBrain* brain = nullptr;          // the real camera's brain (scene, required)
  std::array<cf::VirtualCamera*, 3> cams{};  // follow 0, follow 1, goal (scene, required)
  cf::Wait wait{0.3f};                       // the cut after a reset lasts this long
  cf::Wait nextWait{0.6f};                   // the quick blend outlasts a hand-over by this
  cf::Wait goalWait{2.0f};                   // goal camera live until the follow cameras park
  std::array<cf::Vec3, 2> camStartPos{};     // where the follow cameras park
  bool nextCup = false;                      // the next change of target follows a pour
  cf::SceneObject* heldCup = nullptr;        // a full relay cup not yet pouring: keeps the view

  /// Seconds of the usual blend between follow cameras.
  static constexpr float kFollowBlend = 1.5f;
  /// Seconds of the blend for the hand-over after a relay cup pours.
  static constexpr float kNextCupBlend = 0.6f;

  void OnCreate() override;
  void OnStart() override;

  /// Hands the view to `target` through the follow camera that is not active now; while a full
  /// relay cup waits to be poured, only to that cup.
  void setFollowBody(cf::SceneObject* target);
  /// The target of the active follow camera (camera 0 if active, else camera 1).
  cf::SceneObject* followBody() const;
  /// Makes the goal camera live; 2 s later the follow cameras drop their targets and park.
  void goalCamera();
  /// A relay cup starts pouring: the next hand-over blends quickly.
  void nextCupCameraDelay();
  /// On every stage reset: goal camera off (its parking wait dropped), a cut for 0.3 s.
  void resetCameras();

  cf::Routine cutDelay();
  cf::Routine nextBlendDelay();
  cf::Routine goalCameraDelay();

 private:
  void setBlend(float seconds);
  cf::FreshOnCopy<cf::Subscription> restarted_;
  cf::FreshOnCopy<cf::Subscription> cupFilled_;
  cf::FreshOnCopy<cf::Subscription> relayFilled_;
  cf::FreshOnCopy<cf::Subscription> relaySpraying_;
};

}  // namespace cupfall
