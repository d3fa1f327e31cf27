/*
 * Passes the view to the first ball that enters the object's box, then shuts the box until a
 * restart or a disable opens it again. A search up the parents finds the enclosing section, whose
 * notice that it is the last one makes the next entry start the goal camera as well.
 */
#include "presentation/camera_trigger.h"

#include "course/course_section.h"
#include "model/game_layers.h"
#include "model/stage_run.h"
#include "platform/camera/virtual_camera.h"
#include "platform/core/scene_object.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/collider.h"
#include "presentation/camera_rig.h"

namespace cupfall {

void CameraTrigger::OnEnable() {
  if (!restarted_.active())
    restarted_ = stageRunOf(world()).restarted.subscribe([this] { resetTrigger(); });
  // The section the trigger stands in tells when it is the stage's last.
  for (cf::SceneObject* o = object().parent(); o && !markedLast_.active(); o = o->parent()) {
    if (auto* section = o->getComponent<CourseSection>())
      markedLast_ = section->markedLast.subscribe([this] { setLastCamera(); });
  }
}

void CameraTrigger::OnDisable() {
  restarted_.reset();
  markedLast_.reset();
  resetTrigger();
}

void CameraTrigger::resetTrigger() {
  if (auto* box = object().getComponent<cf::BoxCollider>()) box->setEnabled(true);
  isLast = false;
}

void CameraTrigger::OnTriggerEnter(cf::Collider& other) {
  if (!other.object().hasTag(kBallTag)) return;
  // Fires once until the next reset.
  if (auto* box = object().getComponent<cf::BoxCollider>()) box->setEnabled(false);
  if (!director) return;
  cf::VirtualCamera* goal = director->cams[2];
  // Skipped while the goal camera is live, so that a second trigger does not start its parking
  // wait again.
  if (isLast && !(goal && goal->isActive())) director->goalCamera();
  director->setFollowBody(&other.object());
}

}  // namespace cupfall
