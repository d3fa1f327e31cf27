#pragma once
// A world with physics and the few objects the physics tests are built from.

#include <string>
#include <vector>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/sphere_collider.h"

namespace cf::test {

struct PhysicsScene {
  World world;
  PhysicsWorld& physics = world.addSystem<PhysicsWorld>(world);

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
