/*
 * Times how long each brick row is visible before the balls get to it. Every frame the update
 * finds the lowest ball in play, then walks the layout's sections and advances one record per
 * section, from unseen to seen to reached, writing a trace event at each step. Records match
 * sections by index, so they hold for one attempt only and are dropped at every restart.
 */
#include "presentation/row_view_watch.h"

#include <cmath>
#include <limits>

#include "balls/ball_pool.h"
#include "model/stage_run.h"
#include "platform/camera/virtual_camera.h"
#include "platform/core/portable_math.h"
#include "platform/core/scene_object.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "presentation/camera_rig.h"
#include "stage/stage_layout.h"

namespace cupfall {

namespace {
// Below this depth under the launch cup a ball has left it: the balls are falling.
constexpr float kBelowCup = 1.5f;
}  // namespace

// Projects the point into view space and scales its height so that the picture's edges lie at -1
// and 1. With a 60 degree field of view, a point 10 ahead and 5 up gives 5 / (10 * 0.577) = 0.87,
// which is inside; a lens shift of 0.2 makes it 1.07, outside.
bool inView(const cf::CameraPose& view, cf::Vec3 point, float lensShiftY) {
  float tanHalf = cf::portable::tan(view.verticalFov * 0.5f * 3.14159265f / 180.0f);
  cf::Vec3 p = view.rotation.inverse() * (point - view.position);
  if (p.z <= 0) return false;
  float screenY = p.y / (p.z * tanHalf) + lensShiftY;  // -1 bottom edge, 1 top edge
  return std::fabs(screenY) <= 1;
}

bool inDirectorView(const CameraRig& director, cf::Vec3 point) {
  if (!director.brain) return false;
  auto* camera = director.brain->object().getComponent<cf::Camera>();
  return inView(director.brain->pose(), point, camera ? camera->lensShift.y : 0.0f);
}

void RowViewWatch::OnStart() {
  restarted_ = stageRunOf(world()).restarted.subscribe([this] { startAttempt(); });
  startAttempt();
}

void RowViewWatch::startAttempt() {
  rows_.clear();
  falling_ = false;
}

bool RowViewWatch::onScreen(float rowY, float rowZ) const {
  auto* director = object().getComponent<CameraRig>();
  if (!director || !director->brain) return false;
  const cf::CameraPose& view = director->brain->pose();
  return inView(view, {0, rowY - rowHalfHeight, rowZ}) &&
         inView(view, {0, rowY + rowHalfHeight, rowZ});
}

void RowViewWatch::OnUpdate() {
  // Only runs that keep a trace want the figure.
  if (!world().service<cf::Trace>()) return;
  StageLayout* stage = layout;
  cf::SceneObject* balls = pool ? pool->ballParent : nullptr;
  if (!stage || !balls) return;
  // The lowest ball in play.
  float lowest = std::numeric_limits<float>::max();
  cf::SceneObject& parent = *balls;
  // With no ball in play `lowest` stays at the largest float, so neither height test below can
  // pass.
  for (int i = 0; i < parent.childCount(); ++i) {
    cf::SceneObject* o = parent.child(i);
    if (!o->activeSelf()) continue;
    auto* ball = o->getComponent<BallState>();
    if (ball && !ball->inGoal()) lowest = std::min(lowest, o->position().y);
  }
  // Latched until the next attempt: balls still resting in the cup must not count as reaching a
  // row.
  if (!falling_ && lowest < parent.position().y - kBelowCup) falling_ = true;
  // After a restart has emptied the list this creates fresh, unseen records; on other frames the
  // existing ones keep their state.
  rows_.resize(stage->sections.size());
  float now = static_cast<float>(world().time().time);
  for (std::size_t i = 0; i < stage->sections.size(); ++i) {
    Row& row = rows_[i];
    CourseSection* section = stage->sections[i];
    if (row.reached || !section || !section->object().activeInHierarchy()) continue;
    cf::SceneObject* bricks = section->brickRow();
    if (!bricks || !bricks->activeInHierarchy() || bricks->childCount() == 0) continue;
    cf::Vec3 at = CourseSection::firstBrick(*bricks)->position();
    int index = static_cast<int>(i);
    if (row.seenAt < 0 && onScreen(at.y, at.z)) {
      row.seenAt = now;
      cf::trace(world(), "row_in_view", {{"section", index}});
    }
    // The ball needs only to touch the row's upper edge: a row at height 10 with half height 0.6
    // is reached at 10.6. Because the seen test runs first, a row seen and reached in the same
    // frame gets both events and a lead of 0.
    if (falling_ && lowest <= at.y + rowHalfHeight) {
      row.reached = true;
      double lead = row.seenAt < 0 ? 0.0 : static_cast<double>(now - row.seenAt);
      cf::trace(world(), "row_reached", {{"section", index}, {"lead", lead}});
    }
  }
}

}  // namespace cupfall
