#pragma once
// A relay cup: sits part-way down the course and catches the falling balls. While it collects,
// gravity is 1.5 times the tuning's and every catch bobs the cup. It is full when it has caught
// as many balls as are in play, or, from 4 s after its first catch, when no ball is left in
// flight above it (balls in flight are then on the merge layer); a ball that came to rest on a
// rim or on top of the heap, out of the catch volume, is caught there by that check. A full cup
// sinks; the player takes hold of it, drags it sideways and lets go; it turns half a revolution
// and pours: the caught balls go back to the pool and fresh balls, as many as are in play (at
// most 500), are sprayed out in bursts. At most 80 caught balls stay in the cup; a later catch
// sends the oldest back to the pool. Caught balls are on the normal ball layer while held, so that
// a heap in the cup never looks like balls still in flight. From the first catch until its spray
// ends the cup holds the attempt open: the player still has a move. It reports its catches, its
// being full, taken hold of and spraying to the stage, for the camera, sound and tutorial.
//
// The cup object carries the catch volume (a trigger) and the touch-drag pair. Its looks are
// named references: the collecting look (hidden when full), the merge look (shown with the
// first merge check), the pour look (shown when it pours), the full-cup indicator and the full
// effect. The cup stands at the origin of its holder; a reset puts it back there.

#include <deque>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/fresh_on_copy.h"
#include "platform/core/math.h"
#include "platform/core/routine.h"
#include "platform/core/subscription.h"
#include "platform/core/tween.h"

namespace cf {
class SidewaysDrag;
class FingerGesture;
}  // namespace cf

namespace cupfall {

class BallPool;
class BallState;
class ColourSwitch;

class RelayCup : public cf::ComponentOf<RelayCup> {
 public:
  BallPool* pool = nullptr;         ///< where caught balls go back and sprayed ones come from
  ColourSwitch* colours = nullptr;  ///< its colour taps are off from full until into the tip
  cf::SceneObject* collectingLook = nullptr;  ///< shown while collecting
  cf::SceneObject* mergeLook = nullptr;       ///< shown from the first merge check
  cf::SceneObject* pourLook = nullptr;        ///< shown when the cup pours
  cf::SceneObject* fullIndicator = nullptr;   ///< the guide picture shown while the cup is full
  cf::SceneObject* fullEffect = nullptr;      ///< shown when full; it turns itself off

  std::deque<BallState*> heldBalls;       ///< the caught balls still in the cup, oldest first
  cf::SidewaysDrag* lean = nullptr;       ///< found when created; on only while the player holds it
  cf::FingerGesture* multiSet = nullptr;  ///< found when created; its finger gates the grab
  bool isFull = false;                    ///< full and waiting for the player to take hold of it
  bool hasFilled = false;  ///< the cup was declared full; it stays so until the reset
  bool isMove = false;     ///< the player holds the cup
  bool isFirst = true;     ///< no ball caught yet in this attempt
  bool isPoured = false;   ///< the cup has tipped; it catches nothing more until the reset
  int currentCnt = 0;      ///< balls caught this attempt, those recycled at the cap included
  int lastLevel = 0;       ///< level of the sprayed balls: the last ball taken out's
  float rotDir = 0;        ///< the tip angle in degrees, +180 or -180
  bool isUp = false;       ///< the next catch bobs the cup up

  static constexpr float kGravityScale = 1.5f;
  static constexpr float kBob = 0.1f;
  static constexpr int kMostHeld = 80;
  static constexpr int kMostSprayed = 500;
  static constexpr float kMergeCheckDelay = 4;
  static constexpr float kMergeCheckInterval = 0.3f;
  static constexpr cf::Vec3 kMergeCheckOffset{0, 5, 0};
  static constexpr cf::Vec3 kMergeCheckHalfExtents{10, 5, 4};
  /// A ball slower than this, in m/s, has come to rest.
  static constexpr float kRestSpeed = 0.5f;
  /// How far beside the catch volume a ball lying on a rim (0.3 wide) may sit.
  static constexpr float kRimReach = 0.6f;
  static constexpr float kSink = 2.5f;
  static constexpr float kSinkSeconds = 0.5f;
  static constexpr float kTurnSeconds = 0.4f;
  /// Into the turn, when the caught balls leave and the colour taps come back.
  static constexpr float kPourAfter = 0.3f;
  static constexpr float kSprayInterval = 0.1f;
  static constexpr float kSpraySpread = 1;

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnTriggerEnter(cf::Collider& other) override;

  /// Balls per burst for `count` still to spray: 3 below 100, 7 below 400, else 11.
  static int spraySize(int count);

  /// Back to waiting from any state: held balls back in the pool, gravity the tuning's.
  void resetCup();
  cf::Routine mergeBallDelay();
  cf::Routine fullDelay();
  cf::Routine customUpdate();
  cf::Routine moveDelay();
  cf::Routine fallingBall(int count);

 private:
  /// True when this catch makes the count of balls in play.
  bool catchBall(BallState& ball);
  bool catchBallsAtRest(std::vector<cf::Collider*>& found);
  bool restsOnCup(const BallState& ball) const;
  void bob();
  void recycleOldest();
  void becomeFull();
  void holdStill();
  void takeHold();
  void letGo();
  void moveNextCup();
  void sprayOne();
  void returnHeldBall(BallState& ball);
  void raiseGravity();
  void restoreGravity();
  void holdAttempt(bool held);
  void show(cf::SceneObject* look, bool shown);

  bool gravityRaised_ = false;  // this cup raised gravity and has not restored it
  bool holdsAttempt_ = false;   // this cup told the stage it waits for the player
  cf::Tween sink_;
  cf::Tween turn_;
  cf::Wait mergeCheckDelay_{kMergeCheckDelay};
  cf::Wait mergeCheckInterval_{kMergeCheckInterval};
  cf::Wait sinkWait_{kSinkSeconds};
  cf::Wait pourAfter_{kPourAfter};
  cf::Wait sprayInterval_{kSprayInterval};
  cf::FreshOnCopy<cf::Subscription> reset_;
};

}  // namespace cupfall
