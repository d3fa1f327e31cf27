#pragma once
// The camera: views the scene from its object's position along the object's +z axis (x right,
// y up on screen), so a rotation of +z degrees of an object appears counter-clockwise.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/render/render_slot.h"

namespace cf {

/// A camera's matrices for one frame. Clip space follows the GL convention (depth -1..1).
struct CameraView {
  Mat4 view;            // world to camera space (x right, y up, z forward)
  Mat4 projection;      // camera to clip space
  Mat4 viewProjection;  // projection * view
  Vec3 position{};
  Vec3 forward{0, 0, 1};
};

class Camera : public ComponentOf<Camera> {
 public:
  ~Camera() override;
  void OnEnable() override;
  void OnDisable() override;

  /// The colour behind the scene, at the top of the screen.
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
  /// The background's colour at the bottom of the screen; alpha 0 derives a deeper shade of
  /// `backgroundColor`, so a theme that sets one colour still gets a gradient.
  Color backgroundBottomColor = Color::clear();
  /// Vertical field of view in degrees (perspective only).
  float fieldOfView = 60;
  float nearClip = 0.3f;  // world units
  float farClip = 1000;   // world units
  bool orthographic = false;
  /// Half the view's height in world units (orthographic only).
  float orthographicSize = 5;
  /// Moves the picture on screen, in halves of the view's width and height (0.2 in y moves it
  /// up by a tenth of the screen); leaves room for the HUD without turning the camera.
  Vec2 lensShift{0, 0};
  /// Of several live cameras, the highest depth is the main camera.
  int depth = 0;

  /// The bottom colour of the background gradient, derived when not set.
  Color backgroundBottom() const;
  /// The matrices for a viewport of `aspect` = width / height.
  CameraView view(float aspect) const;
  /// Screen pixels (origin bottom left, y up) and the distance along the view axis in `z`.
  Vec3 worldToScreenPoint(Vec3 world, Vec2 screenSize) const;
  /// The world point at screen pixel (x, y) and view-axis distance `z`.
  Vec3 screenToWorldPoint(Vec3 screen, Vec2 screenSize) const;

 private:
  friend class RenderScene;
  RenderSlot slot_;
};

/// A perspective projection for a camera looking along +z (depth -1..1 in clip space).
Mat4 perspectiveProjection(float fovYDegrees, float aspect, float nearClip, float farClip);
Mat4 orthographicProjection(float halfHeight, float aspect, float nearClip, float farClip);
/// Full 4x4 transform with the perspective divide.
Vec3 projectPoint(const Mat4& m, Vec3 p);

}  // namespace cf
