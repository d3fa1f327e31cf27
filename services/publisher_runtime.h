#pragma once
// Puts the publisher's services and the SDK stand-ins they run on into a world: settings,
// wall clock, device facts, HTTP client, real-time scheduler, ad mediation, attribution,
// analytics, store review, URL opener and the access-report package. Call it before the first
// scene loads, then Orvane::AfterSceneLoad once it has.
//
// The scene's publisher components (AdsManager, EventsManager, TimeInterstitialShower,
// CustomReviewManager) join these as world services while they live: world.service<T>() is
// null in a scene without the publisher layer, which then shows no ads, sends no analytics and
// asks for no review.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "platform/sdk/analytics.h"
#include "services/publisher_settings.h"

namespace cf {
class World;
class WallClock;
}  // namespace cf

namespace Vantora {

struct PublisherRuntimeOptions {
  PublisherSettings settings;
  std::filesystem::path dataDir;         ///< the analytics log goes here unless a setting says
  std::filesystem::path assetsDir;       ///< holds video_list.json and clips/; empty: no records
  const cf::WallClock* clock = nullptr;  ///< lent (tests); null: the system clock
  double analyticsCheckSeconds = 0.2;    ///< the analytics dependency check's duration
  cf::DependencyStatus analyticsResult = cf::DependencyStatus::Available;
  std::uint64_t seed = 1;  ///< the ad stand-in's draws
  /// No player to close full-screen ads: they close after headlessAdCloseSeconds. False in a
  /// window, where the player closes them.
  bool headless = true;
  /// Whether the daily access report is posted; unset: posted. A game session whose saved
  /// state lives in memory (tests, tools) posts none unless it sets this.
  std::optional<bool> accessReport;
};

void installPublisherServices(cf::World& world, const PublisherRuntimeOptions& options);

}  // namespace Vantora
