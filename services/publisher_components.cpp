/*
 * Ties the type names written in scene files to the C++ classes they create, and each settable
 * field name to the member that receives its value. The strings are part of the scene format, so
 * renaming one here breaks the scenes that use it, while a C++ class or member can be renamed
 * freely if its string stays.
 */
#include "services/publisher_components.h"

#include "platform/scene/component_registry.h"
#include "platform/sdk/video_player.h"
#include "services/ads_manager.h"
#include "services/cp_button.h"
#include "services/custom_review_manager.h"
#include "services/events_manager.h"
#include "services/time_interstitial_shower.h"
#include "services/vantora_splash.h"

namespace Vantora {

void registerPublisherComponents(cf::ComponentRegistry& r) {
  r.add<EventsManager>("EventsManager");
  r.add<CustomReviewManager>("CustomReviewManager");
  // An order is written in a scene as text such as "Reward_Inter_Banner". The six entries are the
  // possible orders of three ad types; a new enumerator needs its own pair here before a scene can
  // name it.
  r.add<AdsManager>("AdsManager")
      .field("showBannerOnLoad", &AdsManager::showBannerOnLoad)
      .enumField("adLoadingOrder", &AdsManager::adLoadingOrder,
                 {{"Inter_Reward_Banner", AdLoadingOrder::Inter_Reward_Banner},
                  {"Inter_Banner_Reward", AdLoadingOrder::Inter_Banner_Reward},
                  {"Reward_Inter_Banner", AdLoadingOrder::Reward_Inter_Banner},
                  {"Reward_Banner_Inter", AdLoadingOrder::Reward_Banner_Inter},
                  {"Banner_Inter_Reward", AdLoadingOrder::Banner_Inter_Reward},
                  {"Banner_Reward_Inter", AdLoadingOrder::Banner_Reward_Inter}})
      .field("delayPerAdType", &AdsManager::delayPerAdType)
      .field("pannelLoading", &AdsManager::pannelLoading)
      .validate([](AdsManager& ads, cf::LoadContext& ctx) {
        // Both bounds are allowed: 0 and 30 pass, -1 and 31 fail. The field name is set before the
        // failure is raised so that the report can point at it.
        if (ads.delayPerAdType < 0 || ads.delayPerAdType > 30) {
          ctx.field = "delayPerAdType";
          ctx.fail("must be between 0 and 30 seconds");
        }
      });
  r.add<TimeInterstitialShower>("TimeInterstitialShower")
      .field("interval", &TimeInterstitialShower::interval);
  r.add<cf::VideoPlayer>("VideoPlayer");
  r.add<AsyncSceneTransfer>("AsyncSceneTransfer")
      .field("sceneName", &AsyncSceneTransfer::sceneName);
  r.add<VantoraSplash>("VantoraSplash").field("fallbackScene", &VantoraSplash::fallbackScene);
  r.add<DonDestroyObj>("DonDestroyObj");
  r.add<CPButton>("CPButton").field("_vp", &CPButton::_vp);
}

}  // namespace Vantora
