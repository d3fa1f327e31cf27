#pragma once
// A publisher component's hold on the world service of its own type: the first component of a
// type in a world becomes that service (world.service<T>()), later ones are left out, and the
// hold ends when its holder goes, so a reloaded scene or a second world in the process starts
// clean.

#include "platform/core/world.h"

namespace Vantora {

template <class T>
class ServiceClaim {
 public:
  ServiceClaim() = default;
  /// A copy (of a template object's component) holds nothing until it claims for itself.
  ServiceClaim(const ServiceClaim&) {}
  ServiceClaim& operator=(const ServiceClaim&) = delete;
  ~ServiceClaim() { release(); }

  /// Makes `holder` the world's service of type T unless one is set; true when it did.
  bool claim(cf::World& world, T& holder) {
    if (world.service<T>()) return false;
    world.provide<T>(&holder);
    world_ = &world;
    holder_ = &holder;
    return true;
  }
  /// Ends the hold; the world's service is left alone when another holder has it.
  void release() {
    if (world_ && world_->service<T>() == holder_) world_->provide<T>(nullptr);
    world_ = nullptr;
    holder_ = nullptr;
  }

 private:
  cf::World* world_ = nullptr;
  T* holder_ = nullptr;
};

}  // namespace Vantora
