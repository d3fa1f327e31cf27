// A sphere moved on its body while the body is in the simulation is met where it now stands:
// moved off the body's centre, the body rests higher on the floor; moved back onto the centre,
// it rests as a plain ball. The solver keeps a ball's place apart from its shape, and must
// follow such a move.

#include <gtest/gtest.h>

#include "physics_test_scene.h"

namespace cf::test {
namespace {

struct CentreCase {
  const char* name;
  Vec3 before, after;   // the sphere's centre on its body, m
  float restingHeight;  // of the body's centre above the floor, m
};

void PrintTo(const CentreCase& c, std::ostream* os) {
  *os << c.name << ": centre " << ::testing::PrintToString(c.before) << " then "
      << ::testing::PrintToString(c.after);
}

class ShapeCentre : public OnEverySolverWith<CentreCase> {};

TEST_P(ShapeCentre, ASphereMovedOnItsBodyIsMetWhereItStands) {
  PhysicsScene s(solver());
  s.box("floor", {0, -0.5f, 0}, {20, 1, 20});
  SceneObject& ball = s.ball("ball", {0, 3, 0});
  ball.getComponent<RigidBody>()->setLocks(AxisLock::Rotation);  // hanging below, it stays so
  auto& sphere = *ball.getComponent<SphereCollider>();
  sphere.setCenter(param().before);
  s.steps(1);
  sphere.setCenter(param().after);  // still falling, far above the floor
  s.steps(100);
  EXPECT_NEAR(ball.position().y, param().restingHeight, 0.02f);
  EXPECT_NEAR(ball.position().x, 0, 0.02f);
}

INSTANTIATE_TEST_SUITE_P(
    EverySolver, ShapeCentre,
    ::testing::Combine(everySolver(),
                       ::testing::Values(CentreCase{"OffTheCentre", {}, {0, -1, 0}, 1.5f},
                                         CentreCase{"BackOnTheCentre", {0, -1, 0}, {}, 0.5f})),
    [](const auto& info) { return caseName(info); });

}  // namespace
}  // namespace cf::test
