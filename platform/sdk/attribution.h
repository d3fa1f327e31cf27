#pragma once
// The attribution SDK as the game sees it: it only receives the custom user id.
//
// Setup: world.emplaceService<cf::AttributionSdk>().

#include <string>

namespace cf {

class AttributionSdk {
 public:
  /// The id the attribution service files this installation under.
  void setAppUserId(std::string id) { appUserId_ = std::move(id); }
  const std::string& appUserId() const { return appUserId_; }

 private:
  std::string appUserId_;
};

}  // namespace cf
