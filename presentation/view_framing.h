#pragma once
// Frames the play for the screen the game is shown on. Every frame it sets the follow cameras'
// lens and their height below the target they follow, so that the target (the lead ball, the
// launch cup's first ball, a held relay cup) stands at `targetHeight` of the screen, under the
// HUD's band, and the course below it shows far enough ahead for the player to decide on a tap
// before the balls reach the next brick row. A tall screen shows `portraitSpan` of course in
// height; a wide one shows less height (`landscapeSpan`), so that the course fills more of its
// width, and puts the target higher, since the look-ahead is what it cannot give up. A relay cup
// the view turns to stands at `cupHeight` on any screen, so that the whole cup shows under the
// band while the player drags it.
//
// Sits on the camera director's object; reads the real camera's lens shift.

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace cupfall {

class CameraRig;

/// The follow cameras' lens and offset for a screen of `aspect` (width / height).
struct Framing {
  float verticalFov = 60;  // degrees
  cf::Vec3 offset{};       // from the followed target to the camera, world units
};

class ViewFraming : public cf::ComponentOf<ViewFraming> {
 public:
  float targetHeight = 0.62f;     // share of a tall screen's height, from the bottom, for a ball
  float landscapeHeight = 0.72f;  // the same on a wide screen
  float cupHeight = 0.6f;         // the same for a relay cup, on any screen
  float portraitSpan = 58;        // world units of course height on a 9:16 screen or taller
  float landscapeSpan = 48;       // the same on a 16:9 screen or wider
  float ballPlaneDistance = 36;   // world units from the follow cameras to the balls' plane

  void OnUpdate() override;

  /// What a follow camera takes on a screen of `aspect`, with the real camera's `lensShiftY`,
  /// for a ball or, with `cup`, for a relay cup.
  Framing framingFor(float aspect, float lensShiftY, bool cup = false) const;
};

}  // namespace cupfall
