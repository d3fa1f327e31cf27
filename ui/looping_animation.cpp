/*
 * Plays one motion on its object, picked by type, while that object is enabled. Creation stores
 * the rest pose of the two drag hint kinds, enabling starts a tween, a routine or both, and
 * disabling stops the routines and the tween held in loopTween. The drag hint kinds return to
 * their stored pose as a new pass begins; the others are put back on disable.
 */
#include "ui/looping_animation.h"

#include "platform/core/scene_object.h"
#include "platform/ui/rect.h"
#include "platform/ui/ui_tweens.h"
#include "platform/ui/widgets.h"
#include "platform/ui/world_picture.h"

namespace cupfall {

namespace {
cf::Vec2 xy(cf::Vec3 v) {
  return {v.x, v.y};
}
}  // namespace

// Read once here and not on enable, since a later read could catch the object partway through a
// slide and shift the start of later passes.
void LoopingAnimation::OnCreate() {
  if (type == Type::FirstTutoHand || type == Type::TutoHandTrail) {
    rect = object().getComponent<cf::UiRect>();
    if (rect) {
      cf::Vec2 p = rect->anchoredPosition();
      startPos = {p.x, p.y, 0};
    }
    startRot = object().localRotation();
  }
}

void LoopingAnimation::OnEnable() {
  switch (type) {
    case Type::TutorialHand:
      loopTween = cf::rotateLocalTo(object(), {0, 0, 30}, duration)
                      .setEase(ease)
                      .setLoops(-1, cf::LoopType::Yoyo)
                      .setRealtime();
      startRoutine(handColourLoop(), "handColourLoop");
      break;
    case Type::TutorialText:
      loopTween = cf::scaleTo(object(), 1.1f, duration)
                      .setEase(ease)
                      .setLoops(-1, cf::LoopType::Yoyo)
                      .setRealtime();
      break;
    case Type::FirstTutoHand:
      startRoutine(firstHintHandLoop(), "firstHintHandLoop");
      break;
    case Type::TutoHandTrail:
      startRoutine(hintTrailLoop(), "hintTrailLoop");
      break;
    case Type::WindArea:
      startRot = object().localRotation();
      // Half a turn in 0.5 s, each loop added to the last: 360° a second.
      loopTween = cf::rotateBy(object(), 180, {0, 1, 0}, 0.5f)
                      .setEase(cf::Ease::Linear)
                      .setLoops(-1, cf::LoopType::Incremental);
      break;
    case Type::NextCupGuide:
      if (auto* picture = object().getComponent<cf::WorldPicture>()) {
        // Starts from the colour the picture has now; OnDisable leaves alpha at 0, so a later
        // enable fades in again.
        loopTween = cf::colorTo(*picture, cf::Color::white(), 0.5f).setEase(cf::Ease::OutQuart);
      }
      break;
  }
}

void LoopingAnimation::OnDisable() {
  stopAllRoutines();
  // Killed before the pose is restored, so a running tween can't write over it.
  loopTween.kill();
  loopTween = {};
  switch (type) {
    case Type::TutorialHand:
      object().setLocalEulerAngles({0, 0, 15});
      setHandColor(kHandBlue);
      break;
    case Type::TutorialText:
      object().setLocalScale({1, 1, 1});
      break;
    case Type::WindArea:
      object().setLocalRotation(startRot);
      break;
    case Type::NextCupGuide:
      if (auto* picture = object().getComponent<cf::WorldPicture>()) {
        picture->color = {1, 1, 1, 0};
      }
      break;
    case Type::FirstTutoHand:
    case Type::TutoHandTrail:
      break;  // the next enable puts them back to rest
  }
}

void LoopingAnimation::setHandColor(cf::Color color) {
  if (auto* image = object().getComponent<cf::UiImage>()) image->color = color;
}

cf::Routine LoopingAnimation::handColourLoop() {
  std::array<cf::Color, 2> colors{kHandBlue, kHandOrange};
  std::size_t next = 1;  // the first change turns the hand orange
  // By default the hand turns orange at 0.5 s, blue at 1.5 s and orange again at 2.5 s.
  co_await colorFirstWait_;
  for (;;) {
    setHandColor(colors[next]);
    next = 1 - next;
    co_await colorWait_;
  }
}

cf::Routine LoopingAnimation::firstHintHandLoop() {
  for (;;) {
    if (rect) rect->setAnchoredPosition(xy(startPos));
    object().setLocalRotation(startRot);
    if (rect) {
      cf::moveAnchoredTo(*rect, rect->anchoredPosition() + kSlide, 1.0f).setEase(cf::Ease::OutSine);
    }
    co_await wait[0];
    if (rect) {
      // The lift adds to the position read at this moment, so wait[0] has to cover the 1 s slide.
      // From rest at (0, 0) the hand reaches (400, 0), then (400, 100).
      cf::moveAnchoredTo(*rect, rect->anchoredPosition() + kLift, 0.2f).setEase(cf::Ease::Linear);
    }
    cf::rotateLocalTo(object(), {0, 0, 30}, 0.2f).setEase(cf::Ease::Linear);
    co_await wait[1];
  }
}

cf::Routine LoopingAnimation::hintTrailLoop() {
  for (bool first = true;; first = false) {
    if (rect) rect->setAnchoredPosition(xy(startPos));
    if (!first) object().setLocalRotation(startRot);
    if (rect) {
      cf::moveAnchoredTo(*rect, rect->anchoredPosition() + kSlide, 1.0f).setEase(cf::Ease::OutSine);
    }
    // Both waits are kept, though nothing happens between them, so that a pass lasts as long as
    // the hand's: 1.7 s by default.
    co_await wait[0];
    co_await wait[1];
  }
}

}  // namespace cupfall
