#pragma once
// The daily access report and the custom user id. Once per UTC day the game posts a small form
// to the publisher's endpoint (platform, package, identifiers, "install" or "access"); the same
// package makes the custom user id the ad and analytics SDKs receive. It needs no scene object:
// the session starts it once the first scene has loaded (AfterSceneLoad), and a first read of
// CustomUserID starts it earlier. Log lines start with "[ORVANE] ".
//
// Setup: world.emplaceService<Vantora::Orvane>(world, settings), after the store, the device
// facts, the wall clock, the HTTP client and the real-time scheduler are in the world.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/subscription.h"
#include "platform/net/http_client.h"
#include "services/publisher_settings.h"

namespace cf {
class World;
class KeyValueStore;
class WallClock;
class RealTimeScheduler;
}  // namespace cf

namespace Vantora {

/// Identifiers: the device's, the advertising one (asked for asynchronously) and the custom user
/// id made once per installation.
class Identifier {
 public:
  Identifier(cf::World& world, std::function<void()> onIdentifierReady);

  /// Asks for the advertising identifier; where the platform has none, answers at once with an
  /// empty one and tracking not allowed.
  void initialize();
  /// The advertising-identifier answer (on the main thread). `errorMsg` is ignored.
  void RequestAdvertisingIDCallback(const std::string& advertisingId, bool trackingEnabled,
                                    const std::string& errorMsg);
  /// The custom user id, made and stored on first use; a stored one is returned unchanged.
  std::string CustomUser() const;
  std::string ForVendor() const;
  const std::string& ForAdvertising() const { return forAdvertising; }
  bool IsIdentifierReady() const { return isIdentifierReady; }
  /// "PREF_TRACKING_ENABLED" read with default 1 equals 1.
  bool TrackingEnabled() const;
  void SetTrackingEnabled(bool enabled);
  /// MD5 of the UTF-8 bytes of the text, 32 lowercase hexadecimal digits.
  static std::string HashMd5(std::string_view strToEncrypt);

  bool isIdentifierReady = false;
  std::function<void()> onIdentifierReady;
  std::string forAdvertising;

 private:
  cf::World& world_;
  cf::Subscription advertisingIdRequest_;
};

/// A readiness step that is ready at once.
class Referrer {
 public:
  explicit Referrer(std::function<void()> onReferrerReady)
      : onReferrerReady(std::move(onReferrerReady)) {}
  /// Becomes ready and calls the callback.
  void initialize();
  bool IsReferrerReady() const { return isReferrerReady; }

  bool isReferrerReady = false;
  std::function<void()> onReferrerReady;
};

/// The report itself: the daily check, the form and the post with its retries.
class Accessor {
 public:
  Accessor(cf::World& world, const PublisherSettings& settings);

  /// Posts the report unless one already succeeded today (UTC).
  void Access(const Identifier& identifier);
  /// True when the stored date of the last successful report is today's UTC date. Sets isInstall.
  bool DidAccessToday();
  /// Builds the form (the fields in order, "idfa" only while tracking is allowed) and posts it.
  void CreateFormAndPost(const Identifier& identifier);
  /// Sends `form` once; a failure is retried after a pause until RETRY_THRESHOLD retries.
  void PostAccess();
  /// A report is being sent or waits for its next attempt.
  bool inFlight() const { return inFlight_; }
  /// "android", "ios" or "unknown".
  std::string Platform() const;
  std::string CountryCode() const;

  const int RETRY_THRESHOLD;  ///< 10 on phones, 1 elsewhere
  const std::string url;      ///< the report endpoint
  const std::string lastAccess = "PREF_LAST_ACCESS_DATE";
  bool isInstall = false;
  int retryCount = 0;
  std::vector<cf::FormField> form;

 private:
  void OnPostDone(const cf::HttpResponse& response);
  std::string todayText() const;

  cf::World& world_;
  const PublisherSettings& settings_;
  bool inFlight_ = false;
  cf::Subscription request_;
  cf::Subscription retryWait_;
};

class Orvane {
 public:
  /// `postsAccessReport` false: the daily report is never posted (an installation built for
  /// tests); the custom user id is made all the same.
  Orvane(cf::World& world, PublisherSettings settings, bool postsAccessReport = true);

  /// The custom user id; initialises the package first when it has not run yet.
  std::string CustomUserID();
  /// The engine's hook once the first scene of the run has loaded.
  void AfterSceneLoad();
  /// Makes new parts and asks for the advertising identifier. A report already started in this
  /// run is neither dropped nor started twice.
  void initialize();
  bool IsReadyToAccess() const;
  void TryToSetAccessReady();

  const Identifier* identifierPart() const { return identifier_.get(); }
  const Accessor* accessorPart() const { return accessor_.get(); }
  const PublisherSettings& settings() const { return settings_; }

 private:
  void OnIdentifierReady() { TryToSetAccessReady(); }
  void OnReferrerReady() { TryToSetAccessReady(); }
  void OnAccessReady();

  cf::World& world_;
  PublisherSettings settings_;
  bool postsAccessReport_;
  std::unique_ptr<Identifier> identifier_;
  std::unique_ptr<Referrer> referrer_;
  std::unique_ptr<Accessor> accessor_;
  bool reportStarted_ = false;
};

}  // namespace Vantora
