#pragma once
// Notes in the run trace how long each brick row of the laid-out course was on screen before
// its first ball reached it: "row_in_view" when a row first shows while balls fall, and
// "row_reached" with `lead`, those seconds (0 when the ball came first). The camera is meant to
// show every row early enough for the player to decide on a tap.
//
// Sits on the camera director's object; reads the brain's view and the stage layout.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/fresh_on_copy.h"
#include "platform/core/math.h"
#include "platform/core/subscription.h"

namespace cf {
struct CameraPose;
}

namespace cupfall {

/// True when `point` (world space) lies within the vertical field of view of `view`, in front
/// of it, with the picture moved by `lensShiftY` (the camera's lens shift, in halves of the
/// view's height). The course is narrower than the view, so only heights decide.
bool inView(const cf::CameraPose& view, cf::Vec3 point, float lensShiftY = 0);
class BallPool;
class CameraRig;
class StageLayout;

/// The same for what the camera director shows this frame; false before it has shown anything.
bool inDirectorView(const CameraRig& director, cf::Vec3 point);

class RowViewWatch : public cf::ComponentOf<RowViewWatch> {
 public:
  BallPool* pool = nullptr;       // whose balls it watches (scene, required)
  StageLayout* layout = nullptr;  // the laid-out course (scene, required)
  float rowHalfHeight = 0.6f;     // a brick row is on screen when both its edges are

  void OnStart() override;
  void OnUpdate() override;

 private:
  struct Row {
    float seenAt = -1;  // game time the row came on screen; -1: not yet
    bool reached = false;
  };
  void startAttempt();
  bool onScreen(float rowY, float rowZ) const;

  std::vector<Row> rows_;
  bool falling_ = false;  // balls have left the launch cup this attempt
  cf::FreshOnCopy<cf::Subscription> restarted_;
};

}  // namespace cupfall
