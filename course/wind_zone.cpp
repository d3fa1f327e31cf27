#include "course/wind_zone.h"

#include <algorithm>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"

namespace cupfall {

void WindZone::OnCreate() {
  cf::SceneObject* body = object().findChild("Body");
  for (int i = 0; body && i < body->childCount(); ++i) {
    cf::SceneObject* child = body->child(i);
    if (child->name().starts_with("Air")) air_.push_back(child);
  }
}

void WindZone::OnEnable() {
  // A zone on the centre line blows towards +x.
  forceValue = object().position().x > 0 ? cf::Vec3{-kForce, 0, 0} : cf::Vec3{kForce, 0, 0};
  if (blades) {
    bladesRest_ = blades->localRotation();
    spin_ = cf::rotateBy(*blades, kBladeTurn, {0, 1, 0}, kBladeTurnSeconds)
                .setEase(cf::Ease::Linear)
                .setLoops(-1, cf::LoopType::Incremental);
  }
  startAir();
}

void WindZone::startAir() {
  // In the body's own units: from just inside its outer side to just inside its inner one.
  const float inward = forceValue.x > 0 ? 1.0f : -1.0f;
  const float stagger = kAirSeconds / static_cast<float>(std::max<std::size_t>(air_.size(), 1));
  for (std::size_t i = 0; i < air_.size(); ++i) {
    cf::SceneObject& streak = *air_[i];
    cf::Vec3 at = streak.localPosition();
    streak.setLocalPosition({-0.4f * inward, at.y, at.z});
    cf::moveLocalTo(streak, {0.4f * inward, at.y, at.z}, kAirSeconds)
        .setEase(cf::Ease::Linear)
        .setDelay(stagger * static_cast<float>(i))
        .setLoops(-1, cf::LoopType::Restart);
  }
}

void WindZone::OnDisable() {
  spin_.kill();
  for (cf::SceneObject* streak : air_)
    world().tweens().killTarget(*streak);
  if (blades) blades->setLocalRotation(bladesRest_);
}

// Enter is the first step inside, Stay every later one: each step pushes once.
void WindZone::push(cf::Collider& other) const {
  if (cf::RigidBody* body = other.attachedBody()) body->addForce(forceValue);
}

}  // namespace cupfall
