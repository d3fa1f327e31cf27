#pragma once
// The camera director: which virtual camera follows what. Here the follow cameras track the
// body they are given; alternating cameras, blend times and the goal camera arrive with the
// camera director's work.

#include "platform/core/component.h"
#include "platform/core/single_instance.h"

namespace cf {
class VirtualCamera;
}

namespace cupfall {

class CameraManager : public cf::ComponentOf<CameraManager>,
                      public cf::SingleInstance<CameraManager> {
 public:
  cf::VirtualCamera* followCam = nullptr;  // the camera that follows the leading ball

  void OnCreate() override { claimInstance(); }
  /// Turns the view to `target` (a ball's object).
  void SetFollowBody(cf::SceneObject* target);
  cf::SceneObject* followTarget = nullptr;
};

}  // namespace cupfall
