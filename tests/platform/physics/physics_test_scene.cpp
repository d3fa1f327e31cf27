/*
 * Builds the objects the physics tests share and advances their world. Each builder creates,
 * places and equips an object, then returns a reference so the test can go on changing it. Steps
 * move the world on frame by frame, and logged lines are shortened for comparison.
 */
#include "physics_test_scene.h"

#include <string>

namespace cf::test {

std::string solverTestName(const ::testing::TestParamInfo<SolverKind>& info) {
  return info.param == SolverKind::Ball ? "Ball" : "Ode";
}

SceneObject& PhysicsScene::ball(std::string name, Vec3 at, float radius, int layer,
                                SceneObject* parent) {
  SceneObject& o = world.create(std::move(name), parent);
  o.setPosition(at);
  o.setLayer(layer);
  o.setTag("Ball");
  o.addComponent<RigidBody>();
  o.addComponent<SphereCollider>().setRadius(radius);
  return o;
}

SceneObject& PhysicsScene::box(std::string name, Vec3 at, Vec3 size, Quat rotation) {
  SceneObject& o = world.create(std::move(name));
  o.setPositionAndRotation(at, rotation);
  o.addComponent<BoxCollider>().setSize(size);
  return o;
}

SceneObject& PhysicsScene::trigger(std::string name, Vec3 at, Vec3 size) {
  SceneObject& o = box(std::move(name), at, size);
  o.getComponent<BoxCollider>()->setTrigger(true);
  return o;
}

void PhysicsScene::steps(int count) {
  // Read once per call, so a step length changed between two calls applies from the second.
  const float dt = world.time().fixedDeltaTime;
  for (int i = 0; i < count; ++i)
    world.step(dt);
}

std::vector<std::string> squeeze(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  // i starts a run and j ends one past it: a, b, b, b gives a, then b x3 from i = 1, j = 4.
  for (std::size_t i = 0; i < lines.size();) {
    std::size_t j = i;
    while (j < lines.size() && lines[j] == lines[i])
      ++j;
    out.push_back(j - i == 1 ? lines[i] : lines[i] + " x" + std::to_string(j - i));
    i = j;
  }
  return out;
}

}  // namespace cf::test
