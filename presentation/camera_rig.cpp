#include "presentation/camera_rig.h"

#include "model/stage_run.h"
#include "platform/camera/virtual_camera.h"
#include "platform/core/scene_object.h"

namespace cupfall {

namespace {
void activate(cf::VirtualCamera* cam, bool on) {
  if (cam) cam->object().setActive(on);
}
}  // namespace

void CameraRig::OnCreate() {
  for (std::size_t i = 0; i < camStartPos.size(); ++i) {
    if (cams[i]) camStartPos[i] = cams[i]->object().position();
  }
  // A new set in the launch cup, the first at the cup's start: the view turns to its first ball.
  cupFilled_ = stageRunOf(world()).cupFilled.subscribe(
      [this](cf::SceneObject* lead) { setFollowBody(lead); });
  // The cup sinks for about half a second before the player may take it: a quick blend has it
  // in view by then.
  relayFilled_ = stageRunOf(world()).relayFilled.subscribe([this](cf::SceneObject* cup) {
    heldCup = cup;
    setBlend(kNextCupBlend);
    setFollowBody(cup);
    startRoutine(nextBlendDelay(), "nextBlendDelay");
  });
  relaySpraying_ = stageRunOf(world()).relaySpraying.subscribe([this] {
    heldCup = nullptr;
    nextCupCameraDelay();
  });
}

void CameraRig::OnStart() {
  restarted_ = stageRunOf(world()).restarted.subscribe([this] { resetCameras(); });
}

void CameraRig::setFollowBody(cf::SceneObject* target) {
  // The player is about to drag the cup: it stays wholly in view.
  if (heldCup && !heldCup->activeInHierarchy()) heldCup = nullptr;
  if (heldCup && target != heldCup) return;
  if (nextCup) {
    nextCup = false;
    startRoutine(nextBlendDelay(), "nextBlendDelay");
  }
  // The camera that is not showing takes the target, so the brain blends across.
  bool firstLive = cams[0] && cams[0]->isActive();
  cf::VirtualCamera* next = firstLive ? cams[1] : cams[0];
  cf::VirtualCamera* previous = firstLive ? cams[0] : cams[1];
  if (next) next->follow = target;
  activate(next, true);
  activate(previous, false);
}

cf::SceneObject* CameraRig::followBody() const {
  if (cams[0] && cams[0]->isActive()) return cams[0]->follow;
  return cams[1] ? cams[1]->follow : nullptr;
}

void CameraRig::goalCamera() {
  activate(cams[2], true);
  startRoutine(goalCameraDelay(), "goalCameraDelay");
}

void CameraRig::nextCupCameraDelay() {
  nextCup = true;
  setBlend(kNextCupBlend);
}

void CameraRig::resetCameras() {
  // A goal camera's wait still running from the last attempt would park the cameras away
  // from the new stage's first ball.
  stopRoutine("goalCameraDelay");
  heldCup = nullptr;
  activate(cams[2], false);
  setBlend(0);
  startRoutine(cutDelay(), "cutDelay");
}

cf::Routine CameraRig::cutDelay() {
  co_await wait;
  setBlend(kFollowBlend);
}

cf::Routine CameraRig::nextBlendDelay() {
  co_await nextWait;
  setBlend(kFollowBlend);
}

cf::Routine CameraRig::goalCameraDelay() {
  co_await goalWait;
  // Parked at their start, the follow cameras give the next reset's cut a known origin.
  for (std::size_t i = 0; i < camStartPos.size(); ++i) {
    if (!cams[i]) continue;
    cams[i]->follow = nullptr;
    cams[i]->object().setPosition(camStartPos[i]);
  }
}

void CameraRig::setBlend(float seconds) {
  if (brain) brain->defaultBlend = seconds;
}

}  // namespace cupfall
