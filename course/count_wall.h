#pragma once
// A count wall: a floor of pieces across the course that holds the falling balls until enough
// of them lie on it. Its labels (the number and its shadow) show how many more balls it needs,
// counting down as they land and up again as they roll off; every ball on it adds weight, which
// the animator shows as the wall sagging ("Weight"); when the weight reaches the target the
// pieces are blown apart, shrink away and vanish, and the balls fall on. When the balls on the
// standing wall account for every ball in play, the wall says so (`holdsEveryBall`): the
// stage is failed.
//
// The wall object carries the animator and the trigger volume in which resting balls are
// counted; its pieces (below it, each marked by a CountWallPiece, with a box collider, a rigid
// body and a child "Crash Effect") are posed by the animator while the wall stands. The code
// sets the pieces' rotation, scale, kinematic flag, collider and active state, never their
// positions.

#include <array>
#include <deque>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/fresh_on_copy.h"
#include "platform/core/math.h"
#include "platform/core/routine.h"
#include "platform/core/signal.h"
#include "platform/core/subscription.h"
#include "platform/core/tween.h"

namespace cf {
class Animator;
class BoxCollider;
class RigidBody;
class TextLabel;
}  // namespace cf

namespace cupfall {

/// Marks a piece of a count wall.
class CountWallPiece : public cf::ComponentOf<CountWallPiece> {
 public:
  bool wide = false;  ///< takes the wall's wide scale (pieceScales[1]) instead of the narrow one
};

class CountWall : public cf::ComponentOf<CountWall> {
 public:
  int targetWeight = 20;  ///< balls needed to break the wall, at least 1 (scene-set or drawn)
  bool isFixed = false;   ///< keeps the scene's target instead of drawing one
  /// Local scale of the narrow and of the wide pieces.
  std::array<cf::Vec3, 2> pieceScales{{{2, 1, 3.5f}, {2.8f, 1, 3.5f}}};
  int currentWeight = 0;          ///< balls now in the trigger volume
  float weightStep = 0;           ///< change of "Weight" per ball: 1 spread over the target
  bool isCrash = false;           ///< the wall has broken
  bool waitsForFirstBall = true;  ///< no ball has entered since the wall was set up

  /// Raised at a check that finds every ball in play on the standing wall: the stage fails.
  cf::FreshOnCopy<cf::Signal<>> holdsEveryBall;
  /// Raised when the pieces fly apart (the crash sound's moment).
  cf::FreshOnCopy<cf::Signal<>> breaks;

  /// Walls higher than this draw the smaller targets (10 or 15), the others 20 or 30.
  static constexpr float kLowTargetAbove = -55;
  /// From the stage number after this one, every wall draws its target, fixed or not.
  static constexpr int kFixedUpToStage = 20;
  static constexpr float kFailCheckSeconds = 0.5f;
  static constexpr float kCrashDelaySeconds = 0.2f;
  static constexpr float kExplosionStrength = 300;
  static constexpr float kExplosionRadius = 10;
  static constexpr float kExplosionLift = 2;
  /// The explosion centre lies this far (world units, on every axis at most) from its piece.
  static constexpr float kExplosionSpread = 1;
  static constexpr float kShrinkSeconds = 1;

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnTriggerEnter(cf::Collider& other) override;
  void OnTriggerExit(cf::Collider& other) override;

  /// Balls rest on the standing wall: the stage waits for them, it has not stalled.
  bool holdsBalls() const { return !isCrash && currentWeight > 0; }
  /// The "Weight" the animator poses the pieces by.
  float weight() const;

  /// Stands the wall up again: pieces, animator, weight and a target.
  void countWallSetting();
  /// At the stage's reset: routines stopped, no weight, crash effects hidden.
  void resetWall();
  cf::Routine failCheckLoop();
  cf::Routine crashWall();

 private:
  struct Piece {
    cf::SceneObject* object = nullptr;
    cf::BoxCollider* collider = nullptr;
    cf::RigidBody* body = nullptr;
    cf::SceneObject* crashEffect = nullptr;
    bool wide = false;
  };

  int drawTarget();
  void showBallsNeeded();
  void setWeight(float value);
  void showCrashEffects(bool shown);
  void stopShrinking();
  void blowApart(Piece& piece);
  void listenForReset();

  cf::Animator* animator_ = nullptr;        // on the wall object, found when created
  std::vector<cf::TextLabel*> labels_;      // the labels below the wall, found when created
  std::vector<Piece> pieces_;               // found when created, in tree order
  std::deque<cf::SceneObject*> shrinking_;  // pieces to switch off as their shrinking ends
  std::vector<cf::Tween> shrinkTweens_;
  cf::Wait failCheckWait_{kFailCheckSeconds};
  cf::Wait crashDelay_{kCrashDelaySeconds};
  cf::FreshOnCopy<cf::Subscription> reset_;
};

}  // namespace cupfall
