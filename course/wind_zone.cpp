#include "course/wind_zone.h"

#include "platform/core/scene_object.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"

namespace cupfall {

void WindZone::OnEnable() {
  // A zone on the centre line blows towards +x.
  forceValue = object().position().x > 0 ? cf::Vec3{-kForce, 0, 0} : cf::Vec3{kForce, 0, 0};
  if (blades) {
    bladesRest_ = blades->localRotation();
    spin_ = cf::rotateBy(*blades, kBladeTurn, {0, 1, 0}, kBladeTurnSeconds)
                .setEase(cf::Ease::Linear)
                .setLoops(-1, cf::LoopType::Incremental);
  }
}

void WindZone::OnDisable() {
  spin_.kill();
  if (blades) blades->setLocalRotation(bladesRest_);
}

// Enter is the first step inside, Stay every later one: each step pushes once.
void WindZone::push(cf::Collider& other) const {
  if (cf::RigidBody* body = other.attachedBody()) body->addForce(forceValue);
}

}  // namespace cupfall
