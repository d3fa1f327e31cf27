#pragma once
// The same benchmark scene written straight against ODE, with only what the scene needs: the
// ball lock in z, entry counting by comparing each ball's triggers with the last step's, and the
// catcher. Same solver settings as the physics world (ode_tuning.h).

#include <cstddef>
#include <cstdint>
#include <memory>

#include "bench_scenes.h"
#include "platform/physics/ode_backend.h"

namespace cf::bench {

class DirectScene {
 public:
  DirectScene(const SceneLayout& layout, OdeBroadPhase broadPhase);
  ~DirectScene();
  DirectScene(const DirectScene&) = delete;
  DirectScene& operator=(const DirectScene&) = delete;

  void step(float dt);
  std::int64_t entries() const;
  Vec3 ballPosition(std::size_t i) const;

  /// Time spent finding contacts (broad and narrow phase, callbacks included) and in the solver
  /// since the last reset, ms.
  struct Phases {
    double collide = 0;
    double solve = 0;
    int steps = 0;
  };
  const Phases& phases() const { return phases_; }
  void resetPhases() { phases_ = {}; }

 private:
  struct Ode;
  std::unique_ptr<Ode> ode_;
  Phases phases_;
};

}  // namespace cf::bench
