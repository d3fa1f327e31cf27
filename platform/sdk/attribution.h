#pragma once
// The attribution SDK as the game sees it: it only receives the custom user id.
//
// Setup: world.emplaceService<cf::AttributionSdk>().

#include <string>

namespace cf {

class AttributionSdk {
 public:
  /// The id the attribution service files this installation under.
  void setCustomerUserId(std::string id) { customerUserId_ = std::move(id); }
  const std::string& customerUserId() const { return customerUserId_; }

 private:
  std::string customerUserId_;
};

}  // namespace cf
