// Balls held kinematic under a cup of static walls ride every move of the cup, and once let go
// fall out of it: a relay cup's heap rides its sink and its drag, a launch cup's set leaves the
// cup once it is upside down, as one stream.

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "physics_test_scene.h"
#include "platform/core/tween.h"

namespace cf::test {
namespace {

constexpr float kFrame = 1.0f / 60;

/// A cup of three static walls under one parent: the floor `width` wide, the walls `height`
/// tall, the mouth at the parent's y + top.
struct Cup {
  SceneObject* root = nullptr;
  float top = 0;

  Cup(PhysicsScene& s, Vec3 at, float width, float height, float floorY) {
    root = &s.world.create("cup");
    root->setPosition(at);
    struct Wall {
      Vec3 at, size;
    };
    const float wallY = floorY + height / 2;
    top = floorY + height;
    for (const Wall& w :
         {Wall{{0, floorY, 0}, {width, 0.3f, 2}}, Wall{{-width / 2, wallY, 0}, {0.3f, height, 2}},
          Wall{{width / 2, wallY, 0}, {0.3f, height, 2}}}) {
      SceneObject& o = s.box("wall", {}, w.size);
      o.setParent(root);
      o.setLocalPosition(w.at);
    }
  }
};

/// A ball of the game's kind (drag 1, moving in its plane) held kinematic under `parent`.
SceneObject& heldBall(PhysicsScene& s, SceneObject& parent, Vec3 local, float radius) {
  SceneObject& b = s.ball("ball", {}, radius, 13, &parent);
  b.setLocalPosition(local);
  RigidBody& body = *b.getComponent<RigidBody>();
  body.setDrag(1);
  body.lockZ();
  body.setKinematic(true);
  return b;
}

/// The launch cup's set: places closer than the balls' size, since they grow in the cup.
constexpr Vec3 kSetPlaces[] = {{0.4f, -0.5f, 0},  {-0.32f, -0.42f, 0}, {0.46f, 0.21f, 0},
                               {-0.49f, 0.3f, 0}, {0, 0.8f, 0},        {0.68f, 1, 0},
                               {-0.65f, 1.1f, 0}, {0, 1.5f, 0}};

/// The first `count` balls of the set held in `cup`, turned `turn` degrees over 0.4 s and let go
/// as the launch cup lets go: in the frame the turn completes. Empty if the turn never ended.
std::vector<SceneObject*> letGoUpturned(PhysicsScene& s, Cup& cup, int count, float turn) {
  std::vector<SceneObject*> balls;
  for (int i = 0; i < count; ++i)
    balls.push_back(&heldBall(s, *cup.root, kSetPlaces[i], 0.5f));
  s.world.step(kFrame);
  bool letGo = false;
  Tween turning = rotateTo(*cup.root, {0, 0, turn}, 0.4f, RotateMode::Given).onComplete([&] {
    for (SceneObject* b : balls)
      b->getComponent<RigidBody>()->setKinematic(false);
    letGo = true;
  });
  for (int f = 0; f < 30 && !letGo; ++f)
    s.world.step(kFrame);
  if (!letGo) balls.clear();
  return balls;
}

class CarriedSet : public OnEverySolver {};

// The heap of a full relay cup: it sinks 2.5 in 0.5 s, easing in (the last frames move it
// about 0.5 a frame), and is then dragged sideways; the balls keep their places in it.
TEST_P(CarriedSet, HeldBallsKeepTheirPlacesInACupThatSinksAndIsDragged) {
  PhysicsScene s(solver());
  s.physics.setGravity({0, -29.43f, 0});
  Cup cup(s, {0, -10, 0}, 6.6f, 4.5f, -1.2f);
  std::vector<SceneObject*> balls;
  for (int i = 0; i < 24; ++i) {
    Vec3 at{-2.5f + 1.0f * static_cast<float>(i % 6), -0.5f + 1.0f * static_cast<float>(i / 6), 0};
    balls.push_back(&heldBall(s, *cup.root, at, 0.5f));
  }
  s.world.step(kFrame);
  std::vector<Vec3> places;
  for (SceneObject* b : balls)
    places.push_back(b->position() - cup.root->position());

  Tween sink = moveLocalYTo(*cup.root, -12.5f, 0.5f).setEase(Ease::InExpo);
  for (int f = 0; f < 40; ++f)
    s.world.step(kFrame);
  ASSERT_NEAR(cup.root->position().y, -12.5f, 1e-4f);
  for (int f = 0; f < 30; ++f) {
    cup.root->setPosition(cup.root->position() + Vec3{0.1f, 0, 0});
    s.world.step(kFrame);
  }
  // Where the scene has each ball, the solver has it too: a query there finds it.
  std::vector<Collider*> found;
  for (std::size_t i = 0; i < balls.size(); ++i) {
    const Vec3 moved = balls[i]->position() - cup.root->position() - places[i];
    EXPECT_LT(moved.length(), 1e-3f) << "ball " << i;
    found.clear();
    s.physics.overlapSphere(balls[i]->position(), 0.01f, ~0u, found);
    EXPECT_NE(std::find(found.begin(), found.end(), balls[i]->getComponent<Collider>()),
              found.end())
        << "ball " << i;
  }
}

// The launch cup's set: placed closer than the balls' size (they grow in the cup), turned
// upside down over 0.4 s and let go. However the solver pushes the overlaps apart, every ball
// is out of the cup's mouth within a second.
TEST_P(CarriedSet, ASetLetGoInAnUpturnedCupFallsOutOfIt) {
  PhysicsScene s(solver());
  s.physics.setGravity({0, -19.62f, 0});
  Cup cup(s, {0, 13.5f, 0}, 2.6f, 2.6f, -1.05f);
  const std::vector<SceneObject*> balls = letGoUpturned(s, cup, 7, 180);
  ASSERT_FALSE(balls.empty()) << "the turn ended";

  const float mouth = cup.root->position().y - cup.top;  // the upturned cup's mouth
  int frames = 0;
  auto allOut = [&] {
    return std::all_of(balls.begin(), balls.end(),
                       [&](SceneObject* b) { return b->position().y + 0.5f < mouth; });
  };
  for (; frames < 120 && !allOut(); ++frames)
    s.world.step(kFrame);
  EXPECT_LT(frames, 60) << "every ball out of the cup within a second";
}

INSTANTIATE_TEST_SUITE_P(Solvers, CarriedSet, everySolver(), solverTestName);

// The launch cup's sets of 5 to 8 balls, turned either way. Placed 0.28 deep, the overlaps are
// pushed apart as the set falls, and it leaves the cup as one stream. Pushed apart as hard as a
// struck overlap, a set of seven jammed in the cup and then burst out sideways, its centres
// spread up to 6 m wide in the first 20 m below the mouth (the cup itself is 2.6 wide).
struct SetCase {
  const char* name;
  int balls;
  float turn;
};

void PrintTo(const SetCase& c, std::ostream* os) {
  *os << c.name << ": " << c.balls << " balls, turned " << c.turn << " degrees";
}

class LaunchCupSet : public OnEverySolverWith<SetCase> {};

TEST_P(LaunchCupSet, LeavesTheUpturnedCupAsOneStream) {
  PhysicsScene s(solver());
  s.physics.setGravity({0, -19.62f, 0});
  Cup cup(s, {0, 13.5f, 0}, 2.6f, 2.6f, -1.05f);
  const std::vector<SceneObject*> balls = letGoUpturned(s, cup, param().balls, param().turn);
  ASSERT_FALSE(balls.empty()) << "the turn ended";

  const float mouth = cup.root->position().y - cup.top;
  float widest = 0;
  int out = -1;
  for (int f = 0; f < 150; ++f) {
    s.world.step(kFrame);
    float left = 1e9f, right = -1e9f;
    bool allOut = true;
    for (SceneObject* b : balls) {
      const Vec3 p = b->position();
      allOut = allOut && p.y + 0.5f < mouth;
      if (p.y < mouth && p.y > mouth - 20) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
      }
    }
    widest = std::max(widest, right - left);
    if (allOut && out < 0) out = f;
  }
  EXPECT_LT(widest, 4.0f) << "the widest the set's centres spread in the first 20 m";
  EXPECT_GE(out, 0) << "every ball out of the cup";
  EXPECT_LT(out, 72) << "every ball out of the cup within 1.2 s";
}

INSTANTIATE_TEST_SUITE_P(Sets, LaunchCupSet,
                         ::testing::Combine(everySolver(),
                                            ::testing::Values(SetCase{"Five", 5, 180},
                                                              SetCase{"Six", 6, 180},
                                                              SetCase{"Seven", 7, 180},
                                                              SetCase{"SevenTurnedLeft", 7, -180},
                                                              SetCase{"Eight", 8, 180},
                                                              SetCase{"EightTurnedLeft", 8, -180})),
                         [](const auto& info) { return caseName(info); });

}  // namespace
}  // namespace cf::test
