// The solver keeps a packed copy of what each step reads of its shapes and bodies: balls that
// stay after others leave (the removal moves the last ones into the freed places) keep their
// own layer, body and place, and a ball that comes back enters where it is put.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "physics_test_scene.h"

namespace cf::test {
namespace {

class ShapeList : public OnEverySolver {};

TEST_P(ShapeList, BallsThatStayAfterOthersLeaveKeepTheirLayerAndPlace) {
  PhysicsScene s(solver());
  s.physics.setLayersCollide(9, 0, false);
  std::vector<SceneObject*> balls;
  for (int i = 0; i < 6; ++i)
    balls.push_back(&s.ball("ball" + std::to_string(i), {2.0f * i, 1, 0}));
  s.box("floor", {0, -0.5f, 0}, {40, 1, 40});  // the last shape in: it moves when a ball leaves
  s.steps(3);                                  // still falling: nothing sleeps yet

  balls[0]->setActive(false);
  balls[1]->setActive(false);
  balls[4]->setLayer(9);  // no longer meets the floor
  s.steps(30);
  for (int i : {2, 3, 5}) {
    EXPECT_NEAR(balls[i]->position().y, 0.5f, 0.02f) << "ball " << i << " rests on the floor";
    EXPECT_NEAR(balls[i]->position().x, 2.0f * i, 0.02f) << "ball " << i << " stays put";
  }
  EXPECT_LT(balls[4]->position().y, -1) << "the ball moved to layer 9 falls through";

  balls[0]->setPosition({-6, 3, 0});
  balls[0]->setActive(true);
  s.steps(100);
  EXPECT_NEAR(balls[0]->position().y, 0.5f, 0.02f) << "back, it lands on the floor";
  EXPECT_NEAR(balls[0]->position().x, -6, 0.02f);
}

INSTANTIATE_TEST_SUITE_P(EverySolver, ShapeList, everySolver(), solverTestName);

}  // namespace
}  // namespace cf::test
