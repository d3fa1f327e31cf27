/*
 * Fills a world with the publisher's services, in an order that later steps lean on. Settings,
 * clock and device facts go in first, because the analytics SDK is handed the clock found in the
 * world and the access-report package expects the clock, device facts, HTTP client and scheduler
 * to be there already. The helpers translate the options into each SDK's own settings. The video
 * list comes last, and only when an assets folder is given.
 */
#include "services/publisher_runtime.h"

#include "platform/core/checked_file.h"
#include "platform/core/world.h"
#include "platform/net/http_client.h"
#include "platform/sdk/ad_mediation.h"
#include "platform/sdk/attribution.h"
#include "platform/sdk/device.h"
#include "platform/sdk/real_time_scheduler.h"
#include "platform/sdk/store_review.h"
#include "platform/sdk/url_opener.h"
#include "platform/sdk/wall_clock.h"
#include "services/cp_button.h"
#include "services/orvane.h"

namespace Vantora {

namespace {
void provideClock(cf::World& world, const cf::WallClock* lent) {
  if (lent) {
    // A lent clock is registered by pointer and not copied, so it has to outlive the world's use
    // of it. The pointer handed over is to non-const, hence the cast.
    world.provide<cf::WallClock>(const_cast<cf::WallClock*>(lent));
    return;
  }
  world.provide<cf::WallClock>(&world.emplaceService<cf::SystemClock>());
}

void provideDevice(cf::World& world, const PublisherSettings& s) {
  auto& device = world.emplaceService<cf::DeviceInfo>();
  device.platform = s.platformKind();
  device.packageId = s.packageId;
  device.deviceId = s.deviceId.empty() ? cf::desktopDeviceId() : s.deviceId;
  device.region = s.region;
  auto& adId = world.emplaceService<cf::AdvertisingIdSource>();
  adId.available = !s.advertisingId.empty();
  adId.advertisingId = s.advertisingId;
  adId.trackingAllowed = s.trackingAllowed;
}

void provideAds(cf::World& world, const PublisherRuntimeOptions& o) {
  cf::AdMediationSettings ads;
  ads.startSeconds = o.settings.adStartSeconds;
  ads.loadSeconds = o.settings.adLoadSeconds;
  ads.loadFailureRate = o.settings.adLoadFailureRate;
  // Outside headless mode autoCloseSeconds keeps the default of AdMediationSettings.
  if (o.headless) ads.autoCloseSeconds = o.settings.headlessAdCloseSeconds;
  ads.rewardedSeconds = o.settings.rewardedSeconds;
  ads.seed = o.seed;
  world.provide(&world.addSystem<cf::AdMediationSdk>(world, ads));
  world.emplaceService<cf::AttributionSdk>();
}

void provideAnalytics(cf::World& world, const PublisherRuntimeOptions& o) {
  cf::AnalyticsSettings analytics;
  // An analyticsLog setting wins over dataDir; with both empty the path stays empty.
  analytics.logFile =
      o.settings.analyticsLog.empty()
          ? (o.dataDir.empty() ? std::filesystem::path() : o.dataDir / "analytics.jsonl")
          : std::filesystem::path(o.settings.analyticsLog);
  analytics.dependencyCheckSeconds = o.analyticsCheckSeconds;
  analytics.dependencyResult = o.analyticsResult;
  world.emplaceService<cf::AnalyticsSdk>(analytics, world.service<cf::WallClock>());
}
}  // namespace

void installPublisherServices(cf::World& world, const PublisherRuntimeOptions& o) {
  world.emplaceService<PublisherSettings>(o.settings);
  provideClock(world, o.clock);
  provideDevice(world, o.settings);
  // A scheduler the world already has is kept instead of adding a second one.
  if (!world.system<cf::RealTimeScheduler>()) world.addSystem<cf::RealTimeScheduler>(world);
  world.emplaceService<cf::HttpClient>(world.mainThread());
  provideAds(world, o);
  provideAnalytics(world, o);
  cf::StoreReviewSettings review;
  review.failRequests = o.settings.reviewFails;
  world.emplaceService<cf::StoreReviewSdk>(world, review);
  world.provide<cf::UrlOpener>(&world.emplaceService<cf::LoggingUrlOpener>());
  world.emplaceService<Orvane>(world, o.settings, o.accessReport.value_or(true));
  // The "VideoList" record of the cross-promotion button.
  // Without the file the button has nothing to show and puts itself away; a file that is
  // there but cannot be read is refused like a broken one.
  if (o.assetsDir.empty()) return;
  // Whatever a world without assets needs has to be installed above the return just before this.
  std::string videoList = (o.assetsDir / "video_list.json").string();
  if (cf::checkFile(videoList).status != cf::FileCheck::Status::Missing) {
    world.emplaceService<CPVideoList>(loadVideoList(videoList, (o.assetsDir / "clips").string()));
  }
}

}  // namespace Vantora
