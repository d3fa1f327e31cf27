#include "presentation/camera_manager.h"

#include "model/stage_run.h"
#include "platform/camera/virtual_camera.h"
#include "platform/core/scene_object.h"

namespace cupfall {

namespace {
void activate(cf::VirtualCamera* cam, bool on) {
  if (cam) cam->object().setActive(on);
}
}  // namespace

void CameraManager::OnCreate() {
  for (std::size_t i = 0; i < camStartPos.size(); ++i) {
    if (cams[i]) camStartPos[i] = cams[i]->object().position();
  }
  // A new set in the launch cup, the first at the cup's start: the view turns to its first ball.
  cupFilled_ = stageRunOf(world()).cupFilled.subscribe(
      [this](cf::SceneObject* lead) { SetFollowBody(lead); });
}

void CameraManager::OnStart() {
  restarted_ = stageRunOf(world()).restarted.subscribe([this] { ResetCam(); });
}

void CameraManager::SetFollowBody(cf::SceneObject* target) {
  if (nextCup) {
    nextCup = false;
    startRoutine(NextBlendDelay(), "NextBlendDelay");
  }
  // The camera that is not showing takes the target, so the brain blends across.
  bool firstLive = cams[0] && cams[0]->isActive();
  cf::VirtualCamera* next = firstLive ? cams[1] : cams[0];
  cf::VirtualCamera* previous = firstLive ? cams[0] : cams[1];
  if (next) next->follow = target;
  activate(next, true);
  activate(previous, false);
}

cf::SceneObject* CameraManager::GetFollowBody() const {
  if (cams[0] && cams[0]->isActive()) return cams[0]->follow;
  return cams[1] ? cams[1]->follow : nullptr;
}

void CameraManager::GoalCam() {
  activate(cams[2], true);
  startRoutine(GoalCamDelay(), "GoalCamDelay");
}

void CameraManager::NextCupCamDelay() {
  nextCup = true;
  setBlend(kNextCupBlend);
}

void CameraManager::ResetCam() {
  // A goal camera's wait still running from the last attempt would park the cameras away
  // from the new stage's first ball.
  stopRoutine("GoalCamDelay");
  activate(cams[2], false);
  setBlend(0);
  startRoutine(CutDelay(), "CutDelay");
}

cf::Routine CameraManager::CutDelay() {
  co_await wait;
  setBlend(kFollowBlend);
}

cf::Routine CameraManager::NextBlendDelay() {
  co_await nextWait;
  setBlend(kFollowBlend);
}

cf::Routine CameraManager::GoalCamDelay() {
  co_await goalWait;
  // Parked at their start, the follow cameras give the next reset's cut a known origin.
  for (std::size_t i = 0; i < camStartPos.size(); ++i) {
    if (!cams[i]) continue;
    cams[i]->follow = nullptr;
    cams[i]->object().setPosition(camStartPos[i]);
  }
}

void CameraManager::setBlend(float seconds) {
  if (brain) brain->defaultBlend = seconds;
}

}  // namespace cupfall
