/*
 * Turns a SceneLayout into scene objects with components and steps them through a PhysicsWorld.
 * Both constructors add the physics system first and then run build, which makes the boxes, a
 * template ball and its copies. The trigger components write through pointers into counters held
 * by the LayerScene. Balls of a poured scene start inactive, and pour lets them in by layout
 * order.
 */
#include "layer_scene.h"

#include "platform/core/scene_object.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/sphere_collider.h"

namespace cf::bench {
namespace {

class EntryCounter : public ComponentOf<EntryCounter> {
 public:
  // The total is shared by all counting boxes and not owned, so it must keep its address while
  // triggers can arrive.
  explicit EntryCounter(std::int64_t* total) : total_(total) {}
  void OnTriggerEnter(Collider&) override { ++*total_; }

 private:
  std::int64_t* total_;
};

// Puts every ball that falls out back on top, as the game's catchers hand balls back.
class Respawner : public ComponentOf<Respawner> {
 public:
  explicit Respawner(std::uint32_t* count) : count_(count) {}
  void OnTriggerEnter(Collider& other) override {
    RigidBody* body = other.attachedBody();
    if (!body) return;
    SceneObject& ball = other.object();
    // Keeping z leaves a locked ball in its own plane. The running count spreads the balls out:
    // count 0 gives x -9, y 45, count 1 gives x -2, y 46.2.
    ball.setPosition(respawnPoint((*count_)++, ball.position().z));
    body->setVelocity(kRespawnVelocity);
  }

 private:
  std::uint32_t* count_;
};

SceneObject& addBox(World& world, const BoxLayout& box, bool trigger) {
  SceneObject& o = world.create("box");
  o.setPositionAndRotation(box.centre, box.rotation);
  BoxCollider& c = o.addComponent<BoxCollider>();
  c.setSize(box.size);
  c.setTrigger(trigger);
  return o;
}

}  // namespace

LayerScene::LayerScene(const SceneLayout& layout, int pooled, OdeBroadPhase broadPhase)
    : physics_(world_.addSystem<PhysicsWorld>(world_, makeOdeBackend(broadPhase))) {
  build(layout, pooled);
}

LayerScene::LayerScene(const SceneLayout& layout, std::unique_ptr<PhysicsBackend> solver)
    : physics_(world_.addSystem<PhysicsWorld>(world_, std::move(solver))) {
  build(layout, 0);
}

void LayerScene::build(const SceneLayout& layout, int pooled) {
  for (const BoxLayout& b : layout.solids)
    addBox(world_, b, false);
  for (const BoxLayout& b : layout.counters)
    addBox(world_, b, true).addComponent<EntryCounter>(&entries_);
  if (layout.hasCatcher) addBox(world_, layout.catcher, true).addComponent<Respawner>(&respawns_);

  // Balls live under one parent, as the game's live under the launch cup.
  SceneObject& parent = world_.create("balls");
  SceneObject& original = world_.create("ball", &parent);
  // The template and the pooled copies stay out of balls_, so ball indices match layout.balls.
  original.setActive(false);
  original.setLayer(13);
  RigidBody& body = original.addComponent<RigidBody>();
  body.setAngularDrag(kBallAngularDrag);
  if (layout.lockZ) body.lockZ();
  original.addComponent<SphereCollider>().setRadius(layout.ballRadius);
  for (int i = 0; i < pooled; ++i)
    world_.copy(original, &parent, {0, -100, 0}, {});
  for (const Vec3& at : layout.balls) {
    balls_.push_back(&world_.copy(original, &parent, at, {}));
    balls_.back()->setActive(!layout.poured);
  }
  // Starting at the full count makes pour a no-op for scenes that are not poured.
  poured_ = layout.poured ? 0 : balls_.size();
  pourVelocity_ = layout.pourVelocity;
  // Enter the simulation now, outside the timed steps.
  std::vector<Collider*> none;
  // Only the side effect matters: the result is dropped, and the sphere sits far above the scene.
  physics_.overlapSphere({0, 1e6f, 0}, 1, 0, none);
}

Vec3 LayerScene::ballVelocity(std::size_t i) const {
  return balls_[i]->getComponent<RigidBody>()->velocity();
}

bool LayerScene::ballSleeping(std::size_t i) const {
  return balls_[i]->getComponent<RigidBody>()->isSleeping();
}

void LayerScene::pour(std::size_t count) {
  // Stops early when the balls run out: with 500 balls and bursts of 50, an eleventh call does
  // nothing.
  for (; count > 0 && poured_ < balls_.size(); --count) {
    SceneObject& ball = *balls_[poured_++];
    ball.setActive(true);
    if (!(pourVelocity_ == Vec3{})) ball.getComponent<RigidBody>()->setVelocity(pourVelocity_);
  }
}

}  // namespace cf::bench
