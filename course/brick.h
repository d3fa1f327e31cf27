#pragma once
// A brick: a labelled trigger block that turns every ball of its colour and level
// into `multiplier` balls and destroys balls of the other colour. Bricks of the last section
// switch to an over-count mode once the ball count is high: most new balls are tallied and
// released later in small batches from above the brick, so the course never floods.

#include <array>
#include <string>

#include "platform/core/component.h"
#include "platform/core/fresh_on_copy.h"
#include "platform/core/math.h"
#include "platform/core/routine.h"
#include "platform/core/subscription.h"
#include "platform/core/tween.h"

namespace cf {
class Collider;
class TextLabel;
}  // namespace cf

namespace cupfall {

class ColourSwitch;
class BallPool;
class BallState;

class Brick : public cf::ComponentOf<Brick> {
 public:
  BallPool* pool = nullptr;             // where new balls come from (scene, required)
  ColourSwitch* colours = nullptr;      // the colour switch the brick watches (scene, required)
  int multiplier = 2;                   // the multiplier v; 0: draw one when enabled
  int sectionIndex = 0;                 // the section index; the brick acts on balls of this level
  bool isDefault = true;                // passes balls while this equals the ball colour state
  bool isRandom = false;                // shows "???" until the first ball of its level enters
  cf::SceneObject* coneSet = nullptr;   // the cones shown while the brick destroys balls
  cf::TextLabel* valueLabel = nullptr;  // found on the brick's own object when created
  /// Where new balls appear, sideways from the ball that made them (world units).
  std::array<cf::Vec3, 8> spawnPos{{{0.3f, 0, 0},
                                    {-0.3f, 0, 0},
                                    {0.6f, 0, 0},
                                    {-0.6f, 0, 0},
                                    {0.3f, 0, 0},
                                    {-0.3f, 0, 0},
                                    {0.6f, 0, 0},
                                    {-0.6f, 0, 0}}};
  cf::Tween coneTween;          // the running cone-scale tween
  cf::Tween flashTween;         // the running red flash of the label
  cf::Wait wait{0.01f};         // step of the label pulse
  cf::Wait overWait{0.1f};      // between checks of the over-count release
  cf::Wait releaseWait{0.02f};  // between release batches
  int delayBallCnt = 0;         // over-count mode: tally of balls still to be released
  int fakeCnt = 0;              // over-count mode: leaving balls that spawned at once
  int soundCnt = 0;             // ball-sound requests made
  bool isLast = false;          // the brick stands in the last section
  bool isOverCnt = false;       // over-count mode is on
  bool isRot = false;           // the row holds 4 or more children: keeps its value late on

  static constexpr float kBaseFontSize = 25;
  static constexpr float kPulseStep = 2.5f;
  static constexpr int kPulseSteps = 4;
  static constexpr int kOverCountFrom = 300;  // ball count that starts over-count mode
  static constexpr int kImmediateCap = 20;    // leaving balls that spawn at once in that mode
  static constexpr int kSoundCap = 21;
  static constexpr int kOverSoundCap = 31;
  static constexpr int kCrowdLimit = 20;     // balls above the brick that hold back a release
  static constexpr int kReleaseSlots = 6;    // balls per release batch
  static constexpr int kRowRotChildren = 4;  // row size from which bricks keep their value
  static constexpr float kConeTweenSeconds = 0.05f;
  static constexpr float kFlashSeconds = 0.05f;
  static constexpr cf::Vec3 kCrowdHalfExtents{10, 15, 5};
  static constexpr float kCrowdAbove = 10;    // the crowd box's centre above the spawn base
  static constexpr float kReleaseZ = -1.5f;   // the course plane
  static constexpr float kHighValueLift = 5;  // values of 5 or more release from higher up
  static constexpr cf::Vec3 kReleaseVelocity{0, -3, 0};

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnTriggerEnter(cf::Collider& other) override;
  void OnTriggerExit(cf::Collider& other) override;

  /// Called by the stage layout before the pattern is enabled.
  void setMultiplier(int value) { multiplier = value; }
  void setSectionIndex(int index) { sectionIndex = index; }
  /// Called by the stage layout, 1 s after laying out, for every brick of the last section.
  void setLastBrick() { isLast = true; }

  void setUpMultiplier();
  void setUpHiddenMultiplier();
  /// Cones shown exactly while the brick's colour differs from colour 0 (the stage start).
  void setConesForFirstColour();
  /// Flips the cones at every colour switch.
  void flipCones();
  /// At a stage clear: counters and last-section flags back to their start values.
  void resetBrick();

  cf::Routine overBallStartCheck();
  cf::Routine fontSizeDelay();

 private:
  BallState* ballOf(cf::Collider& other) const;
  /// A ball of the brick's colour enters: in the last section it may start over-count mode.
  void passBall();
  void setLabel(const std::string& text);
  void destroyBall(BallState& ball);
  /// Takes a ball from the pool and sends it off at `at` with `velocity`; false when the pool
  /// is empty.
  bool spawnBall(cf::Vec3 at, cf::Vec3 velocity);
  int ballCount();
  void addBalls(int count);
  cf::FreshOnCopy<cf::Subscription> restarted_;
  cf::FreshOnCopy<cf::Subscription> entered_;
  cf::FreshOnCopy<cf::Subscription> switched_;
};

}  // namespace cupfall
