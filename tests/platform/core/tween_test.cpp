// Tweens: easing curves, loops, kill, real time, rotation modes and blending.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/tween.h"
#include "platform/core/world.h"

namespace cf {
namespace {

// Tests count time in steps of this length. A tween's first step only takes its start value, so a
// tween of n frames needs 1 + n steps.
constexpr float kFrame = 1.0f / 60.0f;

// Reference values of the standard easing equations, computed by hand.
TEST(Easing, CurvesMatchTheStandardEquations) {
  struct Point {
    Ease curve;
    float t;
    float expected;
  };
  // Points on both sides of a curve's joins matter most. OutBounce at 0.5 lies on the second arc:
  // 7.5625 * (0.5 - 1.5/2.75)^2 + 0.75 = 0.765625. OutQuart at 0.2 is 1 - 0.8^4 = 0.5904.
  const Point points[] = {
      {Ease::Linear, 0.25f, 0.25f},        {Ease::Linear, 0.8f, 0.8f},
      {Ease::InExpo, 0.0f, 0.0f},          {Ease::InExpo, 0.5f, 0.03125f},  // 2^(10*0.5-10)
      {Ease::InExpo, 0.9f, 0.5f},          {Ease::InExpo, 1.0f, 1.0f},
      {Ease::InQuart, 0.5f, 0.0625f},      {Ease::InQuart, 0.8f, 0.4096f},
      {Ease::OutQuart, 0.5f, 0.9375f},     {Ease::OutQuart, 0.2f, 0.5904f},
      {Ease::OutSine, 0.5f, 0.7071068f},   {Ease::OutSine, 1.0f / 3.0f, 0.5f},
      {Ease::OutQuad, 0.5f, 0.75f},        {Ease::OutElastic, 0.0f, 0.0f},
      {Ease::OutElastic, 0.1f, 1.25f},      // 2^-1 * sin(pi/6) + 1
      {Ease::OutElastic, 0.075f, 1.0f},     // the sine crosses zero
      {Ease::OutElastic, 0.5f, 1.015625f},  // 2^-5 * sin(17pi/6) + 1
      {Ease::OutElastic, 1.0f, 1.0f},      {Ease::OutBounce, 0.2f, 0.3025f},  // 7.5625 * 0.2^2
      {Ease::OutBounce, 0.5f, 0.765625f},                                     // second arc
      {Ease::OutBounce, 0.8f, 0.94f},                                         // third arc
      {Ease::OutBounce, 0.95f, 0.984531f},                                    // last arc
      {Ease::OutBounce, 1.0f, 1.0f},
  };
  for (const Point& p : points) {
    // The tolerance covers expected values written with six or seven digits. The message names the
    // curve by its enum number, since one loop runs all points.
    EXPECT_NEAR(ease(p.curve, p.t), p.expected, 1e-4f)
        << static_cast<int>(p.curve) << " at " << p.t;
  }
}

TEST(Easing, EveryCurveStartsAtZeroAndEndsAtOne) {
  for (Ease e : {Ease::Linear, Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, Ease::InQuart,
                 Ease::OutQuart, Ease::InExpo, Ease::OutSine, Ease::OutElastic, Ease::OutBounce}) {
    EXPECT_NEAR(ease(e, 0), 0, 1e-6f);
    EXPECT_NEAR(ease(e, 1), 1, 1e-6f);
  }
}

class TweenTest : public ::testing::Test {
 protected:
  void frames(int n) {
    for (int i = 0; i < n; ++i)
      world.step(kFrame);
  }
  // The tween reads and writes the fixture's value through the two lambdas, so a test can change
  // value behind the tween's back, as the delay test does.
  Tween floatTween(float to, float duration) {
    return tweenFloat(world, nullptr,
                      {[this] { return value; }, [this](const float& v) { value = v; }}, to,
                      duration);
  }
  World world;
  float value = 0;
};

TEST_F(TweenTest, LinearTweenReachesTargetAfterItsDurationAndCompletesOnce) {
  int completions = 0, starts = 0;
  floatTween(10, 0.5f).setEase(Ease::Linear).onStart([&] { ++starts; }).onComplete([&] {
    ++completions;
  });
  frames(1);  // first pass: start value taken, no time lived yet
  EXPECT_EQ(starts, 1);
  EXPECT_FLOAT_EQ(value, 0);
  // 15 steps after the start step are 0.25 s, half the duration, and a linear curve is then at 5.
  frames(15);
  EXPECT_NEAR(value, 5, 1e-3f);
  // 29 lived steps come to about 0.483 s, one step short of the end, so completion must not have
  // fired.
  frames(14);
  EXPECT_EQ(completions, 0);
  frames(1);
  EXPECT_FLOAT_EQ(value, 10);
  EXPECT_EQ(completions, 1);
  // Extra steps after the end would raise the count if a finished tween were still updated.
  frames(10);
  EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, LoopKindsProduceTheirPaths) {
  struct Case {
    LoopType type;
    float atHalfOfLoop2;  // value half-way through the second loop
    float atEnd;          // value after all three loops
  };
  // With 10 units a loop, the middle of loop 2 is 5 for Restart, 5 on the way back for Yoyo, and
  // 10 + 5 = 15 for Incremental, whose three loops add up to 30.
  const Case cases[] = {
      {LoopType::Restart, 5, 10},
      {LoopType::Yoyo, 5, 10},  // back to 0 in loop 2, forward again in loop 3
      {LoopType::Incremental, 15, 30},
  };
  for (const Case& c : cases) {
    World w;
    float v = 0;
    tweenFloat(w, nullptr, {[&] { return v; }, [&](const float& x) { v = x; }}, 10, 1.0f)
        .setEase(Ease::Linear)
        .setLoops(3, c.type);
    w.step(kFrame);  // start
    // 90 steps are 1.5 s, one and a half loops. The second batch of 90 brings the total to 3 s,
    // the end of loop 3.
    for (int i = 0; i < 90; ++i)
      w.step(kFrame);
    EXPECT_NEAR(v, c.atHalfOfLoop2, 1e-2f) << static_cast<int>(c.type);
    for (int i = 0; i < 90; ++i)
      w.step(kFrame);
    EXPECT_NEAR(v, c.atEnd, 1e-3f) << static_cast<int>(c.type);
  }
}

TEST_F(TweenTest, YoyoWithEvenLoopsEndsAtTheStart) {
  // A loop of 0.05 s is three steps, so two lived steps stand at two thirds of the way up.
  floatTween(10, 0.05f).setEase(Ease::Linear).setLoops(2, LoopType::Yoyo);
  frames(1);
  frames(2);
  EXPECT_NEAR(value, 10 * (2.0f / 3.0f), 1e-3f);
  // Six lived steps in all are exactly two loops, and the second one runs back to 0.
  frames(4);
  EXPECT_FLOAT_EQ(value, 0);
}

TEST_F(TweenTest, EndlessLoopsNeverComplete) {
  bool completed = false;
  Tween t = floatTween(1, 0.1f).setLoops(-1, LoopType::Yoyo).onComplete([&] { completed = true; });
  // Ten seconds give nearly a hundred loops of 0.1 s, so a loop counter running down from -1 would
  // have had time to misbehave.
  frames(600);
  EXPECT_FALSE(completed);
  EXPECT_TRUE(t.active());
}

TEST_F(TweenTest, KillLeavesThePropertyWhereItStands) {
  bool completed = false;
  Tween t = floatTween(10, 1.0f).setEase(Ease::Linear).onComplete([&] { completed = true; });
  // One start step and 30 lived steps leave the tween half-way, where stopping, rewinding and
  // finishing give different values.
  frames(31);
  float mid = value;
  t.kill();
  frames(60);
  EXPECT_FLOAT_EQ(value, mid);
  EXPECT_FALSE(completed);
  EXPECT_FALSE(t.active());
}

TEST_F(TweenTest, KillWithCompleteJumpsToTheEnd) {
  bool completed = false;
  Tween t = floatTween(10, 1.0f).onComplete([&] { completed = true; });
  frames(5);
  // Nothing is stepped after this call, so both the end value and the completion callback have to
  // come from kill itself.
  t.kill(true);
  EXPECT_FLOAT_EQ(value, 10);
  EXPECT_TRUE(completed);
}

TEST_F(TweenTest, TimeScaleZeroHoldsGameTweensButNotRealTimeTweens) {
  float real = 0;
  floatTween(10, 0.5f).setEase(Ease::Linear);
  tweenFloat(world, nullptr, {[&] { return real; }, [&](const float& v) { real = v; }}, 10, 0.5f)
      .setEase(Ease::Linear)
      .setRealtime();
  world.setTimeScale(0);
  // The step length is real time here: 31 steps are the start plus the full 0.5 s for the
  // real-time tween, while the scaled one gets zero time.
  frames(31);
  EXPECT_FLOAT_EQ(value, 0);
  EXPECT_FLOAT_EQ(real, 10);
}

TEST_F(TweenTest, DelayPostponesTheStartValue) {
  floatTween(10, 0.5f).setDelay(0.5f).setEase(Ease::Linear);
  frames(20);
  value = 4;  // changed before the tween starts: the tween runs from here
  // 61 steps in all: the first pass, 30 for the delay and 30 for the tween.
  frames(11 + 30);
  EXPECT_FLOAT_EQ(value, 10);
  World w;
  float v = 0;
  tweenFloat(w, nullptr, {[&] { return v; }, [&](const float& x) { v = x; }}, 10, 1.0f)
      .setDelay(0.5f)
      .setEase(Ease::Linear);
  for (int i = 0; i < 61; ++i)
    w.step(kFrame);  // 0.5 s of delay, then 0.5 s of the tween
  // The tween moves about 0.17 a step, so this tolerance catches a delay that is off by a single
  // step.
  EXPECT_NEAR(v, 5, 1e-2f);
}

TEST_F(TweenTest, BlendableColourTweensAddTheirChanges) {
  Color c{0, 0, 0, 1};
  Accessor<Color> prop{[&] { return c; }, [&](const Color& v) { c = v; }};
  tweenColor(world, nullptr, prop, {1, 0, 0, 1}, 0.1f).setBlendable().setEase(Ease::Linear);
  // The first tween lasts six steps. After its start step and three lived ones, red is at about
  // 0.5 when the second tween is created.
  frames(4);
  float redAtSecondStart = -1;
  tweenColor(world, nullptr, prop, {0, 0, 1, 1}, 0.1f)
      .setBlendable()
      .setEase(Ease::Linear)
      .onStart([&] { redAtSecondStart = c.r; });
  frames(20);
  // The first adds its full red change, the second its change from where it started.
  ASSERT_GT(redAtSecondStart, 0.3f);
  // The bounds prove that the two tweens overlap. The exact start step of the second does not
  // matter, because the sum below uses the red value it recorded.
  ASSERT_LT(redAtSecondStart, 0.9f);
  // If the second starts at red 0.5, its change is 0 - 0.5, and red ends at 1 - 0.5 = 0.5. Without
  // blending the last writer would win and red would end at 0.
  EXPECT_NEAR(c.r, 1.0f - redAtSecondStart, 1e-3f);
  EXPECT_NEAR(c.b, 1.0f, 1e-3f);
  EXPECT_NEAR(c.a, 1.0f, 1e-3f);
}

TEST_F(TweenTest, RotationModes) {
  SceneObject& cup = world.create("cup");
  rotateTo(cup, {0, 0, -180}, 0.4f, RotateMode::Given).setEase(Ease::Linear);
  // 12 of 24 steps turn the cup by -90 degrees, which the Euler angle reports as 270.
  frames(1 + 12);
  // Half-way through a clockwise half turn the cup lies on its right side.
  EXPECT_NEAR(cup.eulerAngles().z, 270, 0.1f);
  frames(12);
  // -180 and 180 degrees are the same orientation, so the rotations are compared rather than the
  // Euler numbers.
  EXPECT_LT(angleBetween(cup.rotation(), Quat::angleAxis(180, {0, 0, 1})), 0.1f);

  SceneObject& bar = world.create("bar");
  bar.setEulerAngles({0, 0, 10});
  // From 10 to 350 the short arc is -20 degrees, so half the time lands on 0. The long way round
  // would be at 180.
  rotateTo(bar, {0, 0, 350}, 1.0f, RotateMode::Shortest).setEase(Ease::Linear);
  frames(1 + 30);
  EXPECT_LT(angleBetween(bar.rotation(), Quat{}), 0.1f);  // through 0, not through 180
}

TEST_F(TweenTest, IncrementalShortestRotationKeepsTurning) {
  // Each loop adds the same arc: 25 degrees a loop about x, past the first target.
  SceneObject& bar = world.create("bar");
  rotateLocalTo(bar, {25, 0, 0}, 1.0f).setEase(Ease::Linear).setLoops(-1, LoopType::Incremental);
  // 150 lived steps are 2.5 loops, and 2.5 * 25 = 62.5 degrees. With 300 more it is 7.5 loops, or
  // 187.5 degrees.
  frames(1 + 150);
  EXPECT_LT(angleBetween(bar.localRotation(), Quat::angleAxis(62.5f, {1, 0, 0})), 0.2f);
  frames(300);
  EXPECT_LT(angleBetween(bar.localRotation(), Quat::angleAxis(187.5f, {1, 0, 0})), 0.2f);
}

TEST_F(TweenTest, RelativeRotationAboutALocalAxisWithYoyo) {
  SceneObject& arrow = world.create("arrow");
  arrow.setEulerAngles({0, 0, 90});
  // Turning about negative z lowers the angle: 90 falls to 0 after half a loop and to -90, read as
  // 270, after a full one. The next loop brings it back to 90.
  rotateBy(arrow, 180, {0, 0, -1}, 1.0f).setEase(Ease::Linear).setLoops(-1, LoopType::Yoyo);
  frames(1 + 30);
  EXPECT_NEAR(arrow.eulerAngles().z, 0, 0.1f);
  frames(30);
  EXPECT_NEAR(arrow.eulerAngles().z, 270, 0.1f);
  frames(60);
  EXPECT_NEAR(arrow.eulerAngles().z, 90, 0.1f);
}

TEST_F(TweenTest, TransformKinds) {
  SceneObject& parent = world.create("p");
  parent.setPosition({0, 100, 0});
  SceneObject& o = world.create("o", &parent);
  moveYTo(o, 95, 0.5f);
  moveLocalYTo(parent, 90, 0.5f);
  // Axis 1 is y. The x scale is checked as well, so that a tween writing the whole vector would
  // show.
  scaleAxisTo(o, 1, 3, 0.5f);
  frames(40);
  EXPECT_FLOAT_EQ(parent.position().y, 90);
  EXPECT_FLOAT_EQ(o.localScale().y, 3);
  EXPECT_FLOAT_EQ(o.localScale().x, 1);
}

TEST_F(TweenTest, JumpPeaksHalfWayAndLandsOnTarget) {
  Vec2 p{0, 0};
  jumpVec2(world, nullptr, {[&] { return p; }, [&](const Vec2& v) { p = v; }}, {100, 0}, 200, 1,
           0.4f)
      .setEase(Ease::Linear);
  // Half of the 24 steps puts the linear part at x 50 and the arc at its full height of 200.
  frames(1 + 12);
  EXPECT_NEAR(p.x, 50, 1e-2f);
  EXPECT_NEAR(p.y, 200, 1e-2f);
  frames(12);
  // The comparison is exact: no remainder of the arc may be left in y on landing.
  EXPECT_EQ(p, (Vec2{100, 0}));
}

TEST_F(TweenTest, DestroyingTheTargetKillsItsTweens) {
  SceneObject& o = world.create("o");
  Tween t = moveTo(o, {5, 5, 5}, 1.0f);
  world.destroy(o);
  // The handle outlives the object and is asked before any further step, so destroy itself has to
  // end the tween.
  EXPECT_FALSE(t.active());
  frames(70);  // would touch freed memory if it still ran
}

TEST_F(TweenTest, CompletionCallbackMayStartTheNextTween) {
  floatTween(1, 0.1f).setEase(Ease::Linear).onComplete([this] {
    floatTween(2, 0.1f).setEase(Ease::Linear);
  });
  // The first tween takes 1 + 6 steps and the one started by its callback another 1 + 6. The
  // callback adds a tween while the world is still updating tweens, so that update must cope with
  // a growing set.
  frames(1 + 6 + 1 + 6);
  EXPECT_FLOAT_EQ(value, 2);
}

}  // namespace
}  // namespace cf
