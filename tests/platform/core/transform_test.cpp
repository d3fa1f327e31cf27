// Transforms: hierarchy maths, reparenting, Euler angles.

#include <vector>

#include <gtest/gtest.h>

#include "platform/core/world.h"

namespace cf {
namespace {

// Each test builds a small tree in its own World, changes it and compares poses, with a tolerance
// where rotation or scaling brings in rounding. World poses follow from local values through the
// parents, and setting a world position works back to the local one. Versions and the list of
// changed objects are the two ways to learn that something moved; the list has to be asked for
// first and is emptied by each take.
void expectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Transform, ChildWorldPositionFollowsParentRotationAndScale) {
  World world;
  SceneObject& parent = world.create("p");
  parent.setLocalPosition({10, 0, 0});
  parent.setLocalEulerAngles({0, 0, 90});
  parent.setLocalScale({2, 2, 2});
  SceneObject& child = world.create("c", &parent);
  child.setLocalPosition({1, 0, 0});
  // +90 about z maps x to y; scale 2 doubles the offset.
  expectNear(child.position(), {10, 2, 0});
  child.setPosition({10, 0, 4});
  // The way back undoes the parent: the offset (0, 0, 4) is unaffected by a turn about z, and
  // scale 2 halves it.
  expectNear(child.localPosition(), {0, 0, 2});
}

TEST(Transform, ReparentKeepsWorldPoseOrLocalValues) {
  World world;
  SceneObject& a = world.create("a");
  a.setLocalPosition({0, 5, 0});
  SceneObject& b = world.create("b");
  b.setLocalPosition({3, 0, 0});
  SceneObject& o = world.create("o", &a);
  o.setLocalPosition({1, 1, 1});

  // True keeps the world position (1, 6, 1), so the local one becomes that minus b's (3, 0, 0).
  o.setParent(&b, true);
  expectNear(o.position(), {1, 6, 1});
  expectNear(o.localPosition(), {-2, 6, 1});

  // False keeps the local values, so the object jumps to (0, 5, 0) + (-2, 6, 1).
  o.setParent(&a, false);
  expectNear(o.localPosition(), {-2, 6, 1});
  expectNear(o.position(), {-2, 11, 1});
  EXPECT_EQ(a.child(0), &o);
  EXPECT_EQ(b.childCount(), 0);
}

TEST(Transform, ReparentingUnderADescendantIsRefused) {
  World world;
  SceneObject& a = world.create("a");
  SceneObject& b = world.create("b", &a);
  // Accepting this would make a loop of parents, so the call leaves a as a root.
  a.setParent(&b);
  EXPECT_EQ(a.parent(), nullptr);
}

TEST(Transform, ChildrenKeepTheirOrder) {
  World world;
  SceneObject& p = world.create("p");
  SceneObject& c0 = world.create("c0", &p);
  SceneObject& c1 = world.create("c1", &p);
  SceneObject& c2 = world.create("c2", &p);
  EXPECT_EQ(p.child(1), &c1);
  EXPECT_EQ(c2.siblingIndex(), 2);
  c2.setSiblingIndex(0);
  EXPECT_EQ(p.child(0), &c2);
  EXPECT_EQ(p.child(1), &c0);
  // An index past the last child gives null.
  EXPECT_EQ(p.child(3), nullptr);
}

TEST(Transform, EulerAnglesRoundTrip) {
  const Vec3 cases[] = {{0, 0, 0},    {0, 0, 180}, {30, 0, 0},  {0, 45, 0},
                        {10, 20, 30}, {0, 0, 270}, {350, 90, 0}};
  for (Vec3 e : cases) {
    Quat q = Quat::euler(e);
    // Compares rotations, not angles, as different angles can describe the same rotation.
    Quat back = Quat::euler(q.eulerAngles());
    EXPECT_LT(angleBetween(q, back), 0.05f) << e.x << "," << e.y << "," << e.z;
  }
  // z applies first, then x, then y.
  Vec3 v = Quat::euler({90, 90, 0}) * Vec3{0, 0, 1};
  // The order matters: x first takes +z to -y, which y leaves alone, while y first would end at
  // +x.
  expectNear(v, Quat::angleAxis(90, {0, 1, 0}) * (Quat::angleAxis(90, {1, 0, 0}) * Vec3{0, 0, 1}));
  // +z turns x towards y: counter-clockwise as seen from a camera looking along +z.
  expectNear(Quat::euler({0, 0, 90}) * Vec3{1, 0, 0}, {0, 1, 0});
}

TEST(Transform, VersionGrowsWhenAnAncestorMoves) {
  World world;
  SceneObject& p = world.create("p");
  SceneObject& c = world.create("c", &p);
  auto before = c.transformVersion();
  p.setPosition({1, 0, 0});
  EXPECT_GT(c.transformVersion(), before);
}

TEST(Transform, ChangedObjectsAreListedOnceEachUntilTaken) {
  World world;
  SceneObject& a = world.create("a");
  SceneObject& b = world.create("b");
  SceneObject& gone = world.create("gone");
  std::vector<SceneObject*> changed;
  a.setPosition({1, 0, 0});
  world.takeChangedObjects(changed);
  EXPECT_TRUE(changed.empty()) << "listed before any system asked";

  world.listChangedObjects();
  b.setLayer(4);
  // a changes twice but is listed once, after b, which changed first.
  a.setPosition({2, 0, 0});
  a.setLocalEulerAngles({0, 0, 90});
  b.setLayer(4);  // no change
  gone.setPosition({1, 1, 1});
  // The object is already on the list, so freeing it has to take it off, or the list would hand
  // out a dangling pointer.
  world.destroy(gone);
  const auto before = b.transformVersion();
  b.setLocalPoseUnlisted({5, 0, 0}, Quat{});
  EXPECT_GT(b.transformVersion(), before);
  world.step(0.01f);  // frees the destroyed object
  world.takeChangedObjects(changed);
  EXPECT_EQ(changed, (std::vector<SceneObject*>{&b, &a}));

  // The vector still holds two entries; the take replaces them instead of appending.
  world.takeChangedObjects(changed);
  EXPECT_TRUE(changed.empty());
  a.setLocalScale({2, 2, 2});
  world.takeChangedObjects(changed);
  EXPECT_EQ(changed, std::vector<SceneObject*>{&a});
}

}  // namespace
}  // namespace cf
