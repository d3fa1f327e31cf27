#include "services/ads_manager.h"

#include "platform/core/scene_object.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"

namespace Vantora {

void AdsManager::OnCreate() {
  if (!claimInstance()) object().removeComponent(*this);
}

void TimeInterstitialShower::OnCreate() {
  if (!claimInstance()) object().removeComponent(*this);
}

bool TimeInterstitialShower::CheckTimeAndShowInterstitial(const std::string& placement) {
  cf::trace(world(), "interstitial_check", {{"placement", placement}, {"shown", false}});
  return false;
}

}  // namespace Vantora
