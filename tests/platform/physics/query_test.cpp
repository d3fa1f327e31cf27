// Overlap queries: layer masks, exact shapes rather than bounds, triggers, and colliders that
// game code changed since the last step.

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "physics_test_scene.h"

namespace cf::test {
namespace {

// Each test builds a fresh scene on one solver, places a few objects and compares what overlapBox
// and overlapSphere leave in a hit list with what should be touched. No step runs between the last
// change to a scene and the query, so the answers must reflect the objects as game code left them.
// Tests that query repeatedly reuse one list, which works only if a query replaces the earlier
// hits.
class Queries : public OnEverySolver {};

// Keeps the order of the hits, so comparing the result with a list checks order as well as
// membership.
std::vector<std::string> names(const std::vector<Collider*>& colliders) {
  std::vector<std::string> out;
  for (Collider* c : colliders)
    out.push_back(c->object().name());
  return out;
}

struct MaskCase {
  // Becomes part of the test's name through caseName, so it must be unique in the table and hold
  // only characters GoogleTest accepts there.
  const char* name;
  std::uint32_t mask;
  bool seen;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MaskCase.
void PrintTo(const MaskCase& c, std::ostream* os) {
  *os << c.name << ": mask 0x" << std::hex << c.mask;
}

class QueryMask : public OnEverySolverWith<MaskCase> {};

TEST_P(QueryMask, BallOnLayer10) {
  PhysicsScene s(solver());
  s.ball("ball", {0, 0, 0}, 0.5f, 10);
  std::vector<Collider*> hits;

  s.physics.overlapBox({0, 0, 0}, {1, 1, 1}, param().mask, hits);
  EXPECT_EQ(hits.size(), param().seen ? 1u : 0u);
  // The centres are 0.8 apart and the radii add up to 1, so the mask alone decides whether the
  // ball is hit.
  s.physics.overlapSphere({0.8f, 0, 0}, 0.5f, param().mask, hits);
  EXPECT_EQ(hits.size(), param().seen ? 1u : 0u);
}

// Combine puts the solver first and the case second, the order in which solver(), param() and
// caseName unpack the tuple.
INSTANTIATE_TEST_SUITE_P(
    Queries, QueryMask,
    ::testing::Combine(everySolver(),
                       ::testing::Values(MaskCase{"ItsLayer", layerBit(10), true},
                                         MaskCase{"AnotherLayer", layerBit(13), false},
                                         MaskCase{"BothLayers", layerBit(10) | layerBit(13), true},
                                         MaskCase{"EveryLayer", ~0u, true},
                                         MaskCase{"NoLayer", 0, false})),
    [](const auto& info) { return caseName(info); });

TEST_P(Queries, LayerChangeIsSeenBeforeTheNextStep) {
  PhysicsScene s(solver());
  SceneObject& ball = s.ball("ball", {0, 0, 0}, 0.5f, 13);
  // The step runs with the ball on layer 13, so the queries below fail if they still use that
  // layer.
  s.steps(1);
  std::vector<Collider*> hits;

  ball.setLayer(10);
  s.physics.overlapBox({0, 0, 0}, {1, 1, 1}, layerBit(10), hits);
  EXPECT_EQ(hits.size(), 1u);
  s.physics.overlapBox({0, 0, 0}, {1, 1, 1}, layerBit(13), hits);
  EXPECT_TRUE(hits.empty());
}

struct ShapeCase {
  const char* name;
  bool sphereQuery;
  Vec3 center;
  Vec3 size;  // half extents, or x = radius
  std::vector<std::string> expected;
};

void PrintTo(const ShapeCase& c, std::ostream* os) {
  *os << c.name;
}

class QueryShapes : public OnEverySolverWith<ShapeCase> {};

// A ball near a corner of the query box (inside its bounds, outside the box) and a plank
// turned 45° about z, whose bounds cover far more than the plank.
TEST_P(QueryShapes, AreTestedExactly) {
  const ShapeCase& c = param();
  PhysicsScene s(solver());
  s.physics.setGravity({});
  s.ball("ball", {1.4f, 1.4f, 0});
  s.box("plank", {10, 0, 0}, {6, 0.2f, 1}, Quat::euler({0, 0, 45}));
  std::vector<Collider*> hits;

  if (c.sphereQuery) {
    s.physics.overlapSphere(c.center, c.size.x, ~0u, hits);
  } else {
    s.physics.overlapBox(c.center, c.size, ~0u, hits);
  }
  EXPECT_EQ(names(hits), c.expected);
}

// The ball's centre is 0.4 from the unit box's corner on both axes, 0.57 in all and beyond its
// radius of 0.5; half extents of 1.1 cut that to 0.42. Its centre is 1.98 from the origin, between
// the reaches 1.4 + 0.5 and 1.5 + 0.5. The plank's bounds extend about 2.19 from its centre in x
// and y, so both "Beside" centres lie within them but over 2.4 from its long axis.
INSTANTIATE_TEST_SUITE_P(
    Queries, QueryShapes,
    ::testing::Combine(
        everySolver(),
        ::testing::Values(
            ShapeCase{"BoxMissesBallByItsCorner", false, {0, 0, 0}, {1, 1, 1}, {}},
            ShapeCase{"BoxReachesBall", false, {0, 0, 0}, {1.1f, 1.1f, 1}, {"ball"}},
            ShapeCase{"SphereMissesBall", true, {0, 0, 0}, {1.4f, 0, 0}, {}},
            ShapeCase{"SphereReachesBall", true, {0, 0, 0}, {1.5f, 0, 0}, {"ball"}},
            ShapeCase{"SphereOnThePlank", true, {12, 2, 0}, {0.3f, 0, 0}, {"plank"}},
            ShapeCase{"SphereBesideThePlank", true, {12, -1.5f, 0}, {0.3f, 0, 0}, {}},
            ShapeCase{"BoxOnThePlank", false, {8, -2, 0}, {0.3f, 0.3f, 0.3f}, {"plank"}},
            ShapeCase{"BoxBesideThePlank", false, {8, 1.8f, 0}, {0.3f, 0.3f, 0.3f}, {}})),
    [](const auto& info) { return caseName(info); });

TEST_P(Queries, TriggersAreReportedUnlessLeftOut) {
  PhysicsScene s(solver());
  s.trigger("zone", {0, 0, 0}, {2, 2, 2});
  s.ball("ball", {0, 0, 0});
  std::vector<Collider*> hits;

  s.physics.overlapSphere({0, 0, 0}, 1, ~0u, hits);
  // The order counts: the zone, created first, is expected before the ball.
  EXPECT_EQ(names(hits), (std::vector<std::string>{"zone", "ball"}));
  s.physics.overlapSphere({0, 0, 0}, 1, ~0u, hits, TriggerQuery::Ignore);
  EXPECT_EQ(names(hits), (std::vector<std::string>{"ball"}));
}

TEST_P(Queries, SeeWhatGameCodeDidSinceTheLastStep) {
  PhysicsScene s(solver());
  s.physics.setGravity({});
  SceneObject& ball = s.ball("ball", {0, 0, 0});
  std::vector<Collider*> hits;
  s.physics.overlapSphere({0, 0, 0}, 0.1f, ~0u, hits);
  EXPECT_EQ(hits.size(), 1u) << "a ball made this frame";

  s.steps(1);
  ball.setPosition({5, 0, 0});
  // A query still using the position from the step would find the ball here.
  s.physics.overlapSphere({0, 0, 0}, 0.1f, ~0u, hits);
  EXPECT_TRUE(hits.empty()) << "the ball moved away by code";
  s.physics.overlapSphere({5, 0, 0}, 0.1f, ~0u, hits);
  EXPECT_EQ(hits.size(), 1u);

  ball.setActive(false);
  s.physics.overlapSphere({5, 0, 0}, 0.1f, ~0u, hits);
  EXPECT_TRUE(hits.empty()) << "a deactivated ball";
}

INSTANTIATE_TEST_SUITE_P(EverySolver, Queries, everySolver(), solverTestName);

}  // namespace
}  // namespace cf::test
