/*
 * Drives a hint, a spinning part or a guide picture from the moment its object is enabled until it
 * is disabled, with myType choosing the motion. Simple motions are a single tween held in twTemp;
 * those with several phases are routines that start short tweens and wait between them. OnCreate
 * must have stored the rest pose before the two sliding kinds run, because their passes start from
 * it.
 */
#include "ui/other_tweens.h"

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

// An object without a rect keeps its startPos unchanged and skips the slides, but its rotation is
// still stored for the loops to restore.
void OtherTweens::OnCreate() {
  if (myType == Type::FirstTutoHand || myType == Type::TutoHandTrail) {
    myRect = object().getComponent<cf::UiRect>();
    if (myRect) {
      cf::Vec2 p = myRect->anchoredPosition();
      startPos = {p.x, p.y, 0};
    }
    startRot = object().localRotation();
  }
}

// The two tutorial kinds set their tweens to real time, so these don't depend on the game clock;
// the wind and guide tweens are left on the default.
void OtherTweens::OnEnable() {
  switch (myType) {
    case Type::TutorialHand:
      twTemp = cf::rotateLocalTo(object(), {0, 0, 30}, duration)
                   .setEase(ease)
                   .setLoops(-1, cf::LoopType::Yoyo)
                   .setRealtime();
      startRoutine(HandColorLoop(), "HandColorLoop");
      break;
    case Type::TutorialText:
      twTemp = cf::scaleTo(object(), 1.1f, duration)
                   .setEase(ease)
                   .setLoops(-1, cf::LoopType::Yoyo)
                   .setRealtime();
      break;
    case Type::FirstTutoHand:
      startRoutine(FirstTutoHandLoop(), "FirstTutoHandLoop");
      break;
    case Type::TutoHandTrail:
      startRoutine(TutoHandTrailLoop(), "TutoHandTrailLoop");
      break;
    case Type::WindArea:
      // Taken again on each enable, because OnDisable turns the part back to it after a spin that
      // can stop at any angle.
      startRot = object().localRotation();
      // Half a turn in 0.5 s, each loop added to the last: 360° a second.
      twTemp = cf::rotateBy(object(), 180, {0, 1, 0}, 0.5f)
                   .setEase(cf::Ease::Linear)
                   .setLoops(-1, cf::LoopType::Incremental);
      break;
    case Type::NextCupGuide:
      if (auto* picture = object().getComponent<cf::WorldPicture>()) {
        twTemp = cf::colorTo(*picture, cf::Color::white(), 0.5f).setEase(cf::Ease::OutQuart);
      }
      break;
  }
}

void OtherTweens::OnDisable() {
  stopAllRoutines();
  twTemp.kill();
  twTemp = {};
  switch (myType) {
    case Type::TutorialHand:
      // The next enable therefore rocks the hand between 15 and 30 degrees.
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

void OtherTweens::setHandColor(cf::Color color) {
  if (auto* image = object().getComponent<cf::UiImage>()) image->color = color;
}

cf::Routine OtherTweens::HandColorLoop() {
  std::array<cf::Color, 2> colors{kHandBlue, kHandOrange};
  std::size_t next = 1;  // the first change turns the hand orange
  co_await colorFirstWait_;
  for (;;) {
    setHandColor(colors[next]);
    // Flips the index between 0 and 1, so blue and orange take turns.
    next = 1 - next;
    co_await colorWait_;
  }
}

cf::Routine OtherTweens::FirstTutoHandLoop() {
  for (;;) {
    if (myRect) myRect->setAnchoredPosition(xy(startPos));
    object().setLocalRotation(startRot);
    if (myRect) {
      cf::moveAnchoredTo(*myRect, myRect->anchoredPosition() + kSlide, 1.0f)
          .setEase(cf::Ease::OutSine);
    }
    co_await wait[0];
    if (myRect) {
      // Starts from wherever the slide has brought the hand, so a wait[0] shorter than 1 s would
      // begin the lift before the slide is done. The lift and the tilt below run together for 0.2
      // s; the rest of wait[1] holds the pose.
      cf::moveAnchoredTo(*myRect, myRect->anchoredPosition() + kLift, 0.2f)
          .setEase(cf::Ease::Linear);
    }
    cf::rotateLocalTo(object(), {0, 0, 30}, 0.2f).setEase(cf::Ease::Linear);
    co_await wait[1];
  }
}

cf::Routine OtherTweens::TutoHandTrailLoop() {
  for (bool first = true;; first = false) {
    if (myRect) myRect->setAnchoredPosition(xy(startPos));
    // The first pass keeps the rotation the object already has.
    if (!first) object().setLocalRotation(startRot);
    if (myRect) {
      cf::moveAnchoredTo(*myRect, myRect->anchoredPosition() + kSlide, 1.0f)
          .setEase(cf::Ease::OutSine);
    }
    // Waits through the same two phases as the hand's loop, which keeps the trail in step with it
    // when both have equal waits and start together.
    co_await wait[0];
    co_await wait[1];
  }
}

}  // namespace cupfall
