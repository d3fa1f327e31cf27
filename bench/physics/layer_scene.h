#pragma once
// A benchmark scene built from scene objects and components, stepped by the physics world.

#include <cstdint>
#include <memory>
#include <vector>

#include "bench_scenes.h"
#include "platform/core/world.h"
#include "platform/physics/ode_backend.h"
#include "platform/physics/physics_world.h"

namespace cf::bench {

class LayerScene {
 public:
  /// `pooled` inactive copies of the ball template are made as well (the pool of the game).
  explicit LayerScene(const SceneLayout& layout, int pooled = 0,
                      OdeBroadPhase broadPhase = OdeBroadPhase::SweepAndPrune);
  /// The scene on the given solver.
  LayerScene(const SceneLayout& layout, std::unique_ptr<PhysicsBackend> solver);
  void step(float dt) { physics_.fixedStep(dt); }
  std::int64_t entries() const { return entries_; }
  const PhysicsWorld::Stats& stats() const { return physics_.lastStep(); }
  Vec3 ballPosition(std::size_t i) const { return balls_[i]->position(); }
  Vec3 ballVelocity(std::size_t i) const;
  bool ballSleeping(std::size_t i) const;
  std::size_t ballCount() const { return balls_.size(); }
  /// Poured scenes: lets the next `count` balls in; they enter at the next step.
  void pour(std::size_t count);
  /// Balls let in so far.
  std::size_t poured() const { return poured_; }

 private:
  void build(const SceneLayout& layout, int pooled);

  World world_;
  PhysicsWorld& physics_;
  std::vector<SceneObject*> balls_;
  std::int64_t entries_ = 0;
  std::uint32_t respawns_ = 0;
  std::size_t poured_ = 0;
  Vec3 pourVelocity_;
};

}  // namespace cf::bench
