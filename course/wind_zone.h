#pragma once
// A wind zone: a trigger volume that pushes every body inside it sideways towards the course's
// centre line (x = 0) with a steady force, each physics step. Its blades turn while it blows,
// and streaks of air (the children of its "Body" named "Air ...") run across it from the outer
// side towards the centre line, one after another, so that the player sees where it pushes.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/tween.h"

namespace cupfall {

class WindZone : public cf::ComponentOf<WindZone> {
 public:
  cf::Vec3 forceValue{};              ///< the push in N, set when enabled by the zone's side
  cf::SceneObject* blades = nullptr;  ///< turns about its own up axis while the zone is enabled

  static constexpr float kForce = 20;
  /// Half a turn of the blades each loop, 360 degrees a second.
  static constexpr float kBladeTurn = 180;
  static constexpr float kBladeTurnSeconds = 0.5f;
  /// Seconds a streak of air takes across the zone.
  static constexpr float kAirSeconds = 0.9f;

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnTriggerEnter(cf::Collider& other) override { push(other); }
  void OnTriggerStay(cf::Collider& other) override { push(other); }

 private:
  void push(cf::Collider& other) const;

  void startAir();

  std::vector<cf::SceneObject*> air_;  // the streaks, found when created
  cf::Tween spin_;
  cf::Quat bladesRest_{};  // the blades' local rotation when the zone was enabled
};

}  // namespace cupfall
