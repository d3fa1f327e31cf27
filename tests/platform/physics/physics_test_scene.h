#pragma once
// A world with physics and the few objects the physics tests are built from.

#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/sphere_collider.h"
#include "tests/printers.h"

namespace cf {
/// A solver prints by its name in failures: "ball", "ode".
inline void PrintTo(SolverKind kind, std::ostream* os) {
  *os << solverName(kind);
}
}  // namespace cf

namespace cf::test {

struct PhysicsScene {
  explicit PhysicsScene(SolverKind solver) : solverKind(solver) {}

  SolverKind solverKind;
  World world;
  PhysicsWorld& physics = world.addSystem<PhysicsWorld>(world, solverKind);

  /// A dynamic ball with a sphere collider.
  SceneObject& ball(std::string name, Vec3 at, float radius = 0.5f, int layer = 13,
                    SceneObject* parent = nullptr);
  /// A static box (a body can be added afterwards).
  SceneObject& box(std::string name, Vec3 at, Vec3 size, Quat rotation = {});
  /// A static trigger box.
  SceneObject& trigger(std::string name, Vec3 at, Vec3 size);
  /// Frames of one fixed step each.
  void steps(int count);
};

/// Tests that run once on every solver; their scenes take solver().
class OnEverySolver : public ::testing::TestWithParam<SolverKind> {
 protected:
  SolverKind solver() const { return GetParam(); }
};

/// Tests of a table of cases that run every case on every solver.
template <class Case>
class OnEverySolverWith : public ::testing::TestWithParam<std::tuple<SolverKind, Case>> {
 protected:
  SolverKind solver() const { return std::get<0>(this->GetParam()); }
  const Case& param() const { return std::get<1>(this->GetParam()); }
};

inline auto everySolver() {
#if CUPFALL_HAS_ODE
  return ::testing::Values(SolverKind::Ball, SolverKind::Ode);
#else
  return ::testing::Values(SolverKind::Ball);
#endif
}
/// "Ball", "Ode".
std::string solverTestName(const ::testing::TestParamInfo<SolverKind>& info);
/// The case's name and the solver's: "ShelfDeactivated_Ball".
template <class Info>
std::string caseName(const Info& info) {
  return std::string(std::get<1>(info.param).name) + "_" +
         solverTestName({std::get<0>(info.param), info.index});
}

/// Writes every trigger call it receives as "<object> enter|stay|exit <other object>"; an exit
/// for a collider that left the simulation reads "exit (gone)".
class TriggerLog : public ComponentOf<TriggerLog> {
 public:
  explicit TriggerLog(std::vector<std::string>* lines) : lines_(lines) {}
  void OnTriggerEnter(Collider& other) override { write("enter", other); }
  void OnTriggerStay(Collider& other) override { write("stay", other); }
  void OnTriggerExit(Collider& other) override {
    write(other.inSimulation() ? "exit" : "exit (gone)", other);
  }

 private:
  void write(const char* what, Collider& other) {
    lines_->push_back(object().name() + " " + what + " " + other.object().name());
  }
  std::vector<std::string>* lines_;
};

/// The lines without consecutive repeats, counted: {"a enter b", "a stay b x3", ...}.
std::vector<std::string> squeeze(const std::vector<std::string>& lines);

}  // namespace cf::test
