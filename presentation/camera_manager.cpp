#include "presentation/camera_manager.h"

#include "platform/camera/virtual_camera.h"

namespace cupfall {

void CameraManager::SetFollowBody(cf::SceneObject* target) {
  followTarget = target;
  if (followCam) followCam->follow = target;
}

}  // namespace cupfall
