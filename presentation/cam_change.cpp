/*
 * Reacts to a ball entering a trigger box by pointing the director's cameras at that ball, and
 * switches to the goal camera if the section is marked last. The box disables itself on the first
 * hit; a stage restart or disabling the component opens it again.
 */
#include "presentation/cam_change.h"

#include "course/course_section.h"
#include "model/stage_run.h"
#include "platform/camera/virtual_camera.h"
#include "platform/core/scene_object.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/collider.h"
#include "presentation/camera_manager.h"

namespace cupfall {

void CamChange::OnEnable() {
  // The check keeps repeated enabling from subscribing twice.
  if (!restarted_.active())
    restarted_ = stageRunOf(world()).restarted.subscribe([this] { ResetCamChange(); });
  // The section the trigger stands in tells when it is the stage's last.
  for (cf::SceneObject* o = object().parent(); o && !markedLast_.active(); o = o->parent()) {
    if (auto* section = o->getComponent<CourseSection>())
      markedLast_ = section->markedLast.subscribe([this] { SetLastCam(); });
  }
}

void CamChange::OnDisable() {
  restarted_.reset();
  markedLast_.reset();
  ResetCamChange();
}

void CamChange::ResetCamChange() {
  if (auto* box = object().getComponent<cf::BoxCollider>()) box->setEnabled(true);
  isLast = false;
}

void CamChange::OnTriggerEnter(cf::Collider& other) {
  // Other colliders leave the trigger armed.
  if (!other.object().hasTag("Ball")) return;
  // Fires once until the next reset.
  if (auto* box = object().getComponent<cf::BoxCollider>()) box->setEnabled(false);
  if (!director) return;
  cf::VirtualCamera* goal = director->cams[2];
  // The goal camera is requested only if it is not already active.
  if (isLast && !(goal && goal->isActive())) director->GoalCam();
  director->SetFollowBody(&other.object());
}

}  // namespace cupfall
